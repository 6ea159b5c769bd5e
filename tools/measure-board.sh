#!/usr/bin/env bash
# The board's figures, measured side by side in one run on this machine,
# every load on the loopback and bounded in time:
#   - the disk's own fsync rate (pg_test_fsync), beside verified uploads a
#     second into SQLite (wrk, tools/board-post.lua, 8 connections);
#   - two servers sharing one PostgreSQL, 8 connections (4 on each);
#   - board reads a second and their 99th percentile at 32 connections;
#   - a normal read while 40 slow clients hold connections;
#   - the time from the command to the first answer, the wake-ups a second
#     of an idle server and its workers, and their memory (PSS).
# usage: tools/measure-board.sh [BUILD_DIR] [SECONDS]   (default build/test, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/test}")
seconds=${2:-10}
board=$build/quarryfall-board
[[ -x $board ]] || { echo "no $board: build with -DQF_BOARD=ON" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing: apt-get install wrk" >&2; exit 1; }
postgres_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
scratch=$(mktemp -d /tmp/quarryfall-measure-XXXXXX)
servers=()
cleanup() {
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [[ -f $scratch/pg/data/postmaster.pid ]]; then
        runuser -u postgres -- "$postgres_bin/pg_ctl" -D "$scratch/pg/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
recording=tests/replays/rows_and_levels.qfr
load() { cut -d' ' -f1-3 /proc/loadavg; }

# start_server NAME ARGS...: a server on a free port; its port in $port.
start_server() {
    local name=$1
    shift
    "$board" serve --port 0 --uploads-per-minute 1000000 --upload-burst 1000000 "$@" >"$scratch/$name.out" 2>&1 &
    servers+=($!)
    for _ in $(seq 100); do
        port=$(grep -o '127.0.0.1:[0-9]*' "$scratch/$name.out" | cut -d: -f2 || true)
        [[ -n $port ]] && return 0
        sleep 0.05
    done
    echo "the server $name did not start" >&2
    cat "$scratch/$name.out" >&2
    exit 1
}

posts() {  # URL CONNECTIONS
    wrk -t2 -c"$2" -d"${seconds}s" -s tools/board-post.lua "$1" -- "$recording" |
        awk '/Requests\/sec/ {printf "%s posts/s", $2} /answered otherwise/ {printf " (%s not 2xx)", $NF} END {print ""}'
}

echo "load before: $(load)"
if [[ -x $postgres_bin/pg_test_fsync ]]; then
    rates=$(cd "$scratch" && "$postgres_bin/pg_test_fsync" -s 2 -f "$scratch/fsync-test" |
        awk '$1 == "fdatasync" && !d {d = $2} $1 == "fsync" && !f {f = $2} END {printf "fdatasync %.0f, fsync %.0f", d, f}')
    echo "the disk's own syncs a second (one 8 kB write): $rates"
fi

start_server sqlite --database "$scratch/board.sqlite"
sqlite_port=$port
echo "SQLite, one server, 8 connections: $(posts "http://127.0.0.1:$sqlite_port" 8)  [load $(load)]"

key=$(curl -s "http://127.0.0.1:$sqlite_port/api/boards" | python3 -c 'import json,sys; print(json.load(sys.stdin)["boards"][0]["key"])')
reads=$(wrk -t2 -c32 -d"${seconds}s" --latency "http://127.0.0.1:$sqlite_port/api/boards/$key?all=1" |
    awk '/Requests\/sec/ {r=$2} / 99%/ {p=$2} END {printf "%s reads/s, 99th percentile %s", r, p}')
echo "board reads (a page of 50 runs), 32 connections: $reads  [load $(load)]"

slow=$(python3 - "$sqlite_port" "$key" <<'PY'
import socket, statistics, sys, time
port, key = int(sys.argv[1]), sys.argv[2]
held = []
for _ in range(40):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"GET /api/boards HTTP/1.1\r\nHost: x\r\nX-Slow: ")
    held.append(s)
times = []
for _ in range(30):
    for s in held:
        s.sendall(b"a")
    start = time.perf_counter()
    c = socket.create_connection(("127.0.0.1", port))
    c.sendall(f"GET /api/boards/{key} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode())
    while c.recv(65536):
        pass
    c.close()
    times.append((time.perf_counter() - start) * 1000)
    time.sleep(0.1)
print(f"median {statistics.median(times):.1f} ms, slowest {max(times):.1f} ms")
PY
)
echo "a normal read with 40 slow clients holding connections: $slow"

kill "${servers[0]}"; wait "${servers[0]}" 2>/dev/null || true; servers=()

# From the command to the first answer, five starts on the same file.
first=$(python3 - "$board" "$scratch/board.sqlite" <<'PY'
import socket, statistics, subprocess, sys, time
board, database = sys.argv[1], sys.argv[2]
times = []
for _ in range(5):
    start = time.perf_counter()
    server = subprocess.Popen([board, "serve", "--port", "18765", "--database", database],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while True:
        try:
            c = socket.create_connection(("127.0.0.1", 18765))
            c.sendall(b"GET /api/boards HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            if c.recv(12).startswith(b"HTTP/1.1 200"):
                break
        except OSError:
            time.sleep(0.001)
    times.append((time.perf_counter() - start) * 1000)
    server.terminate()
    server.wait()
print(f"{statistics.median(times):.0f} ms (median of 5)")
PY
)
echo "the command to the first answer (SQLite): $first"

start_server idle --database "$scratch/board.sqlite"
sleep 1
pids=$(pgrep -f "$board" | tr '\n' ' ')
switches() { for pid in $pids; do cat /proc/"$pid"/task/*/status 2>/dev/null; done | awk '/ctxt_switches/ {s += $2} END {print s}'; }
before=$(switches); sleep 10; after=$(switches)
pss=$(for pid in $pids; do awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup; done | awk '{s += $1} END {printf "%.1f", s / 1024}')
echo "idle: $(( (after - before) / 10 )) wake-ups a second, server and its $(( $(wc -w <<<"$pids") - 1 )) workers; memory $pss MiB (PSS)"
kill "${servers[0]}"; wait "${servers[0]}" 2>/dev/null || true; servers=()

if [[ -x $postgres_bin/initdb ]]; then
    mkdir -p "$scratch/pg"
    chown postgres "$scratch/pg" 2>/dev/null || true
    chmod 755 "$scratch"
    as_postgres=()
    [[ $(id -u) == 0 ]] && as_postgres=(runuser -u postgres --)
    "${as_postgres[@]}" "$postgres_bin/initdb" -D "$scratch/pg/data" -A trust -U postgres >/dev/null
    "${as_postgres[@]}" "$postgres_bin/pg_ctl" -D "$scratch/pg/data" -l "$scratch/pg/log" -w \
        -o "-c listen_addresses='' -c unix_socket_directories='$scratch/pg' -c fsync=on" start >/dev/null
    database="postgresql://postgres@/postgres?host=$scratch/pg"
    start_server one --database "$database"
    one=$port
    start_server two --database "$database"
    two=$port
    posts "http://127.0.0.1:$one" 4 >"$scratch/one.rate" &
    other=$!
    posts "http://127.0.0.1:$two" 4 >"$scratch/two.rate"
    wait "$other"
    total=$(cat "$scratch/one.rate" "$scratch/two.rate" | grep -o '^[0-9.]*' | awk '{s += $1} END {printf "%.0f", s}')
    echo "PostgreSQL, two servers, 8 connections: $total posts/s ($(head -c -1 "$scratch/one.rate"); $(head -c -1 "$scratch/two.rate"))  [load $(load)]"
fi
echo "load after: $(load)"
