#!/usr/bin/env bash
# Installs what is missing, builds a debug build with sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
quellar_install_deps

BUILD=build/debug
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELLAR_SANITIZE=ON >/dev/null
cmake --build "$BUILD"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 300

# ---- Fuzzing (last step): the statistics parser built with libFuzzer in build/fuzz, run over
# the committed corpus and then briefly on mutated inputs. A crash, hang or sanitizer report
# fails the script.
FUZZ=build/fuzz
cmake -S . -B "$FUZZ" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLAR_FUZZ=ON -DQUELLAR_TESTS=OFF -DQUELLAR_BENCH=OFF >/dev/null
cmake --build "$FUZZ" --target parse_stats_fuzzer
FUZZ_WORK=$(mktemp -d)
"$FUZZ/fuzz/parse_stats_fuzzer" -runs=0 -artifact_prefix="$FUZZ/" fuzz/corpus/parse_stats
"$FUZZ/fuzz/parse_stats_fuzzer" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$FUZZ/" \
  "$FUZZ_WORK" fuzz/corpus/parse_stats
rm -rf "$FUZZ_WORK"
