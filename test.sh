#!/usr/bin/env bash
# Installs what is missing (the test servers too, none left enabled or running as a system
# service), builds a debug build with sanitizers and runs every test: the statistics
# parser's fuzz check over its committed corpus, then the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
quellar_install_test_deps

BUILD=build/debug
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELLAR_SANITIZE=ON >/dev/null
cmake --build "$BUILD"

# ---- Fuzzing: the statistics parser built with libFuzzer in build/fuzz, run over the
# committed corpus and then briefly on mutated inputs. A crash, hang or sanitizer report
# fails the script (its output is shown then; otherwise only a one-line result).
FUZZ=build/fuzz
cmake -S . -B "$FUZZ" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLAR_FUZZ=ON -DQUELLAR_TESTS=OFF -DQUELLAR_BENCH=OFF >/dev/null
cmake --build "$FUZZ" --target parse_stats_fuzzer parse_thomson_fuzzer parse_phx_fuzzer
FUZZ_WORK=$(mktemp -d)
FUZZ_LOG="$FUZZ/fuzz.log"
if "$FUZZ/fuzz/parse_stats_fuzzer" -runs=0 -artifact_prefix="$FUZZ/" fuzz/corpus/parse_stats >"$FUZZ_LOG" 2>&1 &&
   "$FUZZ/fuzz/parse_thomson_fuzzer" -runs=0 -artifact_prefix="$FUZZ/" fuzz/corpus/parse_thomson >>"$FUZZ_LOG" 2>&1 &&
   "$FUZZ/fuzz/parse_phx_fuzzer" -runs=0 -artifact_prefix="$FUZZ/" fuzz/corpus/parse_phx >>"$FUZZ_LOG" 2>&1 &&
   "$FUZZ/fuzz/parse_stats_fuzzer" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$FUZZ/" \
     "$FUZZ_WORK" fuzz/corpus/parse_stats >>"$FUZZ_LOG" 2>&1; then
  echo "Fuzzing the statistics parser: $(grep -E '^Done [0-9]+ runs' "$FUZZ_LOG" | tail -1), no findings"
  rm -rf "$FUZZ_WORK"
else
  rm -rf "$FUZZ_WORK"
  tail -n 60 "$FUZZ_LOG"
  echo "Fuzzing the statistics parser found a problem (log: $FUZZ_LOG)"
  exit 1
fi

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 300
