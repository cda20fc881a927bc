#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the program, its tests, benchmarks or tools differs from what
# clang-format makes of it with the repository's .clang-format, or has a line past its 110 columns (clang-format
# reflows no comment, so it sees none of those).
set -euo pipefail
cd "$(dirname "$0")/.."
format="${CLANG_FORMAT:-clang-format}"
columns=110
mapfile -t files < <(find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) -type f | LC_ALL=C sort)
failed=0
# One run over every file; its complaints name the files and lines.
if ! out=$("$format" --dry-run -Werror "${files[@]}" 2>&1); then
    echo "Not formatted (run: clang-format -i <file>):"
    printf '%s\n' "$out" | grep -E '^[^ ].*: error:' | cut -d: -f1 | LC_ALL=C sort -u | sed 's/^/  /'
    failed=1
fi
# Columns are characters: the sources are UTF-8.
if long=$(perl -CSD -ne 'chomp; print "  $ARGV:$.: ", length, " columns\n" if length > '"$columns"'; close ARGV if eof' \
    "${files[@]}") && [ -n "$long" ]; then
    echo "Lines past $columns columns (comments too: wrap them by hand):"
    printf '%s\n' "$long"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "${#files[@]} files formatted, within $columns columns"
exit "$failed"
