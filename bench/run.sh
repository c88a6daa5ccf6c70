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

# For each command, its median wall seconds and median processor seconds (user + system, every
# thread and child) as "WALL/PROCESSOR" words, from interleaved rounds (bench/measure.py). RUNS
# and WARMUP set the rounds; PREPARE runs before each run: by default it removes every output and
# syncs, so that each command writes a new file into fresh pages of the page cache, as a copy to a
# new name does, and no run pays for writing out the one before.
measure() {
  python3 "$ROOT/bench/measure.py" --runs "${RUNS:-5}" --warmup "${WARMUP:-1}" \
    --prepare "${PREPARE:-$fresh_outputs}" "$@" | tr '\n' ' '
}
fresh_outputs="rm -f '$work'/out*.avi '$work'/copy.avi '$work'/remux.avi; sync"

big="$(clip big "$frames")"
half="$(clip half $((frames / 2)))"
size_mb=$(( $(stat -c %s "$big") / 1000000 ))
echo "Clip: $frames frames of 720x480 with audio, ${size_mb} MB ($big)"
echo "Load when the timing starts (/proc/loadavg): $(cat /proc/loadavg)"
echo

# Reading the clip once and nothing more: the least that any job reading every byte costs.
read -r t_map t_ffprobe t_check t_read <<<"$(measure \
  "$cli map '$big' '$work/map.txt'" \
  "ffprobe -v error -show_packets '$big' > /dev/null" \
  "$cli check '$big'" \
  "dd if='$big' of=/dev/null bs=1M status=none")"
read -r t_conv t_cp t_ffmpeg <<<"$(measure \
  "$cli convert --yes 0 '$big' '$work/out.avi'" \
  "cp '$big' '$work/copy.avi'" \
  "ffmpeg -v error -y -i '$big' -c copy '$work/remux.avi'")"

# The same with each output left from the run before, so that each run replaces a file (the
# conversion renames over it, cp truncates it).
read -r t_conv_again t_cp_again <<<"$(PREPARE=sync measure \
  "$cli convert --yes 0 '$big' '$work/out-again.avi'" \
  "cp '$big' '$work/copy-again.avi'")"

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
read -r t_small t_small_cp t_small_ffmpeg <<<"$(measure \
  "$cli convert --yes 0 '$small' '$work/out-small.avi'" \
  "cp '$small' '$work/copy.avi'" \
  "ffmpeg -v error -y -i '$small' -c copy '$work/remux.avi'")"
m_small=$(peak_mib "$cli" convert --yes 0 "$small" "$work/out-small.avi")

# Damaged captures (the check, which reads the whole clip as a map does, is timed beside the
# map above): a repair of a capture that died before its sizes were patched, and of one with
# a lost block, against copying the same file.
zero="$work/unpatched-zero.avi"
block="$work/zeroed-block.avi"
[ -f "$zero" ] || "$make_clip" "$zero" --frames "$frames" --width 720 --height 480 --distinct 8 \
  --audio --damage unpatched-zero >/dev/null
[ -f "$block" ] || "$make_clip" "$block" --frames "$frames" --width 720 --height 480 --distinct 8 \
  --audio --damage zeroed-block >/dev/null
read -r t_rep_zero t_rep_zero_cp t_rep_zero_ffmpeg <<<"$(measure \
  "$cli repair '$zero' '$work/out-zero.avi'; rm -f '$work/out-zero.avi'" \
  "cp '$zero' '$work/copy.avi'" \
  "ffmpeg -v error -y -i '$zero' -c copy '$work/remux.avi'")"
read -r t_rep_block t_rep_block_cp t_rep_block_ffmpeg <<<"$(measure \
  "$cli repair '$block' '$work/out-block.avi'; rm -f '$work/out-block.avi'" \
  "cp '$block' '$work/copy.avi'" \
  "ffmpeg -v error -y -i '$block' -c copy '$work/remux.avi'")"
m_rep_zero=$(peak_mib "$cli" repair "$zero" "$work/out-zero.avi"; rm -f "$work/out-zero.avi")

# The check that decodes every picture, against ffmpeg decoding the video on one thread (the
# half clip: a full decode takes seconds).
read -r t_decode t_decode_ffmpeg <<<"$(RUNS="${RUNS:-3}" measure \
  "$cli check --decode --jobs 1 '$half'" \
  "ffmpeg -v error -threads 1 -i '$half' -map 0:v -f null -")"
m_decode=$(peak_mib "$cli" check --decode --jobs 1 "$half")
# A capture whose headers are lost (its first 64 KiB zeroed), read behind the headers of the
# half clip, against converting and copying the whole clip.
lost="$work/headers-lost.avi"
[ -f "$lost" ] || { cp "$big" "$lost" && dd if=/dev/zero of="$lost" bs=64K count=1 conv=notrunc \
  status=none; }
read -r t_rep_like t_rep_like_cp <<<"$(measure \
  "$cli repair --like '$half' '$lost' '$work/out-lost.avi'; rm -f '$work/out-lost.avi'" \
  "cp '$lost' '$work/copy.avi'")"

