#!/usr/bin/env bash
# On demand: how quiet the game is in a real window on an idle Quest stage.
# Runs ./quorl --warp 1 1 (640 x 480) under Xvfb with silent audio and reports,
# over a window of SECONDS, the main thread's wake-ups (voluntary context
# switches), its share of a core and the whole process's, and the frames shown.
#   tests/bench/idle_window.sh [BUILD_DIR] [SECONDS] [extra quorl options]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
seconds=${2:-10}
shift $(( $# > 2 ? 2 : $# ))
quorl=$(cd "$build" && pwd)/quorl
[[ -x $quorl ]] || { echo "no $quorl: build the quorl target first" >&2; exit 1; }
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$seconds" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/present_counter.so" "$here/present_counter.c" -ldl
mkdir -p "$work/run" && chmod 700 "$work/run"
export SDL_AUDIODRIVER=dummy XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
QUORL_PRESENT_COUNT=$work/presents LD_PRELOAD=$work/present_counter.so \
  "$quorl" --warp 1 1 --panel 640x480 --seed 1 "$@" 2>"$work/stderr" &
pid=$!
sleep 6  # loading and the stage's opening

sample() {
  local status=/proc/$pid/task/$pid/status
  [[ -r $status ]] || { echo "quorl ended early:" >&2; cat "$work/stderr" >&2; exit 1; }
  local wakes thread process frames
  wakes=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$status")
  thread=$(awk '{print $14 + $15}' "/proc/$pid/task/$pid/stat")
  process=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  frames=$(od -An -t u8 -N 8 "$work/presents" | tr -d ' ')
  echo "$(date +%s.%N) $wakes $thread $process $frames"
}
first=$(sample)
sleep "$seconds"
last=$(sample)
kill -TERM "$pid"
wait "$pid" || true

awk -v hz="$(getconf CLK_TCK)" -v a="$first" -v b="$last" 'BEGIN {
  split(a, x, " "); split(b, y, " ");
  t = y[1] - x[1]; wakes = y[2] - x[2]; frames = y[5] - x[5];
  printf "over %.1f s: %.1f frames a second\n", t, frames / t;
  printf "main thread: %.1f wake-ups a second, %.2f a frame, %.2f %% of a core\n",
         wakes / t, (frames > 0 ? wakes / frames : 0), (y[3] - x[3]) / hz / t * 100;
  printf "whole process: %.2f %% of a core\n", (y[4] - x[4]) / hz / t * 100;
}'
