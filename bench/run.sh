#!/usr/bin/env bash
# Benchmarks clipmill-cli against cp, ffprobe and ffmpeg on the same generated
# Motion-JPEG clips, side by side in one run, and reports time and peak memory.
#
#   bench/run.sh [FRAMES]       default 6000 frames of 720x480 (about 300 MB)
#
# Builds a Release build in build-release/ (as scripts/demo.sh does). Writes its clips
# to bench/work/ and prints a Markdown table.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
ensure_packages "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
configure_and_build "$ROOT/build-release" -DCMAKE_BUILD_TYPE=Release -DCLIPMILL_TESTS=OFF >/dev/null

frames="${1:-6000}"
work="$ROOT/bench/work"
mkdir -p "$work"
cli="$ROOT/build-release/cli/clipmill-cli"
make_clip="$ROOT/build-release/fixture/make-sample-clip"

clip() {  # clip NAME FRAMES [WIDTH HEIGHT]
  local path="$work/$1.avi"
  [ -f "$path" ] || "$make_clip" "$path" --frames "$2" --width "${3:-720}" --height "${4:-480}" \
    --distinct 8 --audio >/dev/null
  echo "$path"
}

# Peak resident memory in MiB of one run of a command.
peak_mib() {
  /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -n 1 | awk '{printf "%.1f", $1 / 1024}'
}

# Median seconds of each command over hyperfine's runs (the median, because other work on
# the machine makes single runs slow now and then). Extra hyperfine options come first;
# RUNS and WARMUP set the runs; PREPARE runs before each (by default sync, so that no run
# pays for writing out the outputs of the runs before it).
median_seconds() {
  local json="$work/hyperfine.json"
  hyperfine --warmup "${WARMUP:-1}" --runs "${RUNS:-5}" --prepare "${PREPARE:-sync}" \
    --export-json "$json" "$@" >/dev/null 2>&1
  python3 -c "import json,sys; r=json.load(open('$json'))['results']; print(' '.join('%.3f' % x['median'] for x in r))"
}

big="$(clip big "$frames")"
half="$(clip half $((frames / 2)))"
size_mb=$(( $(stat -c %s "$big") / 1000000 ))
echo "Clip: $frames frames of 720x480 with audio, ${size_mb} MB ($big)"
echo

read -r t_map t_ffprobe <<<"$(median_seconds \
  "$cli map '$big' '$work/map.txt'" \
  "ffprobe -v error -show_packets '$big' > /dev/null")"
read -r t_conv t_cp t_ffmpeg <<<"$(median_seconds \
  "$cli convert --yes 0 '$big' '$work/out.avi'" \
  "cp '$big' '$work/copy.avi'" \
  "ffmpeg -v error -y -i '$big' -c copy '$work/remux.avi'")"

m_map_half=$(peak_mib "$cli" map "$half" "$work/map-half.txt")
m_map=$(peak_mib "$cli" map "$big" "$work/map.txt")
m_conv_half=$(peak_mib "$cli" convert --yes 0 "$half" "$work/out-half.avi")
m_conv=$(peak_mib "$cli" convert --yes 0 "$big" "$work/out.avi")
m_ffprobe=$(peak_mib ffprobe -v error -show_packets "$big")
m_ffmpeg=$(peak_mib ffmpeg -v error -y -i "$big" -c copy "$work/remux.avi")
m_cp=$(peak_mib cp "$big" "$work/copy.avi")

# A clip of many small frames (11000 frames of 352x288, 12 kB each, about 210 MB), where the
# cost per frame shows.
small="$(clip small 11000 352 288)"
read -r t_small t_small_cp t_small_ffmpeg <<<"$(median_seconds \
  "$cli convert --yes 0 '$small' '$work/out-small.avi'" \
  "cp '$small' '$work/copy.avi'" \
  "ffmpeg -v error -y -i '$small' -c copy '$work/remux.avi'")"
m_small=$(peak_mib "$cli" convert --yes 0 "$small" "$work/out-small.avi")

# Damaged captures: the check reads the whole clip as a map does; a repair of a capture that died
# before its sizes were patched, and of one with a lost block, against copying the same file.
read -r t_check <<<"$(median_seconds -i "$cli check '$big'")"
zero="$work/unpatched-zero.avi"
block="$work/zeroed-block.avi"
[ -f "$zero" ] || "$make_clip" "$zero" --frames "$frames" --width 720 --height 480 --distinct 8 \
  --audio --damage unpatched-zero >/dev/null
[ -f "$block" ] || "$make_clip" "$block" --frames "$frames" --width 720 --height 480 --distinct 8 \
  --audio --damage zeroed-block >/dev/null
