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
json="$work/hyperfine.json"
hyperfine --warmup 1 --runs "${RUNS:-5}" --export-json "$json" --prepare "rm -f out/*.avi" \
  -n "convert --jobs 1" \
  "$cli convert --yes --jobs 1 0 --output-dir out in-$frames/*.avi 2>/dev/null" \
  -n "convert --jobs $processors" \
  "$cli convert --yes --jobs $processors 0 --output-dir out in-$frames/*.avi 2>/dev/null" \
  -n "xargs -P $processors (single conversions)" \
  "ls in-$frames | xargs -P $processors -I{} $cli convert --yes 0 in-$frames/{} out/{}" \
  >/dev/null 2>&1

python3 - "$json" "$total_mb" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
megabytes = float(sys.argv[2])
base = results[0]["mean"]
base_cpu = results[0]["user"] + results[0]["system"]
print("| command | wall s (mean ± sd) | MB/s | wall vs. --jobs 1 | processor s (user+sys) |"
      " processor vs. --jobs 1 |")
print("|---|---|---|---|---|---|")
for r in results:
    cpu = r["user"] + r["system"]
    print("| %s | %.3f ± %.3f | %.0f | %.2f x | %.3f | %.2f x |" % (
        r["command"], r["mean"], r["stddev"], megabytes / r["mean"], r["mean"] / base, cpu,
        cpu / base_cpu))
EOF
rm -f "$work"/out/*.avi "$json"
