#!/usr/bin/env bash
# Fails, naming the lines, when a file of windows/common includes a header of a window family: the
# families build on common, never the other way round. (Between folders that are libraries of their own
# the compiler keeps the direction; the families and common share one library.)
set -euo pipefail
cd "$(dirname "$0")/.."
if out=$(grep -nE '#include "(windows/)?(add|show|select|list)/' src/windows/common/*.cpp src/windows/common/*.h); then
    echo "windows/common includes a window family's header:"
    printf '%s\n' "$out" | sed 's/^/  /'
    exit 1
fi
echo "windows/common includes no window family"
