#!/usr/bin/env bash
# Runs a Windows test program under Wine with the screen at the given dots per
# inch (Wine reads HKCU\Control Panel\Desktop LogPixels when a program starts),
# and puts 96 back afterwards. The prefix is shared: run it alone.
set -u
runner=$1 dpi=$2
shift 2
set_dpi() {
  "$runner" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1
}
trap 'set_dpi 96' EXIT
set_dpi "$dpi"
QV_EXPECTED_DPI=$dpi "$runner" "$@"
