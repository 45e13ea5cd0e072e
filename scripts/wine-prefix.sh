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
tahoma=$(ls /usr/share/wine/fonts/tahoma.ttf 2>/dev/null || true)
if [ -n "$tahoma" ]; then
  cp "$tahoma" "$prefix/drive_c/windows/Fonts/tahoma.ttf"
  reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Tahoma (TrueType)' /d tahoma.ttf /reg:64
fi
wineserver -w || true
