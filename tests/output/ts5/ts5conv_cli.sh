#!/bin/sh
# ts5conv from the command line: converts writer files to PNG and PPM, prints what a file holds,
# and refuses a damaged file and bad usage with their exit codes.
#   ts5conv_cli.sh TS5CONV SEED_FOLDER WORK_FOLDER
set -u
conv=$1 seeds=$2 work=$3
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work" && mkdir -p "$work" || fail "cannot make $work"

"$conv" --info "$seeds/planar.ts5" "$work/planar.png" > "$work/info.txt" || fail "planar to PNG"
grep -q "layer 0: 24x16 at (0,0), coding 0, 4 channel(s)" "$work/info.txt" || fail "info: $(cat "$work/info.txt")"
grep -q "metadata [1-9][0-9]* bytes" "$work/info.txt" || fail "info shows no metadata"
[ "$(head -c 8 "$work/planar.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "PNG signature"

"$conv" "$seeds/palette_thorough.ts5" "$work/palette.ppm" || fail "palette to PPM"
[ "$(head -c 2 "$work/palette.ppm")" = P6 ] || fail "PPM header"
[ "$(wc -c < "$work/palette.ppm")" -eq $((13 + 40 * 20 * 3)) ] || fail "PPM size"

"$conv" --meta "$work/meta.bin" "$seeds/grey.ts5" || fail "metadata out"
[ "$(head -c 4 "$work/meta.bin")" = META ] || fail "metadata block"

head -c 150 "$seeds/planar.ts5" > "$work/cut.ts5"
"$conv" "$work/cut.ts5" "$work/cut.png" 2> "$work/err.txt"
[ $? -eq 1 ] || fail "damaged file must give exit code 1"
grep -q "damaged TS5 file" "$work/err.txt" || fail "message: $(cat "$work/err.txt")"
[ ! -e "$work/cut.png" ] || fail "no output for a damaged file"

"$conv" "$seeds/planar.ts5" "$work/out.bmp" 2> /dev/null
[ $? -eq 2 ] || fail "unknown output kind must give exit code 2"
"$conv" 2> /dev/null
[ $? -eq 2 ] || fail "no arguments must give exit code 2"
echo "ts5conv command line: all good"
