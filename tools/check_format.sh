#!/usr/bin/env bash
# Checks every C++ source against .clang-format and shows what it would
# change (clang-format -i FILE lays a file out). Run by ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
        echo "not formatted (clang-format -i $file):"
        clang-format "$file" | diff "$file" - | head -20 || true
        status=1
    fi
done < <(find src tests fuzz bench tools -name '*.cpp' -o -name '*.h' | sort)
exit $status
