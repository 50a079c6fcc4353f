#!/bin/sh
# Builds the pak archive fuzz target with clang and runs it for a bounded number of
# inputs: build_fuzz.sh OUT_DIR [RUNS]. Exit status 0 when it ran clean.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
out=${1:?output folder}
runs=${2:-200000}
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize=vptr \
  -fno-sanitize-recover=undefined -I"$root" \
  "$here/pak_archive_fuzz.cpp" "$here/fuzz_support.cpp" \
  "$root"/engine/io/*.cpp "$root/host/common/files.cpp" "$root/host/common/text.cpp" \
  -lz -o "$out/pak_archive_fuzz"
QUORL_FUZZ_SEEDS="$out/corpus" "$out/pak_archive_fuzz" -runs="$runs" -max_len=4096 \
  -seed=1 -print_final_stats=1 "$out/corpus"
