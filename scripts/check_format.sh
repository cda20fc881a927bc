#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the program, its tests, benchmarks or tools
# differs from what clang-format makes of it with the repository's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
format="${CLANG_FORMAT:-clang-format}"
mapfile -t files < <(find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) -type f | LC_ALL=C sort)
# One run over every file; its complaints name the files and lines.
if ! out=$("$format" --dry-run -Werror "${files[@]}" 2>&1); then
    echo "Not formatted (run: clang-format -i <file>):"
    printf '%s\n' "$out" | grep -E '^[^ ].*: error:' | cut -d: -f1 | LC_ALL=C sort -u | sed 's/^/  /'
    exit 1
fi
echo "${#files[@]} files formatted"
