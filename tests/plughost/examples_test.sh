#!/usr/bin/env bash
# The scripts of examples/ through the ./plughost wrapper, as the README tells a user
# to run them: each script's "' Run:" line is the command, and what it prints must be
# the script's .expected file exactly, with nothing on standard error and status 0.
# Usage: examples_test.sh <plughost-i386 binary>
set -u
cd "$(dirname "$0")/../.."
export PLUGHOST_BINARY="$1"
failures=0
count=0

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
  err=$(mktemp)
  out=$(./plughost "${args[@]}" 2>"$err")
  rc=$?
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
