# Shared by ./run and ./test: install what is missing, then configure and build.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TAVORINDELA_BUILD:-$here/build}"

PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev libsqlite3-dev sqlite3
          libcups2-dev googletest libgtest-dev libbenchmark-dev fonts-comic-neue qt6-image-formats-plugins
          poppler-utils clang-format zlib1g-dev libseccomp-dev libxtst-dev)
# What the tests alone need: the print service, which the printing tests start on their own as the user
# who runs them, mke2fs, with which a recovery test makes a disk that maps blocks by pointers, and an X server
# of their own with its keyboard's data, on which the desktop tests run the program and send it real input
# (XTest, whose library libxtst-dev above brings to the build).
TEST_PACKAGES=(cups-daemon e2fsprogs xvfb xkb-data)

# Installs what is missing of PACKAGES and of the packages named.
ensure_packages() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    # apt-get is told to ask nothing on its own command line: sudo starts it with an environment of its own
    # (env_reset), where an exported DEBIAN_FRONTEND would not reach it.
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o Dpkg::Options::=--force-confdef
               -o Dpkg::Options::=--force-confold)
    local admin=""
    [ "$(id -u)" -ne 0 ] && apt=(sudo "${apt[@]}") && admin="sudo "
    if ! "${apt[@]}" update -qq || ! "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"; then
        # Whatever apt-get or sudo said above, what is missing and what to do about it, in a few words.
        {
            echo
            echo "These packages are missing and could not be installed: ${missing[*]}"
            echo "An administrator can install them with this command, then run $0 again:"
            echo "    ${admin}apt-get update && ${admin}apt-get install -y --no-install-recommends ${missing[*]}"
        } >&2
        exit 1
    fi
}

# Configures the build folder once, then builds the targets named, or every target when none is.
configure_and_build() {
    if [ ! -f "$BUILD/build.ninja" ]; then
        cmake -S "$here" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    if [ $# -gt 0 ]; then
        cmake --build "$BUILD" --parallel --target "$@"
    else
        cmake --build "$BUILD" --parallel
    fi
}
