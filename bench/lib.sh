# Sourced by every bench/<area>/run.sh, whose first argument is the build folder (default: build):
#   top     the checkout          out    the build folder        photo   the sample photo
# with the Wine commands of scripts/wine-env.sh and the helpers below. On exit it ends the Wine session
# that bench_wine started and removes the folder that bench_work made.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(cd "${1:-$top/build}" && pwd)
photo=/usr/share/doc/rawtran/IMG_5952.CR2
. "$top/scripts/wine-env.sh"

bench_session=
bench_folder=
bench_end() {
  if [ -n "$bench_session" ]; then wine_session_end; fi
  if [ -n "$bench_folder" ]; then rm -rf "$bench_folder"; fi
}
trap bench_end EXIT

# bench_require FILE ...: stops with a message when a file of the x86_64 build is missing.
bench_require() {
  local f
  for f in "$@"; do
    [ -f "$f" ] || { echo "missing $f: build x86_64 first" >&2; exit 1; }
  done
}

# bench_work NAME: a fresh folder /tmp/NAME.XXXX as $work, removed on exit.
bench_work() {
  work=$(mktemp -d "/tmp/$1.XXXX")
  bench_folder=$work
}

# bench_wine [display]: the build folder's private Wine prefix and one wineserver for the run (see
# wine_server_start); with "display", a private Xvfb display first, for benchmarks that open windows.
bench_wine() {
  wine_use_prefix "$out"
  bench_session=1
  if [ "${1:-}" = display ]; then start_display; fi
  wine_server_start
}

# winpath PATH: the Unix path as Wine names it (Z: is the Unix root).
winpath() { echo "Z:${1//\//\\}"; }
