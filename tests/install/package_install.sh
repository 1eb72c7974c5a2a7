#!/usr/bin/env bash
# Installs the built Debian package for real with apt-get (as root, on a
# machine that may change: CI's), runs the installed program as an ordinary
# user with an empty home, and removes the package again.
#   bash tests/install/package_install.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: package_install.sh BUILD_DIR}
[ "$(id -u)" -eq 0 ] || { echo "package_install.sh: needs root (it installs into /usr)" >&2; exit 2; }
src=$(cd "$(dirname "$0")/../.." && pwd)
deb=$(ls "$build"/kaloskop_*_*.deb 2>/dev/null | head -1 || true)
[ -n "$deb" ] || (cd "$build" && cpack -G DEB >/dev/null)
deb=$(realpath "$(ls "$build"/kaloskop_*_*.deb | head -1)")

failures=0
pass() { echo "ok: $*"; }
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y kaloskop >/dev/null 2>&1 || true' EXIT
[ "$(command -v kaloskop)" = /usr/bin/kaloskop ] && pass "installed as /usr/bin/kaloskop" ||
  fail "kaloskop is $(command -v kaloskop || echo missing)"
kaloskop --version | grep -q '^kaloskop ' && pass "kaloskop --version" || fail "kaloskop --version"

scratch=$(mktemp -d)
chmod 755 "$scratch"
mkdir "$scratch/home" "$scratch/shots"
chown nobody:nogroup "$scratch/home" "$scratch/shots"
cp "$src/data/molecules/glycine.pdb" "$scratch/"
chmod 644 "$scratch/glycine.pdb"
printf 'wait 1500\nshot menu\nkey ctrl-q\n' >"$scratch/menu.txt"
printf 'wait 1500\nshot view\nkey esc\nwait 500\nshot list\nkey ctrl-q\n' >"$scratch/view.txt"
as_user() {
  (cd "$scratch" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$scratch/home" KALOSKOP_DISPLAY=headless \
    KALOSKOP_SHOTS="$scratch/shots" "$@")
}

if as_user KALOSKOP_SCRIPT="$scratch/menu.txt" kaloskop >/dev/null 2>&1 &&
  grep -q 'CAFFEINE.DAT' "$scratch/shots/menu.txt"; then
  pass "the installed menu lists the samples"
else
  fail "the installed menu: $(head -12 "$scratch/shots/menu.txt" 2>/dev/null)"
fi
if as_user KALOSKOP_SCRIPT="$scratch/view.txt" kaloskop glycine.pdb >/dev/null 2>&1 &&
  [ "$(identify -format '%wx%h' "$scratch/shots/view.png")" = 640x480 ] &&
  grep -q 'GLYCINE' "$scratch/shots/list.txt"; then
  pass "kaloskop glycine.pdb shows its view, then lists it"
else
  fail "kaloskop glycine.pdb"
fi
[ -d "$scratch/home/.local/share/kaloskop" ] && pass "the user's own folder was made" ||
  fail "no folder under the user's home"
rm -rf "$scratch"

if [ "$failures" -gt 0 ]; then
  echo "package install: $failures failed" >&2
  exit 1
fi
echo "package install: passed"
