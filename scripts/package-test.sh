#!/usr/bin/env bash
# Builds the two Debian packages (clipmill-tools and clipmill) with the
# distribution's hardening flags, checks each (Depends, lintian, no build-tree
# paths, run paths, hardening, manual pages, desktop entries, that the tools
# need no toolkit and no X, that the converter does not become the default
# application of AVI files), unpacks them into a scratch root and runs the
# unpacked programs there, with nothing of the build tree in reach: a
# conversion of a sample clip, kovoreg on a private store, the component
# server registered and probed, the overlay bridge drawn, tmpsweep.
#
# With CLIPMILL_PACKAGE_INSTALL=1 (as root, on a machine without the
# packages and without /var/lib/kovo) it also installs the tools package
# alone with dpkg, converts a clip and probes the registered server from
# /usr, installs the desktop package beside it, and purges both again,
# checking that nothing is left.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

started=$SECONDS
build="$ROOT/build-package"
# The flags of a Debian package build, all hardening included: fortified
# calls, stack protector, read-only relocations bound at start.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { (cd "$ROOT" && dpkg-buildflags --get "$1"); }
configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DCLIPMILL_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(flags LDFLAGS)"
rm -f "$build"/clipmill_*.deb "$build"/clipmill-tools_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
tools_deb="$(ls "$build"/clipmill-tools_*.deb)"
desktop_deb="$(ls "$build"/clipmill_*.deb)"

fail() {
  echo "package-test: $*" >&2
  exit 1
}

version="$(dpkg-deb -f "$desktop_deb" Version)"
for deb in "$tools_deb" "$desktop_deb"; do
  echo "-- $(basename "$deb"): $(du -k "$deb" | cut -f1) KiB"
  dpkg-deb -f "$deb" Package Version Section Depends | sed 's/^/   /'
done
# lintian, without an error or a warning (it exits with 1 on an error it
# finds, with 2 when it could not look).
status=0
findings="$(lintian --allow-root "$tools_deb" "$desktop_deb" 2>&1)" || status=$?
[ "$status" -le 1 ] || fail "lintian did not run ($status): $findings"
if grep -E '^[EW]: ' <<<"$findings"; then fail "lintian finds errors or warnings"; fi
tools_depends="$(dpkg-deb -f "$tools_deb" Depends)"
desktop_depends="$(dpkg-deb -f "$desktop_deb" Depends)"
[ "$(dpkg-deb -f "$tools_deb" Version)" = "$version" ] || fail "the packages' versions differ"
for runtime in libsqlite3-0 libstdc++6; do
  [[ "$tools_depends" == *"$runtime"* ]] || fail "clipmill-tools Depends lacks $runtime"
done
for runtime in "clipmill-tools (= $version)" libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo; do
  [[ "$desktop_depends" == *"$runtime"* ]] || fail "clipmill Depends lacks $runtime"
done
[[ "$(dpkg-deb -f "$tools_deb" Description)" == *"settings store; kovocom.so"* ]] ||
  fail "the description lost its own semicolon: $(dpkg-deb -f "$tools_deb" Description)"

# The tools pull in no toolkit and no X: neither their Depends nor anything
# those depend on in turn.
toolkit='qt6|libqt|libx11|libxcb|libxau|libxdmcp|libxext|libxrender|libxkb|libxi6|libxfixes|libgl1|libegl|libwayland|libdrm'
if grep -E "$toolkit" <<<"$tools_depends"; then fail "clipmill-tools Depends names a toolkit"; fi
read -ra depends_list <<<"$(sed 's/ ([^)]*)//g; s/[,|]/ /g' <<<"$tools_depends")"
closure="$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances "${depends_list[@]}" | sed -n 's/^\([^ <]\S*\)$/\1/p' | sort -u)"
[ -n "$closure" ] || fail "apt-cache found no packages for: $tools_depends"
if grep -E "^($toolkit)" <<<"$closure"; then fail "clipmill-tools would pull in a toolkit"; fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
tools_root="$scratch/tools"
desktop_root="$scratch/desktop"
unpacked="$scratch/root"
dpkg-deb -x "$tools_deb" "$tools_root"
dpkg-deb -x "$desktop_deb" "$desktop_root"
dpkg-deb -x "$tools_deb" "$unpacked"
dpkg-deb -x "$desktop_deb" "$unpacked"
bin="$unpacked/usr/bin"
moduledir="$(dirname "$(find "$unpacked" -name kovocom.so)")"

