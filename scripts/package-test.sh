#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and runs the
# unpacked programs there, with nothing of the build tree in reach: a
# conversion of a sample clip, kovoreg on a private store, the component
# server registered and probed, the overlay bridge drawn, tmpsweep. Checks
# the package's Depends, that no installed file names the build tree, the
# run paths, the manual pages and the desktop entry.
#
# With CLIPMILL_PACKAGE_INSTALL=1 (as root, on a machine without the package
# and without /var/lib/kovo) it also installs the package with dpkg, probes
# the registered server from /usr and purges the package again, checking
# that nothing is left.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

started=$SECONDS
build="$ROOT/build-package"
configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DCLIPMILL_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr
rm -f "$build"/clipmill_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/clipmill_*.deb)"

fail() {
  echo "package-test: $*" >&2
  exit 1
}

echo "-- $(basename "$deb"): $(du -k "$deb" | cut -f1) KiB"
dpkg-deb -f "$deb" Package Version Section Depends | sed 's/^/   /'
depends="$(dpkg-deb -f "$deb" Depends)"
for runtime in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 libstdc++6; do
  [[ "$depends" == *"$runtime"* ]] || fail "Depends lacks $runtime"
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
unpacked="$scratch/root"
dpkg-deb -x "$deb" "$unpacked"
bin="$unpacked/usr/bin"
moduledir="$(dirname "$(find "$unpacked" -name kovocom.so)")"

# Nothing names the build tree; every binary finds the suite's library
# through a run path relative to itself.
if grep -rl --binary-files=binary "$ROOT" "$unpacked"; then fail "files name the build tree"; fi
while IFS= read -r elf; do
  runpath="$(readelf -d "$elf" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
  # shellcheck disable=SC2016  # the literal $ORIGIN
  [[ "$runpath" == '$ORIGIN'* ]] || fail "$elf: run path '$runpath'"
done < <(find "$unpacked" -type f \( -path '*/bin/*' -o -name '*.so*' \))
readelf -d "$moduledir/libkovoplatform.so.1" | grep -q 'SONAME.*\[libkovoplatform.so.1\]' ||
  fail "libkovoplatform.so.1 has no SONAME"
for program in clipmill clipmill-cli kovoreg tmpsweep kovocom-probe veskdd-demo; do
  [ -x "$bin/$program" ] || fail "$program is not installed"
  if env -u LD_LIBRARY_PATH ldd "$bin/$program" | grep -q 'not found'; then
    fail "$program misses a library"
  fi
done

# The manual pages format without a warning; the desktop entry is valid.
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
  warnings="$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  MANWIDTH=80 man -l "$page" >/dev/null 2>&1 || fail "man -l $(basename "$page") failed"
done
desktop-file-validate "$unpacked/usr/share/applications/clipmill.desktop"
[ -f "$unpacked/usr/share/icons/hicolor/scalable/apps/clipmill.svg" ] || fail "no scalable icon"
[ -f "$unpacked/usr/share/clipmill/help/ClmlEng.hlp" ] || fail "no help files"

# The unpacked programs, run with a private store and nothing of the build
# tree on any search path.
work="$scratch/work"
mkdir -p "$work/windows"
run() {
  env -u LD_LIBRARY_PATH -u KOVO_MODULE_PATH XDG_CONFIG_HOME="$work/user" \
    KOVO_MACHINE_DIR="$work/machine" KOVO_WINDOWS_DIR="$work/windows" "$@"
}
version="$(dpkg-deb -f "$deb" Version)"
for program in clipmill clipmill-cli kovoreg kovocom-probe; do
  line="$(run "$bin/$program" --version)"
  [ "$line" = "$program (clipmill) ${version%-*}" ] || fail "$program --version: $line"
done

echo "-- a conversion of a sample clip"
"$build/fixture/make-sample-clip" "$work/sample.avi" >/dev/null
run "$bin/clipmill-cli" convert qx62-to-avi "$work/sample.avi" "$work/standard.avi"
word="$(run "$bin/clipmill-cli" classify "$work/standard.avi")"
(((word & 7) == 2)) || fail "the converted clip classifies as $word, not the standard flavour"
run "$bin/clipmill-cli" map "$work/standard.avi" "$work/standard.txt"
grep -q "idx1" "$work/standard.txt" || fail "the map has no index"

