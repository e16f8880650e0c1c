#!/usr/bin/env bash
# The ./plughost wrapper end to end, as a user on x86_64 runs it: the 32-bit runner
# under qemu-i386, statements from -e and from standard input, exit statuses.
# Usage: cli_test.sh <plughost-i386 binary>
set -u
cd "$(dirname "$0")/../.."
export PLUGHOST_BINARY="$1"
failures=0

expect() {  # expect <name> <status> <expected output> -- <plughost arguments...>
  local name=$1 status=$2 expected=$3
  shift 4
  local out rc
  out=$(./plughost "$@" 2>&1 <"${STDIN:-/dev/null}")
  rc=$?
  if [ "$rc" != "$status" ] || [ "$out" != "$expected" ]; then
    echo "FAIL $name: status $rc (want $status), output:"
    echo "$out"
    echo "--- wanted:"
    echo "$expected"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

expect "example from the README" 0 $'25976\nFalse' -- \
  dist/plugin.dll -e 'BitwiseRotate(&h5678, 4, 8, 8)' -e 'BitIsSet(-1, 32)'

input=$(mktemp)
trap 'rm -f "$input"' EXIT
printf "' a comment\n\n   \nBitVal(4)\r\nNope()\nx = BitVal(1)\nx + 1\n" >"$input"
STDIN=$input expect "statements from standard input" 1 $'16\nerror: unknown method Nope\n3' -- dist/plugin.dll -f -

expect "unknown DLL, later statements still run" 1 \
  $'error: dist/no-such.dll: cannot read the file\n3' -- dist/no-such.dll -e '1 + 2'

check() {  # check <name> <condition...>
  local name=$1
  shift
  if "$@"; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    failures=$((failures + 1))
  fi
}

listing=$(./plughost --list dist/plugin.dll)
check "listing" grep -qxF 'plugin.dll: method "BitVal(bitNumber as Integer) as Integer"' <<<"$listing"

usage=$(./plughost --bogus 2>&1)
check "unknown option: status 2" test $? -eq 2
check "unknown option: usage" grep -q '^usage: plughost' <<<"$usage"

complaints=$(./plughost dist/rtaccess.dll -e 'o = New Callback' -e 'LockObject(o)' -e 'UnlockObject(New Callback)' 2>&1)
check "ledger complaints: status 3" test $? -eq 3
check "ledger complaints: a use after free" grep -q '^warning: host: .*(Callback) used after it was freed$' <<<"$complaints"
check "ledger complaints: a leak" grep -qxF 'warning: host: leaked object Callback with 1 reference(s)' <<<"$complaints"

failed=$(./plughost --fail REALBuildString:1 dist/rtaccess.dll -e 'StringCopy("ab")' -e 'StringCopy("ab")' 2>&1)
check "--fail: status 0" test $? -eq 0
check "--fail: the first string is nil, the second made" test "$(head -2 <<<"$failed")" = $'nil\n"ab"'
check "--fail: the note names the call and the DLL" \
  grep -qE '^plughost: --fail REALBuildString:1: REALBuildString failed, called from rtaccess.dll\+0x[0-9a-f]+$' <<<"$failed"
# A user32 function: the stand-in's, or (plughost.exe) the real one routed through the switch.
hooked=$(./plughost --fail SetWindowsHookExA:1 dist/inputtap.dll -e 'On KeyManager.KeyDown Return True' \
  -e 'km = New KeyManager' 2>&1)
check "--fail of a user32 function: status 0" test $? -eq 0
check "--fail of a user32 function: the note names it" \
  grep -qxE 'plughost: --fail SetWindowsHookExA:1: SetWindowsHookExA failed, called from inputtap.dll\+0x[0-9a-f]+' \
  <<<"$hooked"

exit $((failures > 0))
