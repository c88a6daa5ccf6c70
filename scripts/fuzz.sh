#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them.
#   scripts/fuzz.sh               fuzz each target for FUZZ_SECONDS (default 300)
#   scripts/fuzz.sh --ci          run each target over its seed corpus, then 20 s
#   scripts/fuzz.sh --long MINUTES  fuzz each target for MINUTES, then merge what it
#                                 found into its corpus in the repository
#                                 (fuzz/corpus/TARGET, minimized with -merge=1, to be
#                                 committed) and print each target's executions and
#                                 coverage as a Markdown table
# Otherwise new inputs found while fuzzing go to build-fuzz/corpus-*, not the
# repository.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

ensure_packages "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev
CC=clang CXX=clang++ configure_and_build "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCLIPMILL_FUZZ=ON -DCLIPMILL_TESTS=OFF

seconds="${FUZZ_SECONDS:-300}"
long=0
case "${1:-}" in
  --ci) seconds=20 ;;
  --long)
    [[ "${2:-}" =~ ^[0-9]+$ ]] || { echo "fuzz.sh: --long takes MINUTES" >&2; exit 2; }
    seconds=$(( $2 * 60 ))
    long=1
    report="$ROOT/build-fuzz/long-run.md"
    printf '| target | executions | exec/s | coverage (edges) | features | corpus files |\n|---|---|---|---|---|---|\n' >"$report"
    ;;
esac
for target in "$ROOT"/build-fuzz/fuzz/*_fuzzer; do
  name="$(basename "$target" _fuzzer)"
  seeds="$ROOT/fuzz/corpus/$name"
  work="$ROOT/build-fuzz/corpus-$name"
  mkdir -p "$work"
  echo "-- $name: seeds, then ${seconds} s"
  # -close_fd_mask=3 silences what the code under test prints; libFuzzer's
  # own reports still come through.
  "$target" -runs=0 -close_fd_mask=3 "$seeds" 2>&1 | tail -n 1
  "$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -close_fd_mask=3 \
    -print_final_stats=1 "$work" "$seeds" >"$work.log" 2>&1 || { tail -n 40 "$work.log"; exit 1; }
  # libFuzzer's last line of progress: executions, coverage, corpus.
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work.log" | tail -n 1 || true
  if [ "$long" = 1 ]; then
    # What the run found joins the seeds, minimized: only inputs that add coverage stay.
    merged="$ROOT/build-fuzz/merged-$name"
    rm -rf "$merged" && mkdir -p "$merged"
    "$target" -merge=1 -max_len=65536 -close_fd_mask=3 "$merged" "$seeds" "$work" >/dev/null 2>&1
    # Named seeds stay; the found ones are replaced by the merge's (named by their SHA-1).
    known="$(cd "$seeds" && find . -maxdepth 1 -type f ! -name 'found-*' -exec sha1sum {} + | cut -d' ' -f1)"
    rm -f "$seeds"/found-*
    for input in "$merged"/*; do
      grep -qx "$(basename "$input")" <<<"$known" || cp "$input" "$seeds/found-$(basename "$input")"
    done
    final_stat() { grep -o "^stat::$1: *[0-9]*" "$work.log" | grep -o '[0-9]*$' | tail -n 1 || true; }
    done_line="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work.log" | tail -n 1 || true)"
    cov="$(grep -o 'cov: [0-9]*' <<<"$done_line" | grep -o '[0-9]*' || true)"
    ft="$(grep -o 'ft: [0-9]*' <<<"$done_line" | grep -o '[0-9]*' || true)"
    printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$(final_stat number_of_executed_units)" \
      "$(final_stat average_exec_per_sec)" "$cov" "$ft" "$(ls "$seeds" | wc -l)" >>"$report"
  fi
done
[ "$long" = 1 ] && cat "$report"
echo "fuzz: all targets ran clean"
