# Sourced by the scripts that run Windows programs: the Wine commands and quiet settings.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# No Mono or Gecko: their install prompts would hang a headless run, and nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
