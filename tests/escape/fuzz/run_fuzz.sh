#!/bin/sh
# Runs the escape fuzz target (built by CMake with the build's sanitizers and libFuzzer's driver) for a
# bounded time over the kept corpus.
#
#   run_fuzz.sh FUZZER OUTDIR [SECONDS]     exit status 1 on a finding
#
# Findings are written to OUTDIR as crash-*, timeout-*, leak-*. Inputs worth keeping are added to
# tests/escape/fuzz_corpus by hand (or with ESCAPE_FUZZ_KEEP=1, which merges new coverage into it).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
fuzzer=${1:?usage: run_fuzz.sh FUZZER OUTDIR [SECONDS]}
out=${2:?usage: run_fuzz.sh FUZZER OUTDIR [SECONDS]}
seconds=${3:-60}
mkdir -p "$out/work"
"$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$out/" -print_final_stats=1 "$out/work" "$here/../fuzz_corpus"
if [ "${ESCAPE_FUZZ_KEEP:-0}" = 1 ]; then
    "$fuzzer" -merge=1 "$here/../fuzz_corpus" "$out/work"
fi
