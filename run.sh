#!/usr/bin/env bash
# Installs what building and running Quellar needs and is missing (nothing for the tests),
# builds a release build and starts Quellar.
#   ./run.sh              build and start (the demo when no modem is configured)
#   ./run.sh --deps-only  only install the packages
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
quellar_install_run_deps
[ "${1:-}" = "--deps-only" ] && exit 0

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLAR_TESTS=OFF -DQUELLAR_BENCH=OFF >/dev/null
cmake --build build/release --target quellar quellar-modemsim

QUELLAR=build/release/src/app/quellar
# With no modem configured yet, show what Quellar does against its modem simulator.
if [ $# -eq 0 ] && ! "$QUELLAR" --modem-configured; then
  echo "No modem configured yet: starting the demo against the built-in modem simulator."
  exec "$QUELLAR" --demo
fi
exec "$QUELLAR" "$@"
