#!/bin/bash
# Every program answers --help and --version on standard output with exit 0,
# and a command line it cannot run with one line, a pointer to --help and
# exit 2; none of them needs a display for that or leaves a file behind.
# Each case runs in an empty folder with the settings stores elsewhere.
#   usage_error_test.sh VERSION NAME=PATH...
set -u
version=$1
shift
declare -A program
for pair in "$@"; do program[${pair%%=*}]=${pair#*=}; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/home"
failures=0

# expect NAME STATUS FIRST_LINE ARGS...: FIRST_LINE is the first line of
# standard output for status 0, else of standard error.
expect() {
  local name=$1 status=$2 first=$3
  shift 3
  local got=0
  (cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" \
    XDG_CONFIG_HOME="$work/home/config" KOVO_MACHINE_DIR="$work/home/machine" \
    "${program[$name]}" "$@" >"$work/out" 2>"$work/err" </dev/null) || got=$?
  local stream=$work/out
  [ "$status" -ne 0 ] && stream=$work/err
  local line
  line=$(head -n 1 "$stream")
  local problem=''
  [ "$got" -eq "$status" ] || problem="exit $got"
  [ "$line" = "$first" ] || problem="$problem; first line '$line'"
  if [ "$status" -eq 0 ]; then
    [ -s "$work/err" ] && problem="$problem; said on standard error: $(head -n 1 "$work/err")"
  else
    [ -s "$work/out" ] && problem="$problem; printed on standard output"
    [ "$(sed -n 2p "$work/err")" = "Try '$name --help' for more information." ] ||
      problem="$problem; no pointer to --help"
    [ "$(wc -l <"$work/err")" -eq 2 ] || problem="$problem; more than two lines"
  fi
  [ -z "$(ls -A "$work/run")" ] && [ -z "$(ls -A "$work/home")" ] ||
    problem="$problem; left $(ls -A "$work/run" "$work/home" | tr '\n' ' ')"
  if [ -n "$problem" ]; then
    echo "FAIL: $name $*:${problem#;}"
    failures=$((failures + 1))
  fi
  rm -rf "$work/run" "$work/home"
  mkdir "$work/run" "$work/home"
}

for name in "${!program[@]}"; do
  expect "$name" 0 "$name (clipmill) $version" --version
done
expect clipmill 0 "usage: clipmill [--] [INPUT [OUTPUT]]" --help
expect kovoreg 0 "usage: kovoreg query KEY [/v NAME | /ve]" --help
expect kovoreg 0 "usage: kovoreg query KEY [/v NAME | /ve]" query --help
expect kovoreg 2 "kovoreg: no command given"
expect kovoreg 2 "kovoreg: unknown command 'bogus'" bogus
expect kovoreg 2 "kovoreg: export needs KEY and FILE" export 'HKCU\Software'
expect tmpsweep 0 "usage: tmpsweep" --help
expect tmpsweep 0 "usage: tmpsweep" ignored --help
expect kovocom-probe 0 "usage: kovocom-probe [--] BOARDNAME" --help
expect kovocom-probe 2 "kovocom-probe: BOARDNAME missing"
expect kovocom-probe 2 "kovocom-probe: unknown option '--bogus'" --bogus
expect kovocom-probe 2 "kovocom-probe: unexpected argument 'B'" --register A B
expect veskdd-demo 0 "usage: veskdd-demo [--codec] [--] OUT.png" --help
expect veskdd-demo 2 "veskdd-demo: OUT.png missing" --codec
expect veskdd-demo 2 "veskdd-demo: unknown option '--bogus'" --bogus out.png
expect veskdd-demo 2 "veskdd-demo: unexpected argument 'b.png'" a.png b.png
expect clipmill-thumbnailer 0 "usage: clipmill-thumbnailer [-s SIZE] INPUT OUTPUT" --help
expect clipmill-thumbnailer 2 "clipmill-thumbnailer: unknown option '--bogus'" --bogus a.avi b.png

[ "$failures" -eq 0 ]
