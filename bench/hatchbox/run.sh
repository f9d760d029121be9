#!/usr/bin/env bash
# Times hatchbox's extraction of a 30 MB payload of mixed files under Wine against `unzip -o -q` of
# the same archive natively, in the same run and on the same file system, and reports the peak memory.
#   bench/hatchbox/run.sh [build folder]     (default: build; the x86_64 build must exist)
# The payload, written here with the packer's own ZIP writer, every entry deflated: one 14 MB program-
# like file (the largest entry), a dozen incompressible pictures, plug-in-like binaries, a few hundred
# help pages and small shared files in nested folders, and the demo installer as Setup.exe. The sides
# take turns on a warm cache, five rounds each; the best of each counts. hatchbox_bench extracts with
# the program's own code in a fresh process per round (sfx_ExtractPayload on the payload resource of
# a copy of hatchbox.exe), and then runs that copy end to end once, sampling its peak working set.
. "$(dirname "$0")/../lib.sh"

bench=$out/x86_64/bench/hatchbox/hatchbox_bench.exe
setup=$out/x86_64/hatchbox/demo/Setup.exe
bench_require "$bench" "$setup" "$out/x86_64/bin/hatchbox.exe"
command -v unzip >/dev/null || { echo "unzip is not installed" >&2; exit 1; }

bench_work hatchbox_bench

python3 - "$top/tools/packer" "$setup" "$work" <<'PY'
import os, random, sys
sys.path.insert(0, sys.argv[1])
import packer
from packer import Entry, DEFLATED

setup_path, work = sys.argv[2], sys.argv[3]
rnd = random.Random(4901)
pool = [rnd.randbytes(32) for _ in range(512)]

def programlike(size):
    """Code-like bytes: recurring 32-byte pieces among random ones (deflates to about 60 %)."""
    out = bytearray()
    while len(out) < size:
        out += pool[rnd.randrange(512)] if rnd.random() < 0.55 else rnd.randbytes(32)
    return bytes(out[:size])

words = [rnd.randbytes(rnd.randint(3, 9)).hex()[:rnd.randint(3, 12)] for _ in range(2000)]
def page(size):
    out = []
    n = 0
    while n < size:
        line = " ".join(rnd.choice(words) for _ in range(12)) + "\r\n"
        out.append(line)
        n += len(line)
    return "".join(out).encode()[:size]

entries = []
with open(setup_path, "rb") as fh:
    entries.append(Entry("Setup.exe", fh.read(), method=DEFLATED))
entries.append(Entry("Tessaro.bin", programlike(14 << 20), method=DEFLATED))
entries.append(Entry("Media/"))
for i in range(12):
    entries.append(Entry("Media/picture%02d.jpg" % i, rnd.randbytes(rnd.randint(600 << 10, 1100 << 10)),
                         method=DEFLATED))
entries.append(Entry("Plugins/"))
for i in range(30):
    entries.append(Entry("Plugins/filter%02d.8bf" % i, programlike(rnd.randint(100 << 10, 400 << 10)),
                         method=DEFLATED))
for i in range(250):
    entries.append(Entry("Help/section%d/page%03d.htm" % (i % 10, i), page(rnd.randint(2 << 10, 30 << 10)),
                         method=DEFLATED))
for i in range(150):
    entries.append(Entry("Shared/Brushes/set%d/brush%03d.abr" % (i % 6, i), programlike(rnd.randint(1 << 10, 64 << 10)),
                         method=DEFLATED))

data = packer.payload(packer.write_zip(entries))
with open(os.path.join(work, "payload.bin"), "wb") as fh:
    fh.write(data)
with open(os.path.join(work, "payload.zip"), "wb") as fh:
    fh.write(data[packer.HEADER_SIZE:])
files = [e for e in entries if e.data is not None]
largest = max(len(e.data) for e in files)
total = sum(len(e.data) for e in files)
with open(os.path.join(work, "facts"), "w") as fh:
    fh.write("%d %d %d %d\n" % (len(files), total, largest, len(data)))
PY
read -r files bytes largest payload_bytes < "$work/facts"
mb() { echo "scale=1; $1 / 1048576" | bc -l; }
echo "payload: $(mb "$payload_bytes") MB archive, $files files, $(mb "$bytes") MB extracted, largest entry $(mb "$largest") MB"

bench_wine display

"$WINE" "$bench" prepare "$(winpath "$work/payload.bin")" "$(winpath "$work/hb")"
field() { echo "$2" | sed -E "s/.* $1=([0-9.]+).*/\1/"; }
faster() { [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; }

# The machine is shared and noisy: the two sides take turns, five rounds each, and the best counts.
cat "$work/payload.zip" "$work/hb/hatchbox.exe" > /dev/null  # the same warm cache for both sides
best_uz=; best_hb=; ws_before=; ws_peak=
for round in 1 2 3 4 5; do
  rm -rf "$work/unzip"; sync
  t0=$(date +%s.%N)
  unzip -o -q "$work/payload.zip" -d "$work/unzip"
  t1=$(date +%s.%N)
  uz=$(echo "$t1 - $t0" | bc -l)
  [ "$(find "$work/unzip" -type f | wc -l)" = "$files" ] || { echo "unzip wrote the wrong number of files" >&2; exit 1; }
  rm -rf "$work/unzip"; sync
  line=$("$WINE" "$bench" extract "$(winpath "$work/hb")" 1 | tr -d '\r')
  hb=$(field seconds "$line")
  [ "$(field files "$line")" = "$files" ] && [ "$(field bytes "$line")" = "$bytes" ] ||
    { echo "hatchbox wrote something else: $line" >&2; exit 1; }
  printf 'round %d: unzip %.3f s, hatchbox %.3f s (working set %.1f MB before, peak %.1f MB)\n' "$round" "$uz" "$hb" \
    "$(field ws_before_mb "$line")" "$(field peak_ws_mb "$line")"
  if faster "$best_uz" "$uz"; then best_uz=$uz; fi
  if faster "$best_hb" "$hb"; then best_hb=$hb; fi
  if faster "$ws_peak" "$(field peak_ws_mb "$line")"; then
    ws_peak=$(field peak_ws_mb "$line"); ws_before=$(field ws_before_mb "$line")
  fi
done
line=$("$WINE" "$bench" run "$(winpath "$work/hb")" | tr -d '\r')
[ "$(field exit_ok "$line")" = 1 ] || { echo "the program run failed: $line" >&2; exit 1; }

bound=$(echo "($largest + $payload_bytes) / 1048576" | bc -l)
printf 'throughput: unzip %.1f MB/s (%.3f s), hatchbox %.1f MB/s (%.3f s), ratio %.2f (goal: at least 0.8)\n' \
  "$(echo "$bytes / 1048576 / $best_uz" | bc -l)" "$best_uz" "$(echo "$bytes / 1048576 / $best_hb" | bc -l)" \
  "$best_hb" "$(echo "$best_uz / $best_hb" | bc -l)"
printf 'memory: largest entry + archive %.1f MB; extraction process: working set %.1f MB before, peak %.1f MB (growth %.1f MB)\n' \
  "$bound" "$ws_before" "$ws_peak" "$(echo "$ws_peak - $ws_before" | bc -l)"
printf 'program run end to end (splash, extraction, installer, clean-up): %.3f s, peak working set %.1f MB\n' \
  "$(field seconds "$line")" "$(field peak_ws_mb "$line")"
