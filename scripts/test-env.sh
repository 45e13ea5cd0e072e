# Sourced by the scripts: a private X display, temporary folders and fonts for
# the GNUstep and Wine runs. Defines qv_env_start and qv_env_stop.
qv_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

qv_env_start() {
  local scratch="$qv_root/build/scratch"
  mkdir -p "$scratch/tmp" "$scratch/home"
  export TMP="$scratch/tmp" TEMP="$scratch/tmp" TMPDIR="$scratch/tmp"
  export QV_WINE_HOME="$scratch/home"
  # Caches and settings of the tools the scripts start (Mesa, Wine's menus)
  # stay out of the user's home; ctest points GNUstep's there as well.
  export XDG_CACHE_HOME="$scratch/home/.cache" XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_DATA_HOME="$scratch/home/.local/share"
  export QV_WINE_PREFIX="$qv_root/build/wineprefix"
  export POCL_CACHE_DIR="$qv_root/build/pocl-cache"
  mkdir -p "$POCL_CACHE_DIR"

  # Tahoma for the toolkit's text, through a private fontconfig file.
  local fonts="$scratch/fonts.conf"
  cat > "$fonts" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>/usr/share/wine/fonts</dir>
  <cachedir>$scratch/fontcache</cachedir>
</fontconfig>
CONF
  export FONTCONFIG_FILE="$fonts"

  if [ -z "${QV_KEEP_DISPLAY:-}" ]; then
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    # -noreset: a server that resets when its last client leaves drops a
    # client connecting at that moment, as when one test's application has
    # just quit and the next one starts.
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    qv_xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
}

qv_env_stop() {
  if [ -n "${QV_WINE_PREFIX:-}" ] && [ -d "$QV_WINE_PREFIX" ]; then
    WINEPREFIX="$QV_WINE_PREFIX" wineserver -k >/dev/null 2>&1 || true
  fi
  [ -n "${qv_xvfb_pid:-}" ] && kill "$qv_xvfb_pid" >/dev/null 2>&1 || true
  # GNUstep's helper daemons that our programs started: those running with
  # our private TMP, by process id; another program's daemons stay.
  local pid
  for pid in $(pgrep -u "$(id -u)" -x 'gdnc|gpbs' 2>/dev/null); do
    if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "TMP=${TMP:-}"; then
      kill "$pid" >/dev/null 2>&1 || true
    fi
  done
}
