#!/usr/bin/env bash
# Builds every target with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its own
# (build-sanitize, or TAVORINDELA_SANITIZE_BUILD) and runs every test offscreen: a memory error, a leak or
# undefined behaviour that either reports fails the test it happened in. Arguments go to ctest (-R regex).
# Not part of ./test: the build takes as long again as the ordinary one, and every test runs slower.
set -euo pipefail
source "$(dirname "$0")/common.sh"
SANITIZE_BUILD="${TAVORINDELA_SANITIZE_BUILD:-$here/build-sanitize}"
JOBS="${JOBS:-4}"
ensure_packages "${TEST_PACKAGES[@]}" ccache

# Set for the build too: it runs each test program to list its tests. A report ends a program with status 86,
# not the sanitizers' usual 1: a test that starts the program or a tool and expects the 1 of a refusal fails
# when that refusal leaks, where 1 would pass it.
# intercept_tls_get_addr=0: GCC 12's runtime takes a thread's block of dynamic TLS (a library loaded later
# that has thread-local data, such as libjpeg under Qt's image plugins) that malloc happened to place 16 bytes
# into a page for one with the header glibc 2.19 put before it, and records the two words before it as the
# block's place and length; LeakSanitizer's tracer then dies scanning that range at exit ("Tracer caught
# signal 11"; fixed in GCC 14). Without the interception those blocks are still scanned: they are chunks
# malloc gave the dynamic loader, which LeakSanitizer takes as reachable.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:exitcode=86:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
export LSAN_OPTIONS="suppressions=$here/scripts/leak_suppressions.txt:print_suppressions=0"

if [ ! -f "$SANITIZE_BUILD/build.ninja" ]; then
    cmake -S "$here" -B "$SANITIZE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVORINDELA_SANITIZE=ON \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
fi
cmake --build "$SANITIZE_BUILD" --parallel "$JOBS"
export QT_QPA_PLATFORM=offscreen
cd "$SANITIZE_BUILD"
ctest --output-on-failure --parallel "$JOBS" "$@"