# Nothing names the build tree; every binary finds the suite's library
# through a run path relative to itself and is built hardened: relocations
# read-only and bound at start, programs position-independent.
if grep -rl --binary-files=binary "$ROOT" "$unpacked"; then fail "files name the build tree"; fi
while IFS= read -r elf; do
  dynamic="$(readelf -d "$elf")"
  runpath="$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dynamic")"
  # shellcheck disable=SC2016  # the literal $ORIGIN
  [[ "$runpath" == '$ORIGIN'* ]] || fail "$elf: run path '$runpath'"
  grep -qE 'BIND_NOW|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" || fail "$elf: not bound at start"
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "$elf: no read-only relocations"
  if [[ "$elf" == */bin/* ]]; then
    grep -qE '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic" || fail "$elf: not position-independent"
  fi
done < <(find "$unpacked" -type f \( -path '*/bin/*' -o -name '*.so*' \))
# hardening-check (devscripts), where it is installed, also looks for the
# fortified calls and the stack protector; control-flow protection is not
# among this release's build flags. A module whose every copy the compiler
# proved in bounds has no checked call to show, so for the modules the
# fortified calls are not asked for.
if command -v hardening-check >/dev/null; then
  hardening-check --quiet --nocfprotection "$bin"/* || fail "hardening-check"
  hardening-check --quiet --nocfprotection --nofortify "$moduledir"/*.so* ||
    fail "hardening-check"
fi
readelf -d "$moduledir/libkovoplatform.so.1" | grep -q 'SONAME.*\[libkovoplatform.so.1\]' ||
  fail "libkovoplatform.so.1 has no SONAME"
for program in clipmill clipmill-cli kovoreg tmpsweep kovocom-probe veskdd-demo; do
  [ -x "$bin/$program" ] || fail "$program is not installed"
  if env -u LD_LIBRARY_PATH ldd "$bin/$program" | grep -q 'not found'; then
    fail "$program misses a library"
  fi
done
# The tools alone: every binary loads without a library of a toolkit or X.
while IFS= read -r elf; do
  libraries="$(env -u LD_LIBRARY_PATH ldd "$elf")"
  if grep -q 'not found' <<<"$libraries"; then fail "clipmill-tools: $elf misses a library"; fi
  if grep -iE 'libQt|libX|libxcb|libGL|libEGL|wayland' <<<"$libraries"; then
    fail "clipmill-tools: $elf loads a toolkit library"
  fi
done < <(find "$tools_root" -type f \( -path '*/bin/*' -o -name '*.so*' \))

# Every program has its manual page in its own package, and each formats
# without a warning; the desktop entries are valid.
for root in "$tools_root" "$desktop_root"; do
  for program in "$root"/usr/bin/*; do
    [ -f "$root/usr/share/man/man1/$(basename "$program").1.gz" ] ||
      fail "$(basename "$program") has no manual page"
  done
done
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
  warnings="$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  MANWIDTH=80 man -l "$page" >/dev/null 2>&1 || fail "man -l $(basename "$page") failed"
done
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
[ -f "$unpacked/usr/share/icons/hicolor/scalable/apps/clipmill.svg" ] || fail "no scalable icon"
[ -f "$unpacked/usr/share/clipmill/help/ClmlEng.hlp" ] || fail "no help files"

echo "-- AVI files: offered under Open with, the default stays with a player"
# Where no default is configured, xdg-mime and the desktops take the first
# entry of the MIME cache, which lists the entries in the order of their
# names: players named before and after the converter.
# default_application DATADIR TYPE: what xdg-mime answers outside any desktop
# with nothing configured and DATADIR as the only data folder.
default_application() {
  env -i PATH="$PATH" HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" \
    XDG_CONFIG_HOME="$scratch/home/config" XDG_CONFIG_DIRS="$scratch/none" \
    XDG_DATA_DIRS="$1" xdg-mime query default "$2"
}
for player in aplayer mpv org.gnome.Totem vlc xine; do
  data="$scratch/xdg-$player"
  mkdir -p "$data/applications"
  cp "$unpacked"/usr/share/applications/*.desktop "$data/applications/"
  printf '[Desktop Entry]\nType=Application\nName=Player\nExec=player %%U\nMimeType=%s\n' \
    'video/x-msvideo;video/mp4;' >"$data/applications/$player.desktop"
  update-desktop-database "$data/applications"
  default="$(default_application "$data" video/x-msvideo)"
  [ "$default" = "$player.desktop" ] || fail "beside $player the default of AVI files is $default"
done
offered="$(sed -n 's/^video\/x-msvideo=//p' "$data/applications/mimeinfo.cache")"
[[ "$offered" == *clipmill* ]] || fail "the converter is not offered for AVI files: $offered"

# The unpacked programs, run with a private store and nothing of the build
# tree on any search path.
work="$scratch/work"
mkdir -p "$work/windows"
run() {
  env -u LD_LIBRARY_PATH -u KOVO_MODULE_PATH XDG_CONFIG_HOME="$work/user" \
    KOVO_MACHINE_DIR="$work/machine" KOVO_WINDOWS_DIR="$work/windows" "$@"
}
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
if [ "$status" -ne 3 ] || ! grep -q "no driver opened" "$work/probe.txt"; then
  fail "without a partner the probe says ($status): $(cat "$work/probe.txt")"
fi
printf '[Drivers]\r\nVIDC.MJPG=vesk2.drv\r\n' >"$work/windows/SYSTEM.INI"
run env KOVO_MODULE_PATH="$moduledir/demo" "$bin/kovocom-probe" "QX63 board" |
  grep -q "driver opened" || fail "the demo partner does not open the driver"

echo "-- the overlay bridge"
run "$bin/veskdd-demo" "$work/overlay.png" >/dev/null
[ -s "$work/overlay.png" ] || fail "veskdd-demo wrote no picture"

# purge PACKAGE FILES: purges the package and checks that none of the files
# it listed is left (its folders only where others share them).
purge() {
  dpkg --purge "$1" >/dev/null
  while IFS= read -r file; do
    case "$file" in
      */kovo | */kovo/* | */clipmill | */clipmill/* | */doc/clipmill*)
        [ ! -e "$file" ] || fail "$file is left" ;;
      *) [ -d "$file" ] || [ ! -e "$file" ] || fail "$file is left after purge" ;;
    esac
  done <<<"$2"
}

