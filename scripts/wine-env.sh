# Sourced by the scripts that run Windows programs: the Wine commands and quiet settings.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# No Mono or Gecko: their install prompts would hang a headless run, and nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
. "$(dirname "${BASH_SOURCE[0]}")/with-display.sh"

# wine_use_prefix BUILD: the private prefix of a build folder, made from the template when missing.
wine_use_prefix() {
  export WINEPREFIX=$1/x86_64/wine
  bash "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh" "$WINEPREFIX"
}

# wine_server_start: one persistent wineserver for the prefix, with Wine's services up. Without it
# every program waits about 3 s at exit for the services to let go of its output. Every part matters:
# an old server must go first (-p does nothing while one lingers), the first program must run before
# CTest waits on any output, and the redirections keep the server from holding the calling shell.
wine_server_start() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -p >/dev/null 2>&1 </dev/null
  "$WINE" cmd /c exit >/dev/null 2>&1 </dev/null
}

# wine_session_end: stops the server and the private display, if any.
wine_session_end() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  stop_display
}
