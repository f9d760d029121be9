#!/usr/bin/env bash
# Makes the private Wine prefix of a build folder:  scripts/wine-prefix.sh <prefix folder>
# A template prefix is made once per machine (about 20 s) in the dependency cache and copied.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/wine-env.sh"
target=$1
[ -f "$target/system.reg" ] && exit 0

cache_root=${TESSARO_DEPS_CACHE:-$HOME/.cache/tessaro-deps}
hash=$(cat "$top/scripts/wine-prefix.sh" | sha256sum | cut -c1-12)
template=$cache_root/wineprefix-$hash

if [ ! -f "$template/complete" ]; then
  echo "[wine] creating the template prefix" >&2
  rm -rf "$template"
  mkdir -p "$(dirname "$template")"
  (
    export WINEPREFIX=$template
    unset DISPLAY
    "$WINE" wineboot -i >/dev/null 2>&1 || true
    # Without a window manager every GUI process would wait 2 s at exit while Wine manages windows.
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    # Windows' usual faces: Wine's own (Tahoma, Marlett, MS Shell Dlg) and Liberation for Arial & co.
    "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
    "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Times New Roman' /d 'Liberation Serif' /f >/dev/null 2>&1
    "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /d 'Liberation Mono' /f >/dev/null 2>&1
    "$WINESERVER" -w
  )
  cp /usr/share/wine/fonts/*.ttf "$template/drive_c/windows/Fonts/" 2>/dev/null || true
  cp /usr/share/fonts/truetype/liberation/*.ttf "$template/drive_c/windows/Fonts/" 2>/dev/null || true
  [ -f "$template/system.reg" ] || { echo "[wine] wineboot did not make a prefix" >&2; exit 1; }
  touch "$template/complete"
fi
rm -rf "$target"
mkdir -p "$(dirname "$target")"
cp -a "$template" "$target"
rm -f "$target/complete"