echo "-- kovoreg on a private store"
key='HKCU\Software\Kovo Computer Products\Montage'
run "$bin/kovoreg" add "$key" /v Language /d GER
run "$bin/kovoreg" export "$key" "$work/montage.reg"
run "$bin/kovoreg" delete "$key"
run "$bin/kovoreg" import "$work/montage.reg"
run "$bin/kovoreg" query "$key" /v Language | grep -q 'REG_SZ    GER' || fail "kovoreg lost a value"
[ -f "$work/user/kovo/registry.db" ] || fail "the user's store is not where XDG_CONFIG_HOME says"

echo "-- tmpsweep"
mkdir -p "$work/setup-tmp"
touch "$work/setup-tmp/a" "$work/setup-tmp/b"
run "$bin/kovoreg" add 'HKCU\Software\Kovo Computer Products\install' /v KovoTmpPath \
  /d "$work/setup-tmp"
[ -z "$(run "$bin/tmpsweep")" ] || fail "tmpsweep printed something"
[ ! -e "$work/setup-tmp" ] || fail "tmpsweep left its folder"

echo "-- the component server, registered from the unpacked tree"
run "$bin/kovocom-probe" --register
registered="$(run "$bin/kovoreg" query \
  'HKCR\CLSID\{5E2A9C41-7B3D-11CF-A512-00A0C93F6B27}\InprocServer32' /ve)"
[[ "$registered" == *"$moduledir/kovocom.so"* ]] || fail "registered: $registered"
status=0
run "$bin/kovocom-probe" QX62 >"$work/probe.txt" || status=$?
if [ "$status" -ne 2 ] || ! grep -q "no driver opened" "$work/probe.txt"; then
  fail "without a partner the probe says ($status): $(cat "$work/probe.txt")"
fi
printf '[Drivers]\r\nVIDC.MJPG=vesk2.drv\r\n' >"$work/windows/SYSTEM.INI"
run env KOVO_MODULE_PATH="$moduledir/demo" "$bin/kovocom-probe" "QX63 board" |
  grep -q "driver opened" || fail "the demo partner does not open the driver"

echo "-- the overlay bridge"
run "$bin/veskdd-demo" "$work/overlay.png" >/dev/null
[ -s "$work/overlay.png" ] || fail "veskdd-demo wrote no picture"

if [ "${CLIPMILL_PACKAGE_INSTALL:-0}" = 1 ]; then
  if [ "$(id -u)" -ne 0 ] || dpkg-query -W clipmill >/dev/null 2>&1 || [ -e /var/lib/kovo ]; then
    echo "-- dpkg -i skipped: needs root, no installed clipmill and no /var/lib/kovo"
  else
    echo "-- dpkg -i, a probe from /usr, dpkg --purge"
    dpkg -i "$deb" >/dev/null
    files="$(dpkg -L clipmill)"
    status=0
    env -u KOVO_MACHINE_DIR -u KOVO_MODULE_PATH kovocom-probe QX62 >"$work/probe.txt" || status=$?
    [ "$status" -eq 2 ] || fail "installed probe ($status): $(cat "$work/probe.txt")"
    clipmill-cli convert 0 "$work/sample.avi" "$work/installed.avi"
    dpkg --purge clipmill >/dev/null
    while IFS= read -r file; do
      case "$file" in
        */kovo | */kovo/* | */clipmill | */clipmill/*) [ ! -e "$file" ] || fail "$file is left" ;;
        *) [ -d "$file" ] || [ ! -e "$file" ] || fail "$file is left after purge" ;;
      esac
    done <<<"$files"
    [ ! -e /var/lib/kovo ] || fail "/var/lib/kovo is left after purge"
  fi
fi

echo "package-test: all checks passed in $((SECONDS - started)) s"
