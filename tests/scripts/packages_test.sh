#!/usr/bin/env bash
# The install of missing packages asks nothing, as root and as a user whose sudo resets the environment (as
# Debian's does): apt-get is run, through sudo or not, with the noninteractive frontend of its own. It is told
# to wait a while for dpkg's lock, and the install itself waits as long for the lock on the package lists; where
# another program holds either, the install says it waits. Where the install cannot be done, it stops and tells
# what to do. Runs ensure_packages as ./test runs it, against stand-ins for dpkg-query, id, sudo, apt-get and
# sleep, which write down what they are given.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# What ./test does up to its call of ensure_packages, in its own lines and shell options (under set -e, a
# command that fails outside an if stops the script there), from a checkout whose scripts are these; then a
# word that it went on.
mkdir "$work/checkout"
ln -s "$here/scripts" "$work/checkout/scripts"
sed '/^ensure_packages/q' "$here/test" >"$work/checkout/test"
if ! tail -n 1 "$work/checkout/test" | grep -q '^ensure_packages'; then
    echo "./test no longer calls ensure_packages on a line of its own: this test cannot run it as ./test does"
    exit 1
fi
echo 'echo "went on"' >>"$work/checkout/test"
chmod +x "$work/checkout/test"

# dpkg's lock and the one on the package lists, as ensure_packages is told: this script holds them, where a case
# says so, on descriptors that the stand-ins inherit.
lock="$work/lock-frontend"
lists="$work/lists-lock"
exec {held}>"$lock" {lists_held}>"$lists"

fake() { # name, body
    printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}

# Runs ./test's part as the user of the uid given, whose sudo works or fails, with apt-get the one given, dpkg's
# lock free or held meanwhile, and the lock on the lists free, held until the first sleep ends, or kept; the
# install waits for locks the seconds in lock_wait, where it is set, instead of its own time. Sets
# status, said (what it wrote on standard error), went_on, seen (what sudo and apt-get were given), waiting and
# waiting_lists (how many times it said it waits for dpkg's lock and for the lists'), and slept (the seconds it
# asked sleep for, in all; the stand-in returns at once).
run() { # uid, works|fails, free|held, free|held|kept, apt-get's body
    rm -rf "${work:?}/bin"
    mkdir "$work/bin"
    : >"$work/seen"
    : >"$work/slept"
    fake dpkg-query "[ \"\${@: -1}\" = xkb-data ] && exit 1; echo 'install ok installed'" # xkb-data is missing
    fake id "[ \"\${1:-}\" = -u ] && echo $1 || exec /usr/bin/id \"\$@\""
    if [ "$2" = works ]; then
        # Debian's sudo: the command runs with an environment of sudo's making, not the caller's.
        fake sudo "echo sudo >>'$work/seen'; exec /usr/bin/env -i PATH=\"\$PATH\" \"\$@\""
    else # as it fails without a terminal to ask a password on
        fake sudo 'echo "sudo: a terminal is required to read the password" >&2; exit 1'
    fi
    fake apt-get "echo \"apt-get \${DEBIAN_FRONTEND:-<none>} \$*\" >>'$work/seen'; $5"
    # A wait without end is stopped: sleep fails past a hundred times (no case waits as many), and the run is
    # stopped past a minute.
    fake sleep "echo \"\$1\" >>'$work/slept'
[ \"\$(wc -l <'$work/slept')\" -le 100 ] || exit 1
$([ "$4" = held ] && echo "flock -u $lists_held")"
    [ "$3" = held ] && flock -n "$held"
    [ "$4" != free ] && flock -n "$lists_held"
    status=0
    said="$(timeout 60 env -u DEBIAN_FRONTEND PATH="$work/bin:$PATH" TAVORINDELA_DPKG_LOCK="$lock" \
        TAVORINDELA_APT_LISTS_LOCK="$lists" TAVORINDELA_APT_LOCK_WAIT="$lock_wait" "$work/checkout/test" \
        2>&1 >"$work/out")" || status=$?
    flock -u "$held"
    flock -u "$lists_held"
    went_on=$(grep -c '^went on$' "$work/out" || true)
    seen="$(cat "$work/seen")"
    waiting=$(grep -c "^Waiting for another program's package install to finish" <<<"$said" || true)
    waiting_lists=$(grep -c "^Waiting for another program's update of the package lists to finish" <<<"$said" ||
        true)
    slept=$(awk '{ s += $1 } END { n = int(s); print (n < s) ? n + 1 : n }' "$work/slept")
}

# How long apt-get was told to wait for dpkg's lock, the first time it was run (0 when it was not told).
told_wait() {
    [[ "$seen" =~ \ -o\ DPkg::Lock::Timeout=([0-9]+) ]] && echo "${BASH_REMATCH[1]}" || echo 0
}

# How many of the apt-get runs in seen were told to wait for dpkg's lock a while, and not without end (as
# apt-get does for a time below 0): at most half an hour.
bounded_waits() {
    local line n=0
    while read -r line; do
        if [[ " $line " =~ \ -o\ DPkg::Lock::Timeout=([0-9]+)\  ]] && [ "${BASH_REMATCH[1]}" -ge 1 ] &&
            [ "${BASH_REMATCH[1]}" -le 1800 ]; then
            n=$((n + 1))
        fi
    done <<<"$seen"
    echo "$n"
}

tell() { # what went wrong
    echo "$*"
    echo "  status $status, went on: $went_on; on standard error:"
    sed 's/^/    /' <<<"$said"
    echo "  sudo and apt-get were given:"
    sed 's/^/    /' <<<"$seen"
    failed=1
}

# apt-get as it is: update takes the lock on the lists, which it does not wait for, and install takes dpkg's.
# While another program holds that one, apt-get fails at once; told to wait for it, it waits, and here the other
# program finishes meanwhile.
apt_get="case \" \$* \" in
    *' update '*)
        flock -n '$lists' true && exit 0
        echo 'E: Could not get lock $lists. It is held by process 4243 (apt-get)' >&2
        exit 100
        ;;
    *' install '*) ;;
    *) exit 0 ;;
