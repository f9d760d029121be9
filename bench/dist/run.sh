#!/usr/bin/env bash
# The release package's size against a plain ZIP of the same files: every file that setup installs
# (the programs, the core DLL, the plug-ins and the language files, as built in bin/, and the
# uninstaller that setup writes is left out of both sides), deflated at the highest level by Python's
# zipfile. The package must stay within 1.1x of that ZIP.
#   bench/dist/run.sh [build folder]     (default: build; make dist first)
. "$(dirname "$0")/../lib.sh"
name=$(sed -n 's/^TESSARO_PACKAGE_NAME:INTERNAL=//p' "$out/x86_64/CMakeCache.txt" 2>/dev/null || true)
package=$out/dist/$name.exe
[ -n "$name" ] && [ -f "$package" ] || { echo "no release package in $out/dist: run make dist first" >&2; exit 1; }

python3 - "$out/x86_64/bin" "$package" "$out/x86_64/installer/tessaro_installer.exe" <<'PY'
import glob, io, os, sys, zipfile

bin_dir, package, setup = sys.argv[1:4]
files = ["Negora.exe", "roamkit.exe", "tes_Core.dll"]
files += ["Plugins/fxmod%02d.dll" % n for n in (1, 2, 4, 5, 8)]
files += sorted(os.path.relpath(p, bin_dir) for p in glob.glob(os.path.join(bin_dir, "Language", "*.lang")))
raw = sum(os.path.getsize(os.path.join(bin_dir, f)) for f in files)
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for f in files:
        z.write(os.path.join(bin_dir, f), f)
zip_size = len(buf.getvalue())
size = os.path.getsize(package)
print("files installed:          %10d bytes (%d files)" % (raw, len(files)))
print("plain ZIP (deflate -9):   %10d bytes" % zip_size)
print("Setup.exe alone:          %10d bytes" % os.path.getsize(setup))
print("package %s: %10d bytes" % (os.path.basename(package), size))
print("package / ZIP:            %10.3f (limit 1.1)" % (size / zip_size))
sys.exit(0 if size <= 1.1 * zip_size else 1)
PY
