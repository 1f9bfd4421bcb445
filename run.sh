#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Quellar.
#   ./run.sh              build and start (the demo when no modem is configured)
#   ./run.sh --deps-only  only install the packages
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
quellar_install_deps
[ "${1:-}" = "--deps-only" ] && exit 0

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target quellar quellar-modemsim

exec build/release/src/app/quellar "$@"
