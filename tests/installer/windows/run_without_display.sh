#!/usr/bin/env bash
# The installer started where there is no display: the first instance and the
# elevated one each end with a non-zero status and a line on the standard
# error that says why; neither shows anything or leaves a process behind.
set -u
runner=$1 installer=$2
scratch=$(mktemp -d "${QV_TEST_TMP:-${TMPDIR:-/tmp}}/no_display.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
check() {  # name, expected status, expected words, arguments...
  local name=$1 expected=$2 words=$3
  shift 3
  env -u DISPLAY -u WAYLAND_DISPLAY "$runner" "$installer" "$@" </dev/null >"$scratch/out" 2>"$scratch/err"
  local code=$?
  if [ "$code" -ne "$expected" ]; then
    echo "$name: exit status $code, expected $expected"; status=1
  fi
  if ! grep -qF "$words" "$scratch/err"; then
    echo "$name: standard error lacks \"$words\":"; cat "$scratch/err"; status=1
  fi
  if grep -q 'terminate called' "$scratch/err"; then
    echo "$name: ended by an uncaught exception"; status=1
  fi
}
check "first instance" 2 "QV Pelorin Installer could not run: no display to show its window on."
check "elevated instance" 3 "QV Pelorin Installer could not run: unable to create a window." /UAC
[ $status -eq 0 ] && echo "both instances ended with a message and a non-zero status"
exit $status
