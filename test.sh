#!/usr/bin/env bash
# Installs what is missing (the test servers too, none left enabled or running as a system
# service), builds a debug build with sanitizers and runs every test: a short fuzz run of
# every reader of outside input over its committed corpus, then the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
quellar_install_test_deps

BUILD=build/debug
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELLAR_SANITIZE=ON >/dev/null
cmake --build "$BUILD"

# ---- Fuzzing: every reader of outside input (the modem output parsers and the readers of the
# files a user or another program can put in place) built with libFuzzer in build/fuzz, run
# over its committed corpus (fuzz/corpus/<name>) and then briefly on mutated inputs. Inputs
# may grow to the size of real ones (-max_len with -len_control=0; otherwise libFuzzer keeps
# them near the largest corpus entry for a long time). A crash, hang, leak or sanitizer report
# fails the script (its output is shown then; otherwise one line per reader).
FUZZ=build/fuzz
cmake -S . -B "$FUZZ" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLAR_FUZZ=ON -DQUELLAR_TESTS=OFF -DQUELLAR_BENCH=OFF >/dev/null
# reader, largest input in bytes, seconds of mutation
FUZZ_RUNS=(
  "parse_stats 81920 20" "parse_thomson 81920 10" "parse_phx 81920 10"
  "graphdata 65536 15" "settingsfile 65536 15" "trafficfiles 16384 10" "errorfiles 32768 10"
  "knownhosts 16384 10" "mimetypes 16384 5" "tonehistory 262144 10"
)
FUZZ_TARGETS=()
for run in "${FUZZ_RUNS[@]}"; do FUZZ_TARGETS+=("${run%% *}_fuzzer"); done
cmake --build "$FUZZ" --target "${FUZZ_TARGETS[@]}"
for run in "${FUZZ_RUNS[@]}"; do
  read -r name max_len seconds <<<"$run"
  FUZZ_WORK=$(mktemp -d)
  FUZZ_LOG="$FUZZ/fuzz-$name.log"
  if "$FUZZ/fuzz/${name}_fuzzer" -runs=0 -artifact_prefix="$FUZZ/$name-" "fuzz/corpus/$name" >"$FUZZ_LOG" 2>&1 &&
     "$FUZZ/fuzz/${name}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" -len_control=0 -timeout=10 \
       -rss_limit_mb=2048 -artifact_prefix="$FUZZ/$name-" "$FUZZ_WORK" "fuzz/corpus/$name" >>"$FUZZ_LOG" 2>&1; then
    echo "Fuzzing $name: $(grep -E '^Done [0-9]+ runs' "$FUZZ_LOG" | tail -1), no findings"
    rm -rf "$FUZZ_WORK"
  else
    rm -rf "$FUZZ_WORK"
    tail -n 60 "$FUZZ_LOG"
    echo "Fuzzing $name found a problem (log: $FUZZ_LOG)"
    exit 1
  fi
done

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 300

# ---- The Debian package: built, checked by lintian, installed, run as a plain user, purged
# (needs root; says why it skips otherwise).
scripts/package_test.sh
