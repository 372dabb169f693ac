#!/bin/sh
# Builds the description reader's fuzz target with clang and libFuzzer (address and undefined-behaviour
# sanitizers) and runs it for a bounded time over the kept corpus.
#
#   run_fuzz.sh OUTDIR [SECONDS]     build into OUTDIR, fuzz SECONDS (default 60); exit status 1 on a finding
#
# Findings are written to OUTDIR as crash-*, timeout-*, leak-*. Inputs worth keeping are added to
# tests/xpd/fuzz_corpus by hand (or with XPD_FUZZ_KEEP=1, which merges new coverage into it).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:?usage: run_fuzz.sh OUTDIR [SECONDS]}
seconds=${2:-60}
cxx=${CXX:-clang++}
case "$cxx" in *clang*) ;; *) cxx=clang++ ;; esac

mkdir -p "$out/work"
"$cxx" -std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root/driver/common/xpd/include" -I"$root/platform/include" -I"$here" \
    "$root"/driver/common/xpd/xpd_open.cpp "$root"/driver/common/xpd/xpd_open_ansi.cpp \
    "$root"/driver/common/xpd/xpd_section.cpp "$root"/driver/common/xpd/xpd_text.cpp \
    "$root"/driver/common/xpd/xpd_number.cpp \
    "$here"/fuzz/xpd_fuzz_target.cpp "$here"/fuzz/fake_kernel.cpp "$here"/fuzz/fuzz_main.cpp \
    -o "$out/xpd_fuzz"

# New inputs go to a scratch corpus; the kept one stays as it is unless asked.
"$out/xpd_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/" -print_final_stats=1 "$out/work" "$here/fuzz_corpus"
if [ "${XPD_FUZZ_KEEP:-0}" = 1 ]; then
    "$out/xpd_fuzz" -merge=1 "$here/fuzz_corpus" "$out/work"
fi
