#!/usr/bin/env bash
# Builds the Debian package with CPack from a configured and built tree and
# checks it: its dependencies (the shared libraries' packages, ffmpeg only
# recommended), its contents, and lintian's verdict when lintian is there.
# usage: debian_package_test.sh BUILD_DIR SCRATCH
set -u
build=$1 scratch=$2
faults=0
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }
command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null ||
  { echo "needs dpkg-deb and dpkg-shlibdeps (package dpkg-dev)"; exit 77; }

rm -rf "$scratch"
mkdir -p "$scratch"
(cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; echo "FAULT: cpack -G DEB failed"; exit 1; }
deb=$(ls "$scratch"/bbstro_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$scratch/cpack.log"; echo "FAULT: no bbstro_*.deb made"; exit 1; }
echo "package: $deb"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2 libadplug libpng16 libc6 libstdc++6 libx11-6 libxrender1; do
  echo "$depends" | grep -q "$lib" || fault "Depends does not name $lib"
done
echo "$depends" | grep -q ffmpeg && fault "ffmpeg is a Depends; it is only needed for --video"
dpkg-deb -f "$deb" Recommends | grep -q ffmpeg || fault "ffmpeg is not recommended"
[ "$(dpkg-deb -f "$deb" Package)" = bbstro ] || fault "the package is not called bbstro"

dpkg-deb -c "$deb" | awk '{print $6}' >"$scratch/contents.txt"
for path in ./usr/bin/bbstro ./usr/bin/bbstro-capture ./usr/share/applications/bbstro.desktop \
            ./usr/share/icons/hicolor/48x48/apps/bbstro.png ./usr/share/icons/hicolor/256x256/apps/bbstro.png \
            ./usr/share/man/man6/bbstro.6.gz ./usr/share/man/man6/bbstro-capture.6.gz \
            ./usr/share/doc/bbstro/copyright ./usr/share/doc/bbstro/changelog.gz; do
  grep -qx "$path" "$scratch/contents.txt" || fault "the package lacks $path"
done

if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1
  cat "$scratch/lintian.txt"
  grep -q '^E: ' "$scratch/lintian.txt" && fault "lintian reports errors"
fi

[ "$faults" -eq 0 ] && echo "debian package: all checks passed"
[ "$faults" -eq 0 ]