read -r t_rep_zero t_rep_zero_cp t_rep_zero_ffmpeg <<<"$(median_seconds -i \
  "$cli repair '$zero' '$work/out-zero.avi'; rm -f '$work/out-zero.avi'" \
  "cp '$zero' '$work/copy.avi'" \
  "ffmpeg -v error -y -i '$zero' -c copy '$work/remux.avi'")"
read -r t_rep_block t_rep_block_cp t_rep_block_ffmpeg <<<"$(median_seconds -i \
  "$cli repair '$block' '$work/out-block.avi'; rm -f '$work/out-block.avi'" \
  "cp '$block' '$work/copy.avi'" \
  "ffmpeg -v error -y -i '$block' -c copy '$work/remux.avi'")"
m_rep_zero=$(peak_mib "$cli" repair "$zero" "$work/out-zero.avi"; rm -f "$work/out-zero.avi")

# One run of each with a cold page cache, where the machine lets us drop it.
cold="no"
if [ -w /proc/sys/vm/drop_caches ]; then
  cold="yes"
  read -r c_conv c_cp c_ffmpeg <<<"$(RUNS=3 WARMUP=0 \
    PREPARE='sync; echo 3 > /proc/sys/vm/drop_caches' median_seconds \
    "$cli convert --yes 0 '$big' '$work/out.avi'" \
    "cp '$big' '$work/copy.avi'" \
    "ffmpeg -v error -y -i '$big' -c copy '$work/remux.avi'")"
fi

ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }
echo "| job | seconds | vs. reference | peak MiB (half clip / whole clip) |"
echo "|---|---|---|---|"
echo "| clipmill-cli map | $t_map | $(ratio "$t_map" "$t_ffprobe") x ffprobe -show_packets | $m_map_half / $m_map |"
echo "| ffprobe -show_packets | $t_ffprobe | 1.00 | - / $m_ffprobe |"
echo "| clipmill-cli convert 0 | $t_conv | $(ratio "$t_conv" "$t_cp") x cp, $(ratio "$t_conv" "$t_ffmpeg") x ffmpeg -c copy | $m_conv_half / $m_conv |"
echo "| cp | $t_cp | 1.00 | - / $m_cp |"
echo "| ffmpeg -c copy | $t_ffmpeg | 1.00 | - / $m_ffmpeg |"
echo "| clipmill-cli convert 0, small frames | $t_small | $(ratio "$t_small" "$t_small_cp") x cp, $(ratio "$t_small" "$t_small_ffmpeg") x ffmpeg -c copy | - / $m_small |"
echo "| cp, small frames | $t_small_cp | 1.00 | - |"
echo "| ffmpeg -c copy, small frames | $t_small_ffmpeg | 1.00 | - |"
echo "| clipmill-cli check | $t_check | $(ratio "$t_check" "$t_map") x map | - |"
echo "| clipmill-cli repair, sizes never patched | $t_rep_zero | $(ratio "$t_rep_zero" "$t_rep_zero_cp") x cp, $(ratio "$t_rep_zero" "$t_rep_zero_ffmpeg") x ffmpeg -c copy | - / $m_rep_zero |"
echo "| clipmill-cli repair, 64 KiB lost | $t_rep_block | $(ratio "$t_rep_block" "$t_rep_block_cp") x cp, $(ratio "$t_rep_block" "$t_rep_block_ffmpeg") x ffmpeg -c copy | - |"
if [ "$cold" = yes ]; then
  echo
  echo "Cold page cache (dropped before each run, median of 3):"
  echo
  echo "| job | seconds | vs. reference |"
  echo "|---|---|---|"
  echo "| clipmill-cli convert 0 | $c_conv | $(ratio "$c_conv" "$c_cp") x cp, $(ratio "$c_conv" "$c_ffmpeg") x ffmpeg -c copy |"
  echo "| cp | $c_cp | 1.00 |"
  echo "| ffmpeg -c copy | $c_ffmpeg | 1.00 |"
fi
rm -f "$work"/out*.avi "$work"/copy.avi "$work"/remux.avi "$work"/*.txt

# Ways of moving the clip's bytes, frame-sized piece by piece.
cmake --build "$ROOT/build-release" --target io-patterns >/dev/null
echo
echo "Ways of moving the bytes of $big in pieces of one frame:"
echo
echo "| way | seconds | MB/s |"
echo "|---|---|---|"
"$ROOT/build-release/bench/io-patterns" "$big" "$work/pattern.avi" 51712 "${RUNS:-5}" | tail -n +2

# Many files in one command.
[ "${BATCH:-1}" = 0 ] || "$ROOT/bench/batch.sh"
