#!/usr/bin/env bash
# Fails, naming the lines, when a library of src/ includes a header of a library that is not below it, or when a
# file of windows/common includes a header of a window family. Between folders that are libraries of their own
# the compiler keeps the direction too, but only as far as the build's include roots do (a library of a single
# header shared with a lower one lets that header through); the families and common share one library.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each library's layer, as README's Layout orders them: a library sees only those of a lower layer.
declare -A layer=(
    [base]=0 [picture_reader]=0
    [data]=1 [print_service]=1
    [platform]=2
    [pictures]=3
    [core]=4
    [printing]=5 [help]=5
    [report]=6 [windows]=6
    [recording]=7
)

failed=0
for library in "${!layer[@]}"; do
    [ -d "src/$library" ] || { echo "src/$library: no such library"; failed=1; continue; }
    while IFS= read -r line; do
        included=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"${line#*:*:}")
        [ -n "${layer[$included]+set}" ] && [ "$included" != "$library" ] || continue
        if ((layer[$included] >= layer[$library])); then
            [ $failed = 1 ] || echo "a library includes a header of one that is not below it:"
            failed=1
            echo "  $line ($library includes $included)"
        fi
    done < <(grep -rnE '^\s*#\s*include "[a-z_]+/' "src/$library" || true)
done

if out=$(grep -nE '#include "(windows/)?(add|show|select|list)/' src/windows/common/*.cpp src/windows/common/*.h); then
    echo "windows/common includes a window family's header:"
    printf '%s\n' "$out" | sed 's/^/  /'
    failed=1
fi
[ $failed = 0 ] || exit 1
echo "every library includes only those below it; windows/common includes no window family"
