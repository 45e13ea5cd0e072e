#!/usr/bin/env bash
# Builds every preset and runs all their tests: native, native with ASan+UBSan,
# the render thread under TSan, windows under Wine, and the chunk-file and DDS fuzzers.
# Exits non-zero on any failure.
set -euo pipefail
start=$(date +%s)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

"$root/scripts/install-deps.sh"
"$root/scripts/fetch-glew-source.sh"
source "$root/scripts/test-env.sh"
qv_env_start
trap qv_env_stop EXIT

status=0
step() { echo "== $(( $(date +%s) - start )) s: $*"; }

run_preset() {
  local preset=$1; shift
  step "$preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" -- "$@" >"build/$preset.build.log" 2>&1 || {
    tail -n 60 "build/$preset.build.log"; return 1; }
}

run_tests() {
  local preset=$1; shift
  step "$preset: tests"
  ctest --preset "$preset" -j "$jobs" --timeout 600 "$@"
}

run_preset native && run_tests native || status=1
run_preset native-asan && run_tests native-asan || status=1
run_preset native-tsan thread_tests && run_tests native-tsan -L thread || status=1

if run_preset windows; then
  step "windows: Wine prefix"
  [ -f "$QV_WINE_PREFIX/qv-prefix-ready" ] || scripts/wine-prefix.sh "$QV_WINE_PREFIX"
  # A running wineserver and a booted prefix keep ctest off the server's pipe.
  WINEPREFIX="$QV_WINE_PREFIX" wineserver -p </dev/null >/dev/null 2>&1 || true
  WINEPREFIX="$QV_WINE_PREFIX" WINEDEBUG=-all wine wineboot </dev/null >/dev/null 2>&1 || true
  # One program stays on Wine's desktop through the run: without one the
  # desktop closes a second after the last program ends (wineboot too), the
  # next program starts a new one, and a program starting as it closes races
  # its shutdown. The tests start once it says the desktop takes windows;
  # closing its input ends it.
  holder_fifo="$TMP/wine-desktop-holder"
  rm -f "$holder_fifo" && mkfifo "$holder_fifo"
  exec {holder_out}< <(exec cmake/wine-run.sh build/windows/tests/support/wine_desktop_holder.exe <"$holder_fifo")
  exec {holder_in}>"$holder_fifo"
  rm -f "$holder_fifo"
  desktop_ready=0
  while read -r -t 300 line <&"$holder_out"; do
    [ "$line" = "desktop ready" ] && { desktop_ready=1; break; }
  done
  if [ "$desktop_ready" = 1 ]; then
    # The tests' programs keep neither end: the holder's input ends with ours.
    run_tests windows -j 2 {holder_in}>&- {holder_out}<&- || status=1
  else
    echo "windows: Wine's desktop takes no window"
    status=1
  fi
  exec {holder_in}>&- {holder_out}<&-
else
  status=1
fi

if run_preset fuzz; then
  step "fuzz: chunk-file and DDS readers, 60 s each, side by side"
  ctest --test-dir build/fuzz -j 2 --output-on-failure || status=1
else
  status=1
fi

end=$(date +%s)
echo "== tests took $((end - start)) s; $( [ $status -eq 0 ] && echo passed || echo FAILED )"
exit $status
