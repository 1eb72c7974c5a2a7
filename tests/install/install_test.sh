#!/usr/bin/env bash
# The installed program as a user meets it: installs a build into a scratch
# DESTDIR and runs it there headless, as an unprivileged user with an empty
# HOME (nobody, when run as root). Then validates the desktop entry, the
# metadata and the manual pages, and builds the Debian package.
#
#   bash tests/install/install_test.sh [BUILD_DIR]   (default build-release)
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build=$(realpath "${1:-build-release}")

scratch=$(mktemp -d /tmp/kaloskop-install.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
dest=$scratch/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
bin=$dest/usr/bin
share=$dest/usr/share/kaloskop

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# Everyone may read what the runs read; the user writes only in its HOME,
# its shots and its own scratch folder.
user=(env)
if [ "$(id -u)" -eq 0 ]; then
  user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env)
fi
mkdir -p "$scratch/in" "$scratch/work"
cp data/molecules/glycine.pdb data/molecules/caffeine.sdf "$scratch/in/"
chmod -R a+rX "$scratch/in"
before=$(cd "$dest" && find . -printf '%p %s %T@ %m\n' | sort)

home=""
new_home() {
  home=$(mktemp -d "$scratch/home.XXXXXX")
  chmod 755 "$home"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$home"
  return 0
}
new_home

# run NAME SCRIPT ARGS...: runs the installed program headless; its shots go
# to $scratch/NAME, its status to $status, its output to NAME.out/NAME.err.
status=0
run() {
  local name=$1 script=$2
  shift 2
  local shots=$scratch/$name
  mkdir -p "$shots"
  chmod 777 "$shots"
  printf '%b' "$script" >"$shots/script.txt"
  chmod 644 "$shots/script.txt"
  set +e
  (cd "$scratch/work" && "${user[@]}" -i PATH=/usr/bin:/bin HOME="$home" \
    KALOSKOP_DISPLAY=headless KALOSKOP_SCRIPT="$shots/script.txt" KALOSKOP_SHOTS="$shots" \
    "$bin/kaloskop" "$@" >"$shots/out" 2>"$shots/err")
  status=$?
  set -e
}
listed() { sed -n '5,20p' "$scratch/$1/$2.txt" | cut -c14-27 | tr -d ' ' | grep -v '^$' || true; }

