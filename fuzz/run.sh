#!/usr/bin/env bash
# Builds the two fuzz targets and runs each for SECONDS (default 60): the
# one that takes any bytes as a database, over a corpus seeded with the
# databases of the end-to-end cases, then the one that builds well-formed
# databases and queries and checks their results against a model. Any
# crash, sanitizer report, wrong result, time-out (1 s an input, 30 s for
# the second target) or memory excess (2 GB) fails the run and leaves the
# input under build/fuzz/artifacts/.
#
#   fuzz/run.sh [SECONDS] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

corpus=build/fuzz/corpus
artifacts=build/fuzz/artifacts
mkdir -p "$corpus" "$artifacts"
for case_file in tests/cases/*.case; do
  awk '
    /^@@ database/ { inside = 1; noeol = ($3 == "noeol"); next }
    /^@@ /         { inside = 0 }
    inside         { text = text $0 "\n" }
    END            { if (noeol) text = substr(text, 1, length(text) - 1); printf "%s", text }
  ' "$case_file" > "$corpus/seed-$(basename "$case_file" .case)"
done

limits=(-max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048
        -artifact_prefix="$artifacts/" -print_final_stats=1)
build/fuzz/fuzz/raeval_fuzz "$corpus" -dict=fuzz/raeval.dict -max_len=16384 -timeout=1 \
  "${limits[@]}" "$@"
# An input of this target runs up to seven queries over relations at the
# limits, checked against a model, all under the sanitizers.
mkdir -p build/fuzz/corpus-queries
build/fuzz/fuzz/raeval_fuzz_queries build/fuzz/corpus-queries -timeout=30 "${limits[@]}" "$@"
