#!/usr/bin/env bash
# Runs a Windows program under Wine with the prefix and display the tests use.
# QV_WINE_PREFIX and DISPLAY come from scripts/wine-env.sh when set; the defaults
# let a lone run (cmake's emulator at build time) work as well.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${QV_WINE_PREFIX:-${WINEPREFIX:-$root/.deps/wineprefix}}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree=;mshtml=;winedbg.exe=d"
[ -n "${QV_WINE_HOME:-}" ] && export HOME="$QV_WINE_HOME"
if [ ! -f "$WINEPREFIX/qv-prefix-ready" ]; then
  "$root/scripts/wine-prefix.sh" "$WINEPREFIX" >/dev/null 2>&1
fi
exec wine "$@"
