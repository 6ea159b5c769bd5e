#!/usr/bin/env bash
# Checks the C++ sources against .clang-format, all but those still listed
# in tools/format_pending.txt, which were written before it; a listed file
# that is formatted fails too, so the list only shrinks. Run by ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t pending < <(sed -e '/^#/d' -e '/^$/d' tools/format_pending.txt)
is_pending() {
    local listed
    for listed in "${pending[@]}"; do [[ $listed == "$1" ]] && return 0; done
    return 1
}
status=0
while IFS= read -r file; do
    if clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
        is_pending "$file" && { echo "formatted, take it off tools/format_pending.txt: $file"; status=1; }
    elif ! is_pending "$file"; then
        echo "not formatted (clang-format -i $file):"
        clang-format "$file" | diff "$file" - | head -20 || true
        status=1
    fi
done < <(find src tests fuzz bench tools -name '*.cpp' -o -name '*.h' | sort)
for listed in "${pending[@]}"; do
    [[ -f $listed ]] || { echo "no such file, take it off tools/format_pending.txt: $listed"; status=1; }
done
exit $status
