#!/usr/bin/env bash
# The Debian package, tried as a user would: built by scripts/package.sh, checked by lintian
# (no errors), installed with apt-get, the installed demo run headless as a plain user, then
# purged, and nothing of it may be left on the system (the user's own folder aside).
# Needs root, dpkg-deb, dpkg-shlibdeps and lintian; says why and exits 0 without them.
# Leaves alone a machine where a quellar package is installed already.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)

skip() { echo "Package test skipped: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "it installs a package and needs root"
for tool in dpkg-deb dpkg-shlibdeps lintian apt-get setpriv; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
dpkg-query -W -f='${Status}' quellar 2>/dev/null | grep -q "install ok installed" &&
  skip "a quellar package is installed on this machine already"

WORK=$(mktemp -d)
installed=0
cleanup() {
  [ "$installed" -eq 1 ] && apt-get purge -y -qq quellar >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "Package test failed: $*" >&2; exit 1; }

DEB=$("$ROOT/scripts/package.sh" "$WORK/out" | tail -n 1)
[ -f "$DEB" ] || fail "scripts/package.sh did not print the package's path last"
case "$(basename "$DEB")" in
  quellar_*_"$(dpkg --print-architecture)".deb) ;;
  *) fail "unexpected package name $(basename "$DEB")" ;;
esac

lintian --fail-on error "$DEB" >"$WORK/lintian.txt" 2>&1 ||
  { cat "$WORK/lintian.txt" >&2; fail "lintian reports errors"; }

# Only runtime packages: none of the servers or tools the tests use.
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
for test_only in prometheus python3 openssh-server chromium lintian dpkg-dev qt6-base-dev libgtest-dev; do
  grep -Eq "(^|[ ,])$test_only([ ,(]|$)" <<<"$DEPENDS" && fail "the package depends on $test_only"
done

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "$DEB" >"$WORK/apt.txt" 2>&1 ||
  { cat "$WORK/apt.txt" >&2; fail "apt-get install failed"; }
installed=1
dpkg -L quellar >"$WORK/files"
for f in /usr/bin/quellar /usr/bin/quellar-modemsim /usr/share/man/man1/quellar.1.gz \
         /usr/share/doc/quellar/copyright /usr/share/applications/quellar.desktop \
         /usr/lib/systemd/user/quellar.service /usr/share/quellar/routers.dat; do
  grep -qx "$f" "$WORK/files" || fail "$f is not in the package"
done
[ "$(quellar --version)" = "Quellar v$(dpkg-deb -f "$DEB" Version)" ] ||
  fail "the installed program's version is not the package's"

# The demo as a plain user (nobody) in a home folder of its own, from the installed program.
USER_HOME="$WORK/home"
mkdir -p "$USER_HOME"
chown nobody: "$USER_HOME"
chmod 0755 "$WORK"
(cd / && setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
   env -i HOME="$USER_HOME" PATH=/usr/bin:/bin LANG=C.UTF-8 \
   quellar --demo --headless --samples 2 --print-summary) >"$WORK/demo.txt" 2>&1 ||
  { cat "$WORK/demo.txt" >&2; fail "the installed demo did not record"; }

apt-get purge -y -qq quellar >"$WORK/apt.txt" 2>&1 || { cat "$WORK/apt.txt" >&2; fail "apt-get purge failed"; }
installed=0
dpkg-query -W -f='${Status}' quellar 2>/dev/null | grep -q "install ok installed" && fail "quellar is still installed"
left=$(while read -r f; do [ -f "$f" ] || [ -L "$f" ] && echo "$f"; done <"$WORK/files" || true)
[ -z "$left" ] || fail "left behind: $left"
for d in /usr/share/quellar /usr/share/doc/quellar; do [ ! -e "$d" ] || fail "left behind: $d"; done
ls /var/lib/dpkg/info/quellar.* >/dev/null 2>&1 && fail "dpkg still keeps files of quellar"
# The demo writes nothing into the user's home but its configuration folder.
stray=$(find "$USER_HOME" -mindepth 1 -maxdepth 1 ! -name .quellar)
[ -z "$stray" ] || fail "the demo left $stray in the user's home"

kept=$(grep -c '^W: ' "$WORK/lintian.txt" || true)
echo "Package test: $(basename "$DEB") built, lintian without errors ($kept warnings), installed," \
     "the demo recorded as a plain user, purged without a trace"
