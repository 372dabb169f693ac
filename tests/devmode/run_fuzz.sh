#!/bin/sh
# Runs a fuzz target (built by CMake with the build's sanitizers and libFuzzer's driver) for a bounded time
# over its kept corpus; every libFuzzer target of the tests runs through this script.
#
#   run_fuzz.sh FUZZER OUTDIR [SECONDS [CORPUS [MAXLEN]]]   exit status 1 on a finding (CORPUS: this folder's
#                                                        fuzz_corpus unless given, MAXLEN 1,024)
#
# Findings are written to OUTDIR as crash-*, timeout-* (one input running a minute: a hang, not a slow
# machine), leak-*. Inputs worth keeping are added to the
# corpus by hand (or with FUZZ_KEEP=1 or DEVMODE_FUZZ_KEEP=1, which merges new coverage into it).
# FUZZ_SEED fixes libFuzzer's seed (the test suite sets it, so that its runs repeat; scripts/fuzz explores
# with a new seed each run).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
fuzzer=${1:?usage: run_fuzz.sh FUZZER OUTDIR [SECONDS]}
out=${2:?usage: run_fuzz.sh FUZZER OUTDIR [SECONDS]}
seconds=${3:-60}
corpus=${4:-$here/fuzz_corpus}
maxlen=${5:-1024}
mkdir -p "$out/work"
seed=${FUZZ_SEED:+-seed=$FUZZ_SEED}
"$fuzzer" -max_total_time="$seconds" -max_len="$maxlen" -timeout=60 -rss_limit_mb=4096 ${seed} \
    -artifact_prefix="$out/" -print_final_stats=1 "$out/work" "$corpus"
if [ "${FUZZ_KEEP:-0}" = 1 ] || [ "${DEVMODE_FUZZ_KEEP:-0}" = 1 ]; then
    "$fuzzer" -merge=1 "$corpus" "$out/work"
fi
