#!/usr/bin/env bash
# Builds the Debian package of Quellar from a Release build:
#   scripts/package.sh OUTDIR     makes OUTDIR/quellar_<version>_<arch>.deb and prints its path last
# The tree is installed with `cmake --install` into a staging folder under /usr; the
# dependencies are those of the shared libraries the programs link (dpkg-shlibdeps), plus the
# programs and fonts Quellar uses at run time. The version is the program's own (`--version`),
# so the package and the program can never disagree. Needs dpkg-dev (dpkg-shlibdeps).
set -euo pipefail
umask 022
ROOT=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: scripts/package.sh OUTDIR" >&2; exit 2; }
mkdir -p "$1"
OUT=$(cd "$1" && pwd)
BUILD=${QUELLAR_PACKAGE_BUILD:-$ROOT/build/release}

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLAR_TESTS=OFF -DQUELLAR_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target quellar quellar-modemsim >&2

VERSION=$("$BUILD/src/app/quellar" --version | sed -n 's/^Quellar v//p')
[ -n "$VERSION" ] || { echo "package: the program did not tell its version" >&2; exit 1; }
ARCH=$(dpkg --print-architecture)
DEB="$OUT/quellar_${VERSION}_${ARCH}.deb"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
STAGE="$WORK/quellar"
DESTDIR="$STAGE" cmake --install "$BUILD" --prefix /usr --strip >/dev/null
strip --remove-section=.comment "$STAGE"/usr/bin/*

DOC="$STAGE/usr/share/doc/quellar"
mkdir -p "$DOC"
gzip -9n "$STAGE"/usr/share/man/man1/*.1
# A native package: the changelog is the one entry of this build, dated by the last commit
# (the same tree gives the same package).
STAMP=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)
# Who answers for the package: QUELLAR_MAINTAINER ("Name <address>"), else a placeholder.
MAINTAINER=${QUELLAR_MAINTAINER:-"Quellar developers <quellar@example.net>"}
cat >"$WORK/changelog" <<EOF
quellar ($VERSION) unstable; urgency=medium

  * Built from the Quellar source tree.

 -- $MAINTAINER  $(date -u -R -d "@$STAMP")
EOF
gzip -9n -c "$WORK/changelog" >"$DOC/changelog.gz"
install -m 0644 "$ROOT/data/debian/copyright" "$DOC/copyright"

# The dependencies of the linked libraries, as packages of this system.
mkdir -p "$WORK/debian"
printf 'Source: quellar\n\nPackage: quellar\nArchitecture: any\n' >"$WORK/debian/control"
SHLIBS=$(cd "$WORK" && dpkg-shlibdeps -O -e"$STAGE/usr/bin/quellar" -e"$STAGE/usr/bin/quellar-modemsim" 2>/dev/null |
         sed -n 's/^shlibs:Depends=//p')
[ -n "$SHLIBS" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$STAGE/DEBIAN"
# Uploads run the curl program; the charts and snapshots draw their text in DejaVu Sans.
cat >"$STAGE/DEBIAN/control" <<EOF
Package: quellar
Version: $VERSION
Architecture: $ARCH
Maintainer: $MAINTAINER
Installed-Size: $(du -sk --exclude=DEBIAN "$STAGE" | cut -f1)
Depends: $SHLIBS, curl, fonts-dejavu-core
Section: net
Priority: optional
Description: DSL line monitor that records and graphs the modem's statistics
 Quellar watches one DSL line. Every sample period it logs in to the modem over
 telnet or SSH, runs the xDSL diagnostic commands and keeps the history of
 speeds, margins, attenuation, power and error counters. It draws graphs,
 writes snapshots and text pages, keeps a data store, serves web pages and
 Prometheus metrics, uploads files, mails alerts and accounts traffic.
 .
 It runs in a window on the desktop, or headless on a home server as a
 systemd user service; quellar-modemsim plays a modem for trying it out.
EOF
(cd "$STAGE" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$STAGE/DEBIAN/md5sums"
chmod 0644 "$STAGE/DEBIAN/control" "$STAGE/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$STAGE" "$DEB" >&2
echo "$DEB"
