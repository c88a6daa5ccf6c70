#!/usr/bin/env bash
# Times a batch of 16 clips converted by one clipmill-cli command, with one
# conversion at a time and with one per processor, against the same 16 single
# conversions run by xargs -P with one per processor.
#
#   bench/batch.sh [FRAMES]     frames of 720x480 per clip, default 600 (about 30 MB)
#
# Builds clipmill-cli and make-sample-clip in build-release/ (Release), writes the
# clips to bench/work/batch/ and prints a Markdown table.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
ensure_packages "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
cmake -S "$ROOT" -B "$ROOT/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPMILL_TESTS=OFF >/dev/null
cmake --build "$ROOT/build-release" -j "$JOBS" --target clipmill-cli make-sample-clip >/dev/null

frames="${1:-600}"
clips=16
work="$ROOT/bench/work/batch"
cli="$ROOT/build-release/cli/clipmill-cli"
make_clip="$ROOT/build-release/fixture/make-sample-clip"
processors="$(nproc)"

mkdir -p "$work/in-$frames" "$work/out"
for i in $(seq -w 1 "$clips"); do
  path="$work/in-$frames/clip$i.avi"
  [ -f "$path" ] || "$make_clip" "$path" --frames "$frames" --width 720 --height 480 --distinct 8 \
    --audio >/dev/null
done
total_mb=$(du -sm --apparent-size "$work/in-$frames" | cut -f1)
echo "Batch: $clips clips of $frames frames of 720x480 with audio, $total_mb MB in all;" \
  "$processors processors"
echo "Load when the timing starts (/proc/loadavg): $(cat /proc/loadavg)"
echo

cd "$work"
names=("convert --jobs 1" "convert --jobs $processors" "xargs -P $processors (single conversions)")
read -r -a measured <<<"$(python3 "$ROOT/bench/measure.py" --runs "${RUNS:-5}" \
  --prepare "rm -f out/*.avi; sync" \
  "$cli convert --yes --jobs 1 0 --output-dir out in-$frames/*.avi" \
  "$cli convert --yes --jobs $processors 0 --output-dir out in-$frames/*.avi" \
  "ls in-$frames | xargs -P $processors -I{} $cli convert --yes 0 in-$frames/{} out/{}" |
  tr '\n' ' ')"

python3 - "$total_mb" "${names[@]}" "${measured[@]}" <<'EOF'
import sys
megabytes = float(sys.argv[1])
names, measured = sys.argv[2:5], [tuple(map(float, m.split("/"))) for m in sys.argv[5:8]]
base_wall, base_cpu = measured[0]
print("| command | wall s (median) | MB/s | wall vs. --jobs 1 | processor s (user+sys) |"
      " processor vs. --jobs 1 |")
print("|---|---|---|---|---|---|")
for name, (wall, cpu) in zip(names, measured):
    print("| %s | %.3f | %.0f | %.2f x | %.3f | %.2f x |" % (
        name, wall, megabytes / wall, wall / base_wall, cpu, cpu / base_cpu))
EOF
