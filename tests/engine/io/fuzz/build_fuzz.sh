#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded number of inputs:
# build_fuzz.sh OUT_DIR [RUNS [TARGET...]]. Targets: pak_archive save_archive
# cutscene_script popup_script action_level (default: all). Exit status 0 when every run was clean.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
out=${1:?output folder}
runs=${2:-200000}
shift 2 2>/dev/null || shift $#
targets=${*:-pak_archive save_archive cutscene_script popup_script action_level}
flags="-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -I$root"
io="$root/engine/io/*.cpp $root/host/common/files.cpp $root/host/common/text.cpp"
for target in $targets; do
  quiet=""
  case $target in
    pak_archive) extra="" ;;
    save_archive) extra="$root/game/app/save_archive.cpp" ;;
    cutscene_script|popup_script)
      extra="$root/game/app/text_file.cpp $root/game/play/script_format.cpp $root/game/play/popup_script.cpp"
      extra="$extra $root/frontend/cutscene_script.cpp" ;;
    action_level) extra="$root/game/play/action_level.cpp $root/game/play/board_file.cpp \
      $root/game/play/quest_level.cpp $root/game/app/text_file.cpp"
      # The reader names every refused file on stderr; the fuzzer's own report stays.
      quiet="-close_fd_mask=2" ;;
    *) echo "unknown fuzz target $target" >&2; exit 2 ;;
  esac
  mkdir -p "$out/corpus-$target"
  # shellcheck disable=SC2086
  clang++ $flags "$here/${target}_fuzz.cpp" "$here/fuzz_support.cpp" $io $extra -lz -o "$out/${target}_fuzz"
  echo "== $target"
  # shellcheck disable=SC2086
  QUORL_FUZZ_SEEDS="$out/corpus-$target" "$out/${target}_fuzz" -runs="$runs" -max_len=4096 \
    -seed=1 -print_final_stats=1 $quiet "$out/corpus-$target"
done
