# Shared by ./run and ./test: install what is missing, then configure and build.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TAVORINDELA_BUILD:-$here/build}"
# How long, in seconds, the install waits for another program's update or install of packages (a fresh
# machine's own, at boot, say) to let go of the lock on the package lists or of dpkg's, and those locks (a test
# holds ones of its own, and waits less).
APT_LOCK_WAIT="${TAVORINDELA_APT_LOCK_WAIT:-300}"
case "$APT_LOCK_WAIT" in '' | *[!0-9]*) APT_LOCK_WAIT=300 ;; esac # a whole number: apt-get waits for ever on -1
DPKG_LOCK="${TAVORINDELA_DPKG_LOCK:-/var/lib/dpkg/lock-frontend}"
APT_LISTS_LOCK="${TAVORINDELA_APT_LISTS_LOCK:-/var/lib/apt/lists/lock}"

PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev libsqlite3-dev sqlite3
          libcups2-dev googletest libgtest-dev libbenchmark-dev fonts-comic-neue qt6-image-formats-plugins
          poppler-utils clang-format zlib1g-dev libseccomp-dev libxtst-dev)
# What the tests alone need: the print service, which the printing tests start on their own as the user
# who runs them, mke2fs, with which a recovery test makes a disk that maps blocks by pointers, and an X server
# of their own with its keyboard's data, on which the desktop tests run the program and send it real input
# (XTest, whose library libxtst-dev above brings to the build).
TEST_PACKAGES=(cups-daemon e2fsprogs xvfb xkb-data)

# Whether a program holds a lock on the file named. The kernel lists every lock with the inode it is on, for
# any user to read, where dpkg's lock file is root's alone; dpkg and apt-get lock it with fcntl, which flock
# does not see.
lock_held() {
    local inode
    inode="$(stat -c %i "$1" 2>/dev/null)" && grep -Eq "[0-9a-f]+:[0-9a-f]+:$inode " /proc/locks 2>/dev/null
}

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
    # (env_reset), where an exported DEBIAN_FRONTEND would not reach it. It is told there too to wait a while
    # for dpkg's lock, which install takes, rather than fail at once (update takes only the lock on its lists,
    # which it does not wait for: that one is waited for below).
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o Dpkg::Options::=--force-confdef
               -o Dpkg::Options::=--force-confold -o DPkg::Lock::Timeout="$APT_LOCK_WAIT")
    local admin=""
    [ "$(id -u)" -ne 0 ] && apt=(sudo "${apt[@]}") && admin="sudo "
    # The lock on the package lists, which update takes, is waited for here, with a look each second, as long as
    # apt-get waits for dpkg's; update is run then all the same, and fails if it is still held.
    if lock_held "$APT_LISTS_LOCK"; then
        echo "Waiting for another program's update of the package lists to finish" \
             "(up to $((APT_LOCK_WAIT / 60)) minutes)..." >&2
        local waited=0
        while [ "$waited" -lt "$APT_LOCK_WAIT" ] && lock_held "$APT_LISTS_LOCK"; do
            sleep 1
            waited=$((waited + 1))
        done
    fi
    if lock_held "$DPKG_LOCK"; then
        echo "Waiting for another program's package install to finish" \
             "(up to $((APT_LOCK_WAIT / 60)) minutes)..." >&2
    fi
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
