#!/usr/bin/env bash
# Times a portable build of a fake 200 MB suite with the real roamkit.exe under Wine against `cp -r`
# of the same trees, in the same run and on the same file system.
#   bench/roamkit/run.sh [build folder]     (default: build; the x86_64 build must exist)
# The suite: the fourteen program-list names (programs of the tests, a 40 MB DLL, a 30 MB help file),
# Plugins and Language with about 2,400 small files in nested folders, and a content folder with
# about 1,200 small files and two large ones. Each side runs three times; the best of each counts.
# Wine's own xcopy of the same trees is timed as well: it shows what any Windows program pays under
# Wine per file, the floor below which no copy made through the Windows API can go here.
. "$(dirname "$0")/../lib.sh"
# The content folder lies inside the build's prefix: make it ready now.
wine_use_prefix "$out"

bin=$out/x86_64/bin
tests=$out/x86_64/tests/roamkit
drive=$out/x86_64/bench/roamkit/roamkit_drive.exe
bench_require "$bin/roamkit.exe" "$drive" "$tests/fake_admin.exe"

work=/tmp/roamkit_bench
suite=$work/suite
content=$WINEPREFIX/drive_c/users/Public/Documents/Tessaro
rm -rf "$work" "$content"
mkdir -p "$suite" "$content"

# Small files of 1 to 64 KiB in nested folders: <root>/<count> files spread over 8 x 6 folders.
small_tree() {  # root count seed
  python3 - "$@" <<'PY'
import os, random, sys
root, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(seed)
for i in range(count):
    d = os.path.join(root, "group%d" % (i % 8), "set%d" % (i // 8 % 6))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "item%05d.bin" % i), "wb") as f:
        f.write(rnd.randbytes(rnd.randint(1024, 65536)))
PY
}
for name in Easel.exe Batcher.exe Negora.exe Update.exe Gallery.exe Setup.exe tool_Other.exe \
            tool_Language.exe tool_Plugins.exe; do
  cp "$tests/fake_admin.exe" "$suite/$name"
done
head -c 40M /dev/urandom > "$suite/tes_Core.dll"
head -c 2M /dev/urandom > "$suite/tes_Netw.dll"
head -c 30M /dev/urandom > "$suite/Help.chm"
head -c 200K /dev/urandom > "$suite/license.rtf"
head -c 100K /dev/urandom > "$suite/release_notes.rtf"
small_tree "$suite/Plugins" 2000 1
small_tree "$suite/Language" 400 2
small_tree "$content/Brushes" 600 3
small_tree "$content/Images/Samples" 300 4
small_tree "$content/Textures" 300 5
head -c 25M /dev/urandom > "$content/Textures/large.tex"
head -c 15M /dev/urandom > "$content/Images/Samples/panorama.jpg"
head -c 4K /dev/urandom > "$content/extras.ico"
cp "$bin/roamkit.exe" "$suite/roamkit.exe"
files=$(find "$suite" "$content" -type f | wc -l)
bytes=$(du -sbc "$suite" "$content" | tail -n 1 | cut -f1)
echo "suite: $files files, $((bytes / 1048576)) MB"

bench_wine display

cat $(find "$suite" "$content" -type f) > /dev/null  # the same warm cache for both sides
best_cp=; best_rk=; best_xc=
for round in 1 2 3; do
  rm -rf "$work/cp"; mkdir -p "$work/cp"; sync
  t0=$(date +%s.%N)
  cp -r "$suite" "$work/cp/suite"
  cp -r "$content" "$work/cp/content"
  t1=$(date +%s.%N)
  cp_s=$(echo "$t1 - $t0" | bc -l)

  rm -rf "$work/xc"; mkdir -p "$work/xc"; sync
  t0=$(date +%s.%N)
  "$WINE" xcopy /E /I /Q /Y /H /K "$(winpath "$suite")" "$(winpath "$work/xc/suite")" >/dev/null
  "$WINE" xcopy /E /I /Q /Y /H /K "C:\\users\\Public\\Documents\\Tessaro" "$(winpath "$work/xc/content")" >/dev/null
  t1=$(date +%s.%N)
  xc_s=$(echo "$t1 - $t0" | bc -l)

  rm -rf "$work/dest"; sync
  line=$("$WINE" "$drive" "$(winpath "$suite")\\roamkit.exe" "$(winpath "$work/dest")" 1 | tr -d '\r')
  rk_s=$(echo "$line" | sed -E 's/.*build_seconds=([0-9.]+).*/\1/')
  echo "round $round: cp -r ${cp_s}s  xcopy under Wine ${xc_s}s  roamkit ${line}"
  if [ -z "$best_xc" ] || [ "$(echo "$xc_s < $best_xc" | bc -l)" = 1 ]; then best_xc=$xc_s; fi
  if [ -z "$best_cp" ] || [ "$(echo "$cp_s < $best_cp" | bc -l)" = 1 ]; then best_cp=$cp_s; fi
  if [ -z "$best_rk" ] || [ "$(echo "$rk_s < $best_rk" | bc -l)" = 1 ]; then best_rk=$rk_s; fi
done
echo "copied: roamkit $(find "$work/dest" -type f | wc -l) files, xcopy $(find "$work/xc" -type f | wc -l) files"
printf 'best: xcopy under Wine %.3f s, ratio to cp -r %.2f; roamkit to xcopy %.2f\n' "$best_xc" \
  "$(echo "$best_xc / $best_cp" | bc -l)" "$(echo "$best_rk / $best_xc" | bc -l)"
printf 'best: cp -r %.3f s, roamkit %.3f s, ratio %.2f (goal: within 1.5)\n' "$best_cp" "$best_rk" \
  "$(echo "$best_rk / $best_cp" | bc -l)"
rm -rf "$work" "$content"
