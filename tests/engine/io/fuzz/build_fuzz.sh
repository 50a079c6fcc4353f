#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded number of inputs:
# build_fuzz.sh OUT_DIR [RUNS [TARGET...]]. Targets: pak_archive save_archive
# cutscene_script popup_script action_level quest_state pattern_section, and the loaders that go
# through the whole game: options quest_level text_file language font_metrics
# jpeg_image png_image ogg_sound music_module input_script registry (default: all).
# Exit status 0 when every run was clean.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
out=${1:?output folder}
runs=${2:-200000}
shift 2 2>/dev/null || shift $#
whole_game="options quest_level text_file language font_metrics jpeg_image png_image ogg_sound music_module
  input_script registry"
targets=${*:-pak_archive save_archive cutscene_script popup_script action_level quest_state pattern_section $whole_game}
cxx="clang++"
command -v ccache >/dev/null 2>&1 && cxx="ccache clang++"
flags="-std=c++20 -g -O1 -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -I$root"
io="$root/engine/io/*.cpp $root/host/common/files.cpp $root/host/common/text.cpp"

# The whole game and its host in objects of their own (the board state needs them all).
build_game() {
  [ -n "${game_objects:-}" ] && return 0
  mkdir -p "$out/obj"
  pkgs="sdl2 libxmp vorbisidec libpng zlib"
  sources=$(ls "$root"/engine/*/*.cpp "$root"/game/*/*.cpp "$root"/host/common/*.cpp "$root"/host/headless/*.cpp \
    "$root"/host/sdl/*.cpp | grep -v -e '/win_main.cpp$')
  # shellcheck disable=SC2086
  echo "$sources" | xargs -P 4 -I{} sh -c \
    'o="$1/obj/$(echo "$2" | sed "s|^$3/||; s|/|_|g").o"; $4 $5 $(pkg-config --cflags $6) -DQUORL_VERSION=\"fuzz\" -fsanitize=fuzzer-no-link -c "$2" -o "$o"' \
    _ "$out" {} "$root" "$cxx" "$flags" "$pkgs"
  game_objects="$out/obj/*.o"
  # shellcheck disable=SC2086
  game_libs="$(pkg-config --libs $pkgs) -ljpeg -lpthread"
}

for target in $targets; do
  max_len=4096
  quiet=""
  libs="-lz"
  case $target in
    pak_archive) parts="$here/fuzz_support.cpp $io" ;;
    save_archive)
      parts="$here/fuzz_support.cpp $io $root/game/app/save_archive.cpp"
      # The archive names every damaged file on stderr; the fuzzer's own report stays.
      quiet="-close_fd_mask=2" ;;
    cutscene_script|popup_script)
      parts="$here/fuzz_support.cpp $io $root/game/app/text_file.cpp $root/game/play/script_format.cpp"
      parts="$parts $root/game/play/popup_script.cpp $root/frontend/cutscene_script.cpp" ;;
    action_level)
      parts="$here/fuzz_support.cpp $io $root/game/play/action_level.cpp $root/game/play/board_file.cpp \
        $root/game/play/quest_level.cpp $root/game/app/text_file.cpp"
      # The reader names every refused file on stderr; the fuzzer's own report stays.
      quiet="-close_fd_mask=2" ;;
    pattern_section)
      parts="$here/fuzz_support.cpp $io $root/game/play/pattern_section.cpp $root/game/app/text_file.cpp"
      # The section reader names every line it refuses on stderr.
      quiet="-close_fd_mask=2" ;;
    quest_state)
      build_game
      parts="$game_objects" ; libs="$game_libs" ; max_len=16384 ; quiet="-close_fd_mask=2" ;;
    options|quest_level|text_file|language|font_metrics|jpeg_image|png_image|ogg_sound|music_module|input_script|registry)
      build_game
      # Test helpers (the in-memory archive, picture writers) come from tests/.
      parts="-I$root/tests $(pkg-config --cflags sdl2) $game_objects" ; libs="$game_libs" ; quiet="-close_fd_mask=2" ;;
    *) echo "unknown fuzz target $target" >&2; exit 2 ;;
  esac
  mkdir -p "$out/corpus-$target"
  # shellcheck disable=SC2086
  $cxx $flags -fsanitize=fuzzer "$here/${target}_fuzz.cpp" $parts $libs -o "$out/${target}_fuzz"
  if [ $target = ogg_sound ] && [ ! -f "$out/corpus-$target/mono.ogg" ]; then
    # Real Ogg files to start from, made by the tests' own encoder.
    # shellcheck disable=SC2046
    c++ -std=c++20 -O1 "$root/tests/engine/sound/ogg_fixture_maker.cpp" $(pkg-config --cflags --libs vorbisenc vorbis ogg) \
      -o "$out/ogg_fixture_maker" && "$out/ogg_fixture_maker" "$out/corpus-$target" || true
  fi
  echo "== $target"
  # shellcheck disable=SC2086
  LSAN_OPTIONS="suppressions=$here/lsan.supp" QUORL_FUZZ_SEEDS="$out/corpus-$target" SDL_AUDIODRIVER=dummy "$out/${target}_fuzz" -runs="$runs" -max_len="$max_len" \
    -seed=1 -print_final_stats=1 -artifact_prefix="$out/" $quiet "$out/corpus-$target"
done
