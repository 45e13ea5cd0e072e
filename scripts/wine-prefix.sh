#!/usr/bin/env bash
# Makes the Wine prefix the windows tests run in: 64-bit, a virtual desktop
# (otherwise every window hide waits), Tahoma registered for DirectWrite and
# Verdana mapped to DejaVu Sans.
set -euo pipefail
prefix="$1"
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winedbg.exe=d"
mkdir -p "$prefix"
wineboot -i </dev/null >/dev/null 2>&1 || true
wineserver -w || true
reg() { wine reg add "$@" /f </dev/null >/dev/null 2>&1; }
reg 'HKCU\Software\Wine\Explorer' /v Desktop /d Default
reg 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x800
reg 'HKCU\Software\Wine\Fonts\Replacements' /v Verdana /d 'DejaVu Sans'
# Wine lists its own Tahoma as "Tahoma (TrueType)" and removes that value again
# once a copy in the system's font folder stands for the font, so the copy is
# registered under a name of its own. Without Tahoma the text measures in a
# fallback face and every measured test goes wrong: the set-up fails instead.
tahoma=/usr/share/wine/fonts/tahoma.ttf
[ -f "$tahoma" ] || { echo "wine-prefix: $tahoma is missing" >&2; exit 1; }
cp "$tahoma" "$prefix/drive_c/windows/Fonts/tahoma.ttf"
fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
reg "$fonts" /v 'Tahoma Regular (TrueType)' /d tahoma.ttf /reg:64
wineserver -w || true
# A start of Wine, which refreshes its font list, keeps the registration.
wineboot </dev/null >/dev/null 2>&1 || true
wineserver -w || true
if ! wine reg query "$fonts" /v 'Tahoma Regular (TrueType)' /reg:64 </dev/null 2>/dev/null | grep -qi 'tahoma.ttf'; then
  echo "wine-prefix: Tahoma is not registered in $prefix" >&2
  exit 1
fi
wineserver -w || true
# Made whole: a prefix without this mark (older, or a set-up that failed) is made again.
touch "$prefix/qv-prefix-ready"
