#!/usr/bin/env bash
# Fetches GLEW's source from Debian (no mingw package exists) into .deps/glew,
# through a private source list so the system's apt configuration stays untouched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/.deps/glew"
[ -f "$dest/src/glew.c" ] && exit 0

work="$root/.deps/apt-src"
rm -rf "$work" && mkdir -p "$work/lists/partial"
mkdir -p "$work/src.d" "$work/cache/archives/partial"
# A deb-src twin of the machine's own apt lines, in whichever form it keeps them.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$work/src.d/debian.sources"
else
  sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > "$work/src.d/debian.list"
fi
opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/src.d"
      -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root")
apt-get "${opts[@]}" update -qq >/dev/null
(cd "$work" && apt-get "${opts[@]}" source -qq --download-only glew >/dev/null 2>&1)
dsc=$(ls "$work"/glew_*.dsc | head -1)
rm -rf "$dest"
dpkg-source --no-check -x "$dsc" "$dest" >/dev/null
rm -rf "$work"
[ -f "$dest/src/glew.c" ]
