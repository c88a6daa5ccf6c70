#!/bin/bash
# Sources the bash completions and checks what they offer for a few command
# lines (COMP_WORDS and COMP_CWORD in, COMPREPLY out), in a folder of a few
# files; then checks the zsh and fish completions with `zsh -n` and
# `fish -n` where those shells are installed.
#   completion_test.sh COMPLETION_FOLDER
set -u
folder=$1
failures=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir clips
touch a.avi b.AVI notes.txt saved.reg clips/c.avi

# What the completion function $1 offers for the words after it, the last
# being the one completed: sorted, one line.
offered() {
  local function=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  "$function"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

check() {
  local expected=$1
  shift
  local got
  got=$(offered "$@")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: ${*:2}: expected '$expected', got '$got'"
    failures=$((failures + 1))
  fi
}

source "$folder/bash/clipmill-cli"
source "$folder/bash/kovoreg"

check 'check classify convert' _clipmill_cli clipmill-cli c
check 'avi-to-qx62 avi-to-qx62-still' _clipmill_cli clipmill-cli convert avi-to-q
check 'a.avi b.AVI clips' _clipmill_cli clipmill-cli convert --jobs 2 0 ''
check 'a.avi b.AVI clips notes.txt saved.reg' _clipmill_cli clipmill-cli convert 0 a.avi ''
check 'a.avi b.AVI clips' _clipmill_cli clipmill-cli convert 0 --in-place a.avi ''
check 'clips' _clipmill_cli clipmill-cli map --output-dir ''
check 'a.avi b.AVI clips' _clipmill_cli clipmill-cli repair --like ''
check 'a.avi b.AVI clips' _clipmill_cli clipmill-cli repair --like a.avi ''
check 'ENG FRE GER' _clipmill_cli clipmill-cli info --lang ''
check '--json' _clipmill_cli clipmill-cli --js
check '--no --no-clobber' _clipmill_cli clipmill-cli check --no
check 'a.avi b.AVI clips notes.txt saved.reg' _clipmill_cli clipmill-cli map ''
check '' _clipmill_cli clipmill-cli check -- -

check 'delete' _kovoreg kovoreg d
check '--help --version' _kovoreg kovoreg --
check 'HKCR\\ HKCU\\' _kovoreg kovoreg query HKC
check '/v /ve' _kovoreg kovoreg delete 'HKCU\X' /v
check 'REG_BINARY REG_DWORD REG_SZ' _kovoreg kovoreg add 'HKCU\X' /t ''
check '- clips saved.reg' _kovoreg kovoreg export 'HKCU\X' ''
check 'clips saved.reg' _kovoreg kovoreg import -- ''
check '' _kovoreg kovoreg import saved.reg ''

for shell in zsh fish; do
  if ! command -v "$shell" >/dev/null; then
    echo "$shell not installed: its completions are not checked"
    continue
  fi
  for file in "$folder/$shell"/*; do
    "$shell" -n "$file" || { echo "FAIL: $shell -n $file"; failures=$((failures + 1)); }
  done
done

[ "$failures" -eq 0 ]
