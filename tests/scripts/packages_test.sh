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
[ "$failed" -eq 0 ] && echo "apt-get asks nothing, as root and through sudo"
exit "$failed"