# The menu of a fresh user lists the samples.
run first "wait 1500\nshot menu\nkey ctrl-q\n"
samples=$(cd "$share" && ls ./*.DAT | sed 's|^\./||' | sort | head -16)
if [ "$status" -eq 0 ] && [ "$(listed first menu)" = "$samples" ]; then
  pass "the menu lists the samples"
else
  fail "the menu of a new user (status $status): $(listed first menu | tr '\n' ' ')"
fi
folder=$home/.local/share/kaloskop
for f in KALOSKOP.TAB KALOSKOP.PAL KALOSKOP.BTM KALOSKOP.DOC; do
  cmp -s "$share/$f" "$folder/$f" || fail "the user's home lacks $f"
done
[ ! -e "$folder/kaloskop.cfg" ] || fail "kaloskop.cfg written without a save"

# A saved option lands in the user's folder and nowhere else.
run save "wait 1500\nkey b\nkey s\nwait 300\nkey ctrl-q\n"
configs=$(find "$scratch" -name kaloskop.cfg | sort)
if [ "$configs" = "$folder/kaloskop.cfg" ] && [ "$(stat -c %s "$folder/kaloskop.cfg")" = 534 ]; then
  pass "a saved option lands in the user's folder only"
else
  fail "kaloskop.cfg after a save: ${configs:-none}"
fi
run saved "wait 1500\nshot menu\nkey ctrl-q\n"
grep -q "(b)onds       :    FALSE" "$scratch/saved/menu.txt" || fail "the saved option is not read back"
[ -z "$(ls -A "$scratch/work")" ] || fail "the program wrote into the current folder: $(ls -A "$scratch/work")"

# A newer install's data file replaces the user's copy.
echo "changed" >"$folder/KALOSKOP.DOC"
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$folder/KALOSKOP.DOC"
run again "wait 1500\nkey ctrl-q\n"
cmp -s "$share/KALOSKOP.DOC" "$folder/KALOSKOP.DOC" && pass "the data files follow the install" ||
  fail "the user's KALOSKOP.DOC was not brought up to date"

# kaloskop FILE: the molecule's view first, the picture the menu shows for
# the file converted by molconv; Escape lists it.
for file in glycine.pdb caffeine.sdf; do
  name=$(echo "${file%.*}" | tr a-z A-Z)
  new_home
  run "view-$name" "wait 3000\nshot first\nkey esc\nwait 500\nshot menu\nkey ctrl-q\n" "$scratch/in/$file"
  converted=$scratch/conv-$name
  mkdir -p "$converted"
  "$bin/molconv" "$scratch/in/$file" --into "$converted" >/dev/null 2>&1
  chmod -R a+rX "$converted"
  run "menu-$name" "wait 1500\nkey enter\nwait 1500\nshot chosen\nkey esc\nkey ctrl-q\n" "$converted"
  if [ "$status" -eq 0 ] && cmp -s "$scratch/view-$name/first.png" "$scratch/menu-$name/chosen.png"; then
    pass "kaloskop $file shows its view first, as the menu does"
  else
    fail "kaloskop $file: the first screen differs from the converted file's view"
  fi
  [ "$(listed "view-$name" menu)" = "$name.DAT" ] && pass "Escape lists $name.DAT" ||
    fail "the menu after Escape lists: $(listed "view-$name" menu | tr '\n' ' ')"
done

# What cannot start says why, with its status, before any window.
check_refusal() {
  local what=$1 want_status=$2 want_err=$3
  shift 3
  run refusal "key ctrl-q\n" "$@"
  if [ "$status" -eq "$want_status" ] && grep -qF -- "$want_err" "$scratch/refusal/err"; then
    pass "$what: status $status, \"$want_err\""
  else
    fail "$what: status $status, said: $(cat "$scratch/refusal/err")"
  fi
}
cp "$scratch/in/caffeine.sdf" "$scratch/in/secret.sdf"
chmod 000 "$scratch/in/secret.sdf"
check_refusal "a missing file" 1 "kaloskop: $scratch/in/none.pdb: no such file" "$scratch/in/none.pdb"
if [ "$(id -u)" -eq 0 ] || [ ! -r "$scratch/in/secret.sdf" ]; then
  check_refusal "an unreadable file" 1 "kaloskop: $scratch/in/secret.sdf: cannot open it" "$scratch/in/secret.sdf"
fi
check_refusal "a bad option" 2 "kaloskop: unknown option --frobnicate" --frobnicate
saved_home=$home
home=$scratch/in/secret.sdf/home
check_refusal "a home that cannot be made" 1 "kaloskop: cannot make the folder $home/.local/share/kaloskop"
home=$saved_home
run version "" --version
[ "$status" -eq 0 ] && grep -qx "kaloskop [0-9.]*" "$scratch/version/out" && pass "--version" ||
  fail "--version: $(cat "$scratch/version/out")"

# Nothing was written under the prefix.
after=$(cd "$dest" && find . -printf '%p %s %T@ %m\n' | sort)
[ "$before" = "$after" ] && pass "nothing written under the prefix" ||
  fail "the install changed: $(diff <(echo "$before") <(echo "$after") | head -5)"

# The desktop's files and the manual pages.
desktop-file-validate "$dest/usr/share/applications/kaloskop.desktop" && pass "desktop entry" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$dest"/usr/share/metainfo/*.metainfo.xml >/dev/null &&
  pass "AppStream metadata" || fail "appstreamcli validate"
for size in 48 128 256; do
  file "$dest/usr/share/icons/hicolor/${size}x$size/apps/kaloskop.png" | grep -q "$size x $size" ||
    fail "icon $size"
done
for page in kaloskop molconv; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$dest/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] && pass "man page $page" || fail "man -l $page: $warnings"
done

# The package.
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/kaloskop_*_*.deb | head -1)
dpkg-deb -f "$deb" Depends | grep -q libopenbabel && pass "package $(basename "$deb")" ||
  fail "the package's Depends: $(dpkg-deb -f "$deb" Depends)"
if command -v lintian >/dev/null; then
  errors=$(lintian "$deb" 2>&1 | grep '^E:' || true)
  [ -z "$errors" ] && pass "lintian: no errors" || fail "lintian: $errors"
fi
if [ "$(id -u)" -eq 0 ]; then
  apt-get install -s "$deb" >/dev/null 2>&1 && pass "apt-get can install the package" ||
    fail "apt-get install -s $deb"
fi

if [ "$failures" -gt 0 ]; then
  echo "install test: $failures failed" >&2
  exit 1
fi
echo "install test: passed"
