#!/usr/bin/env bash
# The scripts of examples/ through the ./plughost wrapper, as the README tells a user
# to run them: each script's "' Run:" line is the command, and what it prints must be
# the script's .expected file exactly, with nothing on standard error and status 0.
# A script that saves pictures (SavePNG(surface, "docs/images/x.png")) runs in a scratch
# folder laid out like the tree, and must write exactly the committed files there, byte
# for byte: the same DLL bytes draw the same pictures, and none is missing or left over.
# Usage: examples_test.sh <plughost-i386 binary>
set -u
PLUGHOST_BINARY=$(realpath "$1")
export PLUGHOST_BINARY
cd "$(dirname "$0")/../.."
top=$PWD
failures=0
count=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

for script in examples/*.script; do
  [ -e "$script" ] || continue
  count=$((count + 1))
  name=${script%.script}
  expected=$name.expected
  if [ ! -f "$expected" ]; then
    fail "$script: no $expected"
    continue
  fi
  # "' Run: ./plughost DLL... -f examples/NAME.script", exactly one such line.
  run=$(grep -E "^' Run: \./plughost .* -f $script\$" "$script")
  if [ "$(printf '%s' "$run" | grep -c '')" != 1 ]; then
    fail "$script: needs one line \"' Run: ./plughost DLL... -f $script\""
    continue
  fi
  read -r -a args <<<"${run#"' Run: ./plughost "}"
  # The folders it saves files into, made empty in a copy of the tree's layout.
  work="$scratch/$(basename "$name")"
  mkdir -p "$work"
  ln -s "$top/dist" "$work/dist"
  ln -s "$top/examples" "$work/examples"
  folders=$(grep -oE 'SavePNG\([^,]+, *"[^"]+"\)' "$script" | sed -E 's/.*"([^"]+)"\)$/\1/' | xargs -r -n1 dirname | sort -u)
  for f in $folders; do mkdir -p "$work/$f"; done
  err=$(mktemp)
  out=$(cd "$work" && "$top/plughost" "${args[@]}" 2>"$err")
  rc=$?
  for f in $folders; do
    for written in "$work/$f"/*; do
      [ -e "$written" ] || continue
      committed="$f/$(basename "$written")"
      cmp -s "$written" "$committed" || echo "wrote $committed, not the committed bytes (./build.sh docs rewrites it)" >>"$err"
    done
    for committed in "$f"/*; do
      [ -e "$committed" ] || continue
      [ -e "$work/$committed" ] || echo "$committed is committed but the script did not write it" >>"$err"
    done
  done
  if [ "$rc" != 0 ] || [ -s "$err" ] || [ "$out" != "$(cat "$expected")" ]; then
    fail "$script: status $rc, output:"
    echo "$out"
    echo "--- standard error:"
    cat "$err"
    echo "--- differences from $expected:"
    diff <(printf '%s\n' "$out") "$expected"
  else
    echo "ok   $script"
  fi
  rm -f "$err"
done
for expected in examples/*.expected; do
  [ -e "$expected" ] || continue
  [ -f "${expected%.expected}.script" ] || fail "$expected: no script beside it"
done
[ "$count" -gt 0 ] || fail "no scripts in examples/"
exit $((failures > 0))