if [ "${CLIPMILL_PACKAGE_INSTALL:-0}" = 1 ]; then
  if [ "$(id -u)" -ne 0 ] || dpkg-query -W clipmill clipmill-tools >/dev/null 2>&1 ||
    [ -e /var/lib/kovo ]; then
    echo "-- dpkg -i skipped: needs root, no installed clipmill and no /var/lib/kovo"
  else
    echo "-- dpkg -i clipmill-tools alone: a conversion and a probe from /usr"
    # What apt would install for it here (on a machine that has Qt already,
    # the Depends closure above is the check that counts).
    simulated="$(apt-get install --simulate "$tools_deb" 2>&1)"
    grep -q '^Inst clipmill-tools ' <<<"$simulated" || fail "apt-get cannot install: $simulated"
    if grep -E "^Inst ($toolkit)" <<<"$simulated"; then fail "clipmill-tools pulls a toolkit"; fi
    dpkg -i "$tools_deb" >/dev/null
    tools_files="$(dpkg -L clipmill-tools)"
    [ ! -e /usr/bin/clipmill ] || fail "the tools package installed the desktop program"
    clipmill-cli convert 0 "$work/sample.avi" "$work/installed.avi"
    status=0
    env -u KOVO_MACHINE_DIR -u KOVO_MODULE_PATH kovocom-probe QX62 >"$work/probe.txt" || status=$?
    [ "$status" -eq 3 ] || fail "installed probe ($status): $(cat "$work/probe.txt")"

    echo "-- dpkg -i clipmill beside it, dpkg --purge both"
    dpkg -i "$desktop_deb" >/dev/null
    desktop_files="$(dpkg -L clipmill)"
    line="$(clipmill --version)"
    [ "$line" = "clipmill (clipmill) ${version%-*}" ] || fail "installed clipmill --version: $line"
    veskdd-demo "$work/installed-overlay.png" >/dev/null
    purge clipmill "$desktop_files"
    purge clipmill-tools "$tools_files"
    [ ! -e /var/lib/kovo ] || fail "/var/lib/kovo is left after purge"
  fi
fi

echo "package-test: all checks passed in $((SECONDS - started)) s"
