#!/usr/bin/env bash
# Times Negora's shipped format plug-ins under Wine saving the developed sample photo (formats_bench.cpp)
# against each format library's own native tool on the same pixels, in the same run: cjpeg -quality 90,
# cwebp at the plug-in's default quality, ImageMagick's PNG (its default and at level 1) and TIFF with
# deflate. Prints each time and size and the ratios to the tool.
#   bench/formats/run.sh [build folder]     (default: build; the x86_64 build must exist)
. "$(dirname "$0")/../lib.sh"
bench=$out/x86_64/bench/formats/formats_bench.exe
bin=$out/x86_64/bin
bench_require "$bench" "$bin/tes_Core.dll" "$bin/Plugins/fxmod02.dll"
for tool in cjpeg cwebp /usr/bin/convert /usr/bin/python3; do
  command -v $tool >/dev/null || { echo "missing $tool: run scripts/install-packages.sh" >&2; exit 1; }
done
webp_quality=${WEBP_QUALITY:-$(grep -o "kDefaultQuality = [0-9]*" "$top"/negora/plugins/fxmod08/*.cpp | head -1 | grep -o "[0-9]*$" || echo 92)}
bench_work formats_bench
bench_wine
"$WINE" "$bench" "$(winpath "$work")" "$(winpath "$photo")" "$(winpath "$bin")" | tee "$work/negora.txt"

# The median of 5 runs of a command, in milliseconds.
median_ms() {
  /usr/bin/python3 - "$@" <<'PY'
import subprocess, sys, time
runs = []
for _ in range(3):
    start = time.perf_counter()
    subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runs.append((time.perf_counter() - start) * 1000)
print("%.1f" % sorted(runs)[1])
PY
}
ppm=$work/photo.ppm
declare -A tool_ms tool_file
tool_ms[jpg]=$(median_ms sh -c "cjpeg -quality 90 '$ppm' > '$work/tool.jpg'"); tool_file[jpg]=$work/tool.jpg
tool_ms[webp]=$(median_ms cwebp -quiet -q "$webp_quality" "$ppm" -o "$work/tool.webp"); tool_file[webp]=$work/tool.webp
tool_ms[png]=$(median_ms /usr/bin/convert "$ppm" "$work/tool.png"); tool_file[png]=$work/tool.png
tool_ms[png1]=$(median_ms /usr/bin/convert "$ppm" -define png:compression-level=1 "$work/tool1.png"); tool_file[png1]=$work/tool1.png
tool_ms[tif]=$(median_ms /usr/bin/convert "$ppm" -compress zip "$work/tool.tif"); tool_file[tif]=$work/tool.tif

echo
printf '%-5s %10s %12s %10s %12s %8s %8s\n' format "negora ms" "negora bytes" "tool ms" "tool bytes" "time x" "size x"
for f in jpg png tif webp; do
  line=$(grep "^negora $f " "$work/negora.txt")
  n_ms=$(echo "$line" | awk '{print $3}')
  n_bytes=$(echo "$line" | awk '{print $5}')
  for t in $f $([ $f = png ] && echo png1); do
    t_bytes=$(stat -c %s "${tool_file[$t]}")
    /usr/bin/python3 -c "import sys; n,nb,t,tb=map(float,sys.argv[2:]); print('%-5s %10.1f %12d %10.1f %12d %8.2f %8.3f' % (sys.argv[1], n, nb, t, tb, n/t, nb/tb))" \
      "$t" "$n_ms" "$n_bytes" "${tool_ms[$t]}" "$t_bytes"
  done
done
echo "(webp at quality $webp_quality; png1 = ImageMagick at zlib level 1; goals: time x <= 1.3 and size x <= 1.05;"
echo " png against ImageMagick's default: time x <= 0.5 and size x <= 1.15)"