esac
flock -n '$lock' true && exit 0
if [[ \" \$* \" =~ ' -o DPkg::Lock::Timeout='[1-9] ]]; then
    flock -u $held
    flock -n '$lock' true && exit 0
fi
echo 'E: Could not get lock $lock. It is held by process 4242 (unattended-upgr)' >&2
exit 100"

# The lock on the lists, where held, is let go while the install first sleeps: it is to be waited for, and
# update run once it is free.
lock_wait=""
for case in "0 free free" "1000 free free" "1000 held free" "1000 free held" "0 held held"; do
    read -r uid lock_state lists_state <<<"$case"
    run "$uid" works "$lock_state" "$lists_state" "$apt_get"
    expect_sudo=$([ "$uid" -ne 0 ] && echo 2 || echo 0)
    expect_waiting=$([ "$lock_state" = held ] && echo 1 || echo 0)
    expect_waiting_lists=$([ "$lists_state" = held ] && echo 1 || echo 0)
    runs=$(grep -c '^apt-get noninteractive ' <<<"$seen" || true)
    sudos=$(grep -c '^sudo$' <<<"$seen" || true)
    if [ "$status" -ne 0 ] || [ "$went_on" -ne 1 ]; then
        tell "user $uid, locks $lock_state and $lists_state: the install failed:"
    elif [ "$runs" -ne 2 ] || [ "$sudos" -ne "$expect_sudo" ] || grep -q '<none>' <<<"$seen" ||
        ! grep -q '^apt-get noninteractive .*install -y' <<<"$seen" || [ "$(bounded_waits)" -ne 2 ]; then
        tell "user $uid, locks $lock_state and $lists_state: apt-get was not run as it should be (twice," \
            "noninteractive, sudo $expect_sudo times, told each time to wait for dpkg's lock up to half an hour" \
            "at most):"
    elif [ "$waiting" -ne "$expect_waiting" ] || [ "$waiting_lists" -ne "$expect_waiting_lists" ]; then
        tell "user $uid, locks $lock_state and $lists_state: said $waiting times that it waits for another" \
            "program's install, where $expect_waiting, and $waiting_lists times that it waits for its update of" \
            "the lists, where $expect_waiting_lists:"
    elif { [ "$lists_state" = held ] && { [ "$slept" -lt 1 ] || [ "$slept" -gt "$(told_wait)" ]; }; } ||
        { [ "$lists_state" = free ] && [ "$slept" -ne 0 ]; }; then
        tell "user $uid, locks $lock_state and $lists_state: slept $slept seconds, where none with the lists" \
            "free, and while held, at least one and at most as long as apt-get waits for dpkg's lock:"
    fi
done

# A user who may not use sudo, a machine whose apt-get fails (with no network, say), or another program that
# holds dpkg's lock past apt-get's wait, or the lock on the lists past the install's: the install stops with
# status 1, and what is missing is told with the one command that installs it (and that the install waits,
# while a lock is held, for the lists' as long as apt-get for dpkg's).
for way in "no sudo" "apt-get fails" "lock kept" "lists lock kept"; do
    uid=0 sudo=works lock_state=free lists_state=free lock_wait=""
    apt_fails="echo 'E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease' >&2; exit 100"
    case "$way" in
        "no sudo") uid=1000 sudo=fails ;;
        "lock kept")
            lock_state=held
            apt_fails="echo 'E: Could not get lock $lock. It is held by process 4242' >&2; exit 100"
            ;;
        "lists lock kept") lists_state=kept apt_fails="$apt_get" lock_wait=3 ;;
    esac
    run "$uid" "$sudo" "$lock_state" "$lists_state" "$apt_fails"
    admin=""
    [ "$uid" -ne 0 ] && admin="sudo "
    command="${admin}apt-get update && ${admin}apt-get install -y --no-install-recommends xkb-data"
    expect_waiting=$([ "$lock_state" = held ] && echo 1 || echo 0)
    expect_waiting_lists=$([ "$lists_state" = kept ] && echo 1 || echo 0)
    expect_slept=$([ "$lists_state" = kept ] && told_wait || echo 0)
    if [ "$status" -ne 1 ] || [ "$went_on" -ne 0 ] ||
        ! grep -Fxq "These packages are missing and could not be installed: xkb-data" <<<"$said" ||
        ! grep -Fxq "    $command" <<<"$said"; then
        tell "$way: the install did not stop with status 1, or did not tell what is missing and how to" \
            "install it:"
    elif [ "$waiting" -ne "$expect_waiting" ] || [ "$waiting_lists" -ne "$expect_waiting_lists" ]; then
        tell "$way: said $waiting times that it waits for another program's install, where $expect_waiting," \
            "and $waiting_lists times that it waits for its update of the lists, where $expect_waiting_lists:"
    elif [ "$slept" -ne "$expect_slept" ]; then
        tell "$way: slept $slept seconds, where $expect_slept:"
    fi
done
[ "$failed" -eq 0 ] &&
    echo "apt-get asks nothing and waits a while for dpkg's lock and the lists', saying so; a failed install" \
        "tells what to do"
exit "$failed"