# One run of each with a cold page cache, where the machine lets us drop it.
cold="no"
if [ -w /proc/sys/vm/drop_caches ]; then
  cold="yes"
  read -r c_conv c_cp c_ffmpeg <<<"$(RUNS=3 WARMUP=0 \
    PREPARE="$fresh_outputs; echo 3 > /proc/sys/vm/drop_caches" measure \
    "$cli convert --yes 0 '$big' '$work/out.avi'" \
    "cp '$big' '$work/copy.avi'" \
    "ffmpeg -v error -y -i '$big' -c copy '$work/remux.avi'")"
fi

# row JOB TIMES PEAK [REFERENCE-NAME REFERENCE-TIMES]...: one table row, the wall and the
# processor seconds each with their ratios to the references.
row() {
  local job="$1" measured="$2" peak="$3"
  shift 3
  python3 - "$job" "$measured" "$peak" "$@" <<'PY'
import sys
job, measured, peak, refs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
wall, cpu = (float(x) for x in measured.split("/"))
def ratios(i):
    if not refs:
        return "1.00"
    return ", ".join("%.2f x %s" % ((wall, cpu)[i] / float(t.split("/")[i]), name)
                     for name, t in zip(refs[0::2], refs[1::2]))
print("| %s | %.3f | %s | %.3f | %s | %s |" % (job, wall, ratios(0), cpu, ratios(1), peak))
PY
}
echo "| job | wall s | wall vs. reference | processor s (user+sys) | processor vs. reference | peak MiB (half clip / whole clip) |"
echo "|---|---|---|---|---|---|"
row "clipmill-cli map" "$t_map" "$m_map_half / $m_map" "ffprobe -show_packets" "$t_ffprobe"
row "ffprobe -show_packets" "$t_ffprobe" "- / $m_ffprobe"
row "clipmill-cli convert 0" "$t_conv" "$m_conv_half / $m_conv" cp "$t_cp" "ffmpeg -c copy" "$t_ffmpeg"
row "cp" "$t_cp" "- / $m_cp"
row "clipmill-cli convert 0, replacing its last output" "$t_conv_again" "-" \
  "cp replacing its last copy" "$t_cp_again"
row "cp, replacing its last copy" "$t_cp_again" "-"
row "ffmpeg -c copy" "$t_ffmpeg" "- / $m_ffmpeg"
row "clipmill-cli convert 0, small frames" "$t_small" "- / $m_small" cp "$t_small_cp" \
  "ffmpeg -c copy" "$t_small_ffmpeg"
row "cp, small frames" "$t_small_cp" "-"
row "ffmpeg -c copy, small frames" "$t_small_ffmpeg" "-"
row "clipmill-cli check" "$t_check" "-" map "$t_map" "ffprobe -show_packets" "$t_ffprobe"
row "reading the clip once (dd bs=1M)" "$t_read" "-" "ffprobe -show_packets" "$t_ffprobe"
row "clipmill-cli check --decode, half clip" "$t_decode" "$m_decode / -" \
  "ffmpeg -threads 1 -f null" "$t_decode_ffmpeg"
row "clipmill-cli repair, sizes never patched" "$t_rep_zero" "- / $m_rep_zero" cp "$t_rep_zero_cp" \
  "ffmpeg -c copy" "$t_rep_zero_ffmpeg" "convert 0" "$t_conv"
row "clipmill-cli repair, 64 KiB lost" "$t_rep_block" "-" cp "$t_rep_block_cp" \
  "ffmpeg -c copy" "$t_rep_block_ffmpeg" "convert 0" "$t_conv"
row "clipmill-cli repair --like, headers lost" "$t_rep_like" "-" cp "$t_rep_like_cp" \
  "convert 0" "$t_conv"
if [ "$cold" = yes ]; then
  echo
  echo "Cold page cache (dropped before each run, median of 3):"
  echo
  echo "| job | wall s | wall vs. reference | processor s (user+sys) | processor vs. reference | peak MiB |"
  echo "|---|---|---|---|---|---|"
  row "clipmill-cli convert 0" "$c_conv" "-" cp "$c_cp" "ffmpeg -c copy" "$c_ffmpeg"
  row "cp" "$c_cp" "-"
  row "ffmpeg -c copy" "$c_ffmpeg" "-"
fi
rm -f "$work"/out*.avi "$work"/copy*.avi "$work"/remux.avi "$work"/*.txt

# Ways of moving the clip's bytes, frame-sized piece by piece.
cmake --build "$ROOT/build-release" --target io-patterns >/dev/null
echo
echo "Ways of moving the bytes of $big in pieces of one frame:"
echo
echo "| way | wall s | MB/s | processor s (user+sys) |"
echo "|---|---|---|---|"
"$ROOT/build-release/bench/io-patterns" "$big" "$work/pattern.avi" 51712 "${RUNS:-5}" | tail -n +2

# Many files in one command.
[ "${BATCH:-1}" = 0 ] || "$ROOT/bench/batch.sh"
