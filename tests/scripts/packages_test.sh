#!/usr/bin/env bash
# The install of missing packages asks nothing, as root and as a user whose sudo resets the environment (as
# Debian's does): apt-get is run, through sudo or not, with the noninteractive frontend of its own. Runs
# ensure_packages against stand-ins for dpkg-query, id, sudo and apt-get, which write down what they are given.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

fake() { # name, body
    printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}

for uid in 0 1000; do
    rm -rf "$work/bin" "$work/seen"
    mkdir -p "$work/bin"
    fake dpkg-query 'exit 1' # nothing installed
    fake id "[ \"\${1:-}\" = -u ] && echo $uid || exec /usr/bin/id \"\$@\""
    # Debian's sudo: the command runs with an environment of sudo's making, not the caller's.
    fake sudo "echo sudo >>'$work/seen'; exec /usr/bin/env -i PATH=\"\$PATH\" \"\$@\""
    fake apt-get "echo \"apt-get \${DEBIAN_FRONTEND:-<none>} \$*\" >>'$work/seen'"
    (
        export PATH="$work/bin:$PATH"
        unset DEBIAN_FRONTEND
        source "$here/scripts/common.sh"
        ensure_packages >/dev/null
    )
    seen="$(cat "$work/seen")"
    expect_sudo=$([ "$uid" -ne 0 ] && echo 2 || echo 0)
    runs=$(grep -c '^apt-get noninteractive ' <<<"$seen" || true)
    sudos=$(grep -c '^sudo$' <<<"$seen" || true)
    if [ "$runs" -ne 2 ] || [ "$sudos" -ne "$expect_sudo" ] || grep -q '<none>' <<<"$seen" ||
        ! grep -q '^apt-get noninteractive .*install -y' <<<"$seen"; then
        echo "user $uid: apt-get was not run as it should be (twice, noninteractive, sudo $expect_sudo times):"
        sed 's/^/  /' <<<"$seen"
        failed=1
    fi
done

# A user who may not use sudo (sudo fails, as it does without a terminal to ask a password on), or a machine
# whose apt-get fails: the install stops, and what is missing is told with the one command that installs it.
for way in "no sudo" "apt-get fails"; do
    rm -rf "$work/bin"
    mkdir -p "$work/bin"
    fake dpkg-query "[ \"\${@: -1}\" = xkb-data ] && exit 1; echo 'install ok installed'"
    if [ "$way" = "no sudo" ]; then
        fake id '[ "${1:-}" = -u ] && echo 1000 || exec /usr/bin/id "$@"'
        fake sudo 'echo "sudo: a terminal is required to read the password" >&2; exit 1'
        command="sudo apt-get update \&\& sudo apt-get install -y --no-install-recommends xkb-data"
    else
        fake id '[ "${1:-}" = -u ] && echo 0 || exec /usr/bin/id "$@"'
        command="apt-get update \&\& apt-get install -y --no-install-recommends xkb-data"
    fi
    fake apt-get 'echo "E: Could not open lock file" >&2; exit 100'
    status=0
    told="$(
        export PATH="$work/bin:$PATH"
        source "$here/scripts/common.sh"
        ensure_packages xkb-data 2>&1 >/dev/null
        echo "went on"
    )" || status=$?
    if [ "$status" -eq 0 ] || grep -q "went on" <<<"$told" ||
        ! grep -q "^These packages are missing and could not be installed: xkb-data$" <<<"$told" ||
        ! grep -q "^    $command$" <<<"$told"; then
        echo "$way: the install did not stop, or did not tell what is missing and how to install it:"
        sed 's/^/  /' <<<"$told"
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "apt-get asks nothing, as root and through sudo; a failed install tells what to do"
exit "$failed"
