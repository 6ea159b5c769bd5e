// A PostgreSQL server of the tests' own: Debian's postgresql, a new cluster
// in a temporary directory, reached only through a Unix socket there, with
// fsync on. It starts at the first call of a test binary (about 2 s) and is
// stopped and removed at the binary's exit; a watcher process stops and
// removes it too when the binary dies without exiting.
#pragma once

#include <string>

// Why PostgreSQL cannot be tested on this machine: empty when it can.
[[nodiscard]] std::string postgres_missing();

// A new empty database of the cluster, as a libpq connection string. The
// cluster is started at the first call; when it cannot start, the test
// fails with the server's log and the answer is empty.
[[nodiscard]] std::string make_postgres_database();

// Ends every other connection to the database of `conninfo`, as a server
// restart would, and returns once they are gone.
void end_postgres_connections(const std::string& conninfo);
