#!/bin/sh
# Screenshots of every page of the window over a demo recording, for reviewing the layout:
#   scripts/screenshots.sh OUTDIR [SAMPLES]
# Builds the grabber in build/debug if needed and runs it under Xvfb at the window's start size.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [SAMPLES]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/debug"
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j2 --target quellar-screenshots quellar-modemsim >/dev/null
# The desktop bus library keeps a buffer to the end; that is not ours to report.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
exec xvfb-run -a -s "-screen 0 1366x768x24" "$build/tools/screenshots/quellar-screenshots" "$@"
