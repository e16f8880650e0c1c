#!/usr/bin/env bash
# The Wine tier: plughost.exe and the shipped DLLs under Wine's loader, msvcrt and
# user32 (an implementation of Windows nobody on the team wrote), compared line for line
# with the stand-in host. Each step is a ctest test of the host32 preset (label "wine",
# tests/wine/CMakeLists.txt); `start` and `stop` set up and take down what they share:
#
#   start       registers qemu-i386 10 (tests/wine/get_qemu.sh) with binfmt_misc for i386
#               ELF programs, starts Xvfb, makes the Wine prefix and a persistent wineserver,
#               and keeps one window open so that Wine's desktop process stays up
#   listings    wine plughost.exe --list of every DLL equals the golden listings
#   tables      the runner tests' statement tables (and the reference pages' examples),
#               written as one batch by plughost_test, through both hosts
#   cli         the command line end to end (tests/plughost/cli_test.sh through the
#               ./plughost wrapper, with wine in qemu's place): statuses, standard input
#   examples    every examples/*.script through plughost.exe: its .expected exactly, and
#               the pictures it saves the committed files byte for byte
#   random      a randomised set of sessions over the five DLLs (random_sessions.py),
#               inputtap's typed at on the real desktop, through both hosts
#   processor   plughost.exe --processor under Wine against the stand-in's, on every
#               processor model of the matrix
#   signed      the signed build of release_signing (tests/release): the signed plughost.exe
#               loads the signed DLLs
#   dead-keys   dead keys under a US-International keyboard on both desktops, each
#               against its expectation (Wine translates dead keys through X: README)
#   desktop     the simulated desktop against Wine's, check by check: window styles, Z
#               order, focus, key state and characters (desktop_differential.py); each
#               difference must be one recorded with its reason
#   stop        ends Wine's processes and Xvfb
#
# Outputs must be identical except where the README says the platforms differ: how a
# fault is described (normalised to "<fault>" before comparing). A step exits 77
# (skipped) when start found that the kernel refuses to register qemu for i386 programs.
#
# Environment (set by tests/wine/CMakeLists.txt): PLUG_SOURCE_DIR, PLUG_DIST_DIR,
# PLUG_WINE_DIR (the qemu binary, the prefix, logs and scratch files), PLUG_QEMU (the
# system's qemu-i386, which runs the stand-in host as every host32 test does).
set -uo pipefail
step=${1:?usage: tier.sh start|listings|cli|tables|examples|random|processor|signed|dead-keys|desktop|stop [programs...]}
shift
source_dir=${PLUG_SOURCE_DIR:?}
dist=${PLUG_DIST_DIR:?}
wine_dir=${PLUG_WINE_DIR:?}
qemu_system=${PLUG_QEMU:-qemu-i386}
state="$wine_dir/state"
skip_mark="$wine_dir/unavailable"
scratch="$wine_dir/scratch"
mkdir -p "$wine_dir" "$scratch"
cd "$source_dir" || exit 1

export WINEPREFIX="$wine_dir/prefix"
export WINEDEBUG=-all
# No Mono or Gecko installers, no desktop menu entries, no debugger dialog on a crash.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
exe="$dist/plughost.exe"

fail() {
  echo "FAIL: $*"
  exit 1
}

skip_if_unavailable() {
  if [ -f "$skip_mark" ]; then
    echo "SKIPPED: $(cat "$skip_mark")"
    exit 77
  fi
  [ -f "$state" ] || fail "the Wine tier was not started (wine_start)"
  # shellcheck disable=SC1090
  . "$state"
  export DISPLAY
}

# Replaces the platform's description of a fault by "<fault>" (README, "plughost.exe").
normalise() {
  sed -E 's/(segmentation fault|access violation|illegal instruction|arithmetic fault|bus error|stack overflow|in-page error|misaligned access|abort \(the host ran out of memory\?\)) at address 0x[0-9a-f]{8}/<fault>/g' "$1"
}

# compare WHAT STANDIN_OUTPUT WINE_OUTPUT: identical after normalise, or the differences.
compare() {
  local what=$1 a=$2 b=$3
  local faults
  faults=$(grep -cE '(segmentation fault|access violation|illegal instruction|arithmetic fault|bus error|stack overflow) at address' "$b")
  if ! diff <(normalise "$a") <(normalise "$b") >"$scratch/$what.diff"; then
    echo "$what: the hosts differ (stand-in <, Wine >):"
    head -100 "$scratch/$what.diff"
    return 1
  fi
  echo "$what: identical on both hosts ($faults fault descriptions normalised)"
}

# statements BATCH: how many statements a batch file holds.
statements() { grep -cvE "^(#|'|[[:space:]]*$)" "$1"; }

case "$step" in
start)
  rm -f "$skip_mark" "$state"
  for tool in wine wineserver wineboot Xvfb setxkbmap; do
    command -v "$tool" >/dev/null || fail "$tool is missing: ./build.sh test installs the Wine tier's packages"
  done
  qemu10="$wine_dir/qemu-i386"
  [ -x "$qemu10" ] || fail "$qemu10 is missing: ./build.sh test unpacks it (tests/wine/get_qemu.sh)"
  [ -f "$exe" ] || fail "$exe is missing: build the win32 preset"

  # qemu-i386 10 for every i386 ELF program (Wine's own included), flag F: the kernel
  # opens the interpreter now, so the registration works wherever the program runs.
  binfmt=/proc/sys/fs/binfmt_misc
  if [ ! -e "$binfmt/register" ] && ! mount -t binfmt_misc binfmt_misc "$binfmt" 2>"$scratch/mount.err"; then
    echo "binfmt_misc cannot be mounted here: $(cat "$scratch/mount.err")" >"$skip_mark"
    echo "SKIPPED: $(cat "$skip_mark")"
    exit 77
  fi
  entry="$binfmt/plug-qemu-i386"
  if [ -e "$entry" ]; then
    interpreter=$(sed -n 's/^interpreter //p' "$entry")
    if ! { [ -x "$interpreter" ] && "$interpreter" --version | grep -q 'version 10\.'; }; then
      echo -1 >"$entry" 2>/dev/null
    fi
  fi
  if [ ! -e "$entry" ]; then
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    if ! echo ":plug-qemu-i386:M::$magic:$mask:$qemu10:F" >"$binfmt/register" 2>"$scratch/register.err"; then
      echo "the kernel refuses to register qemu-i386 for i386 programs: $(cat "$scratch/register.err")" >"$skip_mark"
      echo "SKIPPED: $(cat "$skip_mark")"
      exit 77
    fi
  fi

  # A display of our own: the first free one from :90.
  display=90
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  setsid Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp </dev/null >"$wine_dir/xvfb.log" 2>&1 &
  echo "xvfb_pid=$!" >"$state"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$display" ] || fail "Xvfb did not start: $(cat "$wine_dir/xvfb.log")"
  echo "DISPLAY=:$display" >>"$state"
  export DISPLAY=":$display"
  setxkbmap -layout us || fail "setxkbmap failed"

  started=$(date +%s)
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$wine_dir/wineboot.log" 2>&1 || fail "wineboot failed: $(tail -5 "$wine_dir/wineboot.log")"
  fi
  setsid wineserver -p </dev/null >"$wine_dir/wineserver.log" 2>&1
  # Wine's desktop process ends with the last program that has a window; one that
  # keeps a window while the tier runs saves every later program its start-up.
  setsid sh -c "sleep 100000 | exec wine '$exe' -e 'w = NewWindow(\"KeepDesktop\", 0)' -f -" \
    </dev/null >"$wine_dir/keeper.log" 2>&1 &
  echo "keeper_pid=$!" >>"$state"
  wine "$exe" -e 'w = NewWindow("Warm", 0)' >/dev/null 2>&1
  echo "prefix, wineserver and desktop ready in $(($(date +%s) - started)) s (display :$display)"
  ;;

stop)
  [ -f "$state" ] || exit 0
  # shellcheck disable=SC1090
  . "$state"
  [ -n "${keeper_pid:-}" ] && kill -- "-$keeper_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  rm -f "$state"
  echo "Wine and Xvfb stopped"
  ;;

listings)
  skip_if_unavailable
  dlls=(rtaccess checksums blockext plugin inputtap)
  paths=()
  expected=()
  for d in "${dlls[@]}"; do
    paths+=("$dist/$d.dll")
    expected+=("tests/plughost/golden/$d.list")
  done
  wine "$exe" --list "${paths[@]}" >"$scratch/listings.wine" 2>&1 ||
    fail "plughost.exe --list failed: $(tail -5 "$scratch/listings.wine")"
  if ! diff <(cat "${expected[@]}") "$scratch/listings.wine"; then
    fail "wine plughost.exe --list differs from the golden listings"
  fi
  echo "listings: $(wc -l <"$scratch/listings.wine") registrations of ${#dlls[@]} DLLs identical to the golden listings"
  ;;

tables)
  skip_if_unavailable
  test_program=$1 standin=$2
  batch="$scratch/tables.batch"
  rm -f "$batch"
  PLUGHOST_BATCH_OUT="$batch" "$qemu_system" "$test_program" --gtest_brief=1 >"$scratch/tables.gtest" 2>&1 ||
    fail "plughost_test failed while writing the tables: $(tail -20 "$scratch/tables.gtest")"
  "$qemu_system" "$standin" --batch "$batch" >"$scratch/tables.standin" 2>&1 || fail "the stand-in's batch failed"
  wine "$exe" --batch "$batch" >"$scratch/tables.wine" 2>&1 || fail "plughost.exe's batch failed"
  echo "tables: $(grep -c '^#session' "$batch") sessions, $(statements "$batch") statements," \
    "$(grep -c '^event ' "$scratch/tables.wine") events"
  compare tables "$scratch/tables.standin" "$scratch/tables.wine" || exit 1
  ;;

cli)
  skip_if_unavailable
  PLUGHOST_QEMU=wine tests/plughost/cli_test.sh "$exe" || fail "plughost.exe's command line differs"
  ;;

examples)
  skip_if_unavailable
  batch="$scratch/examples.batch"
  : >"$batch"
  expected="$scratch/examples.expected"
  : >"$expected"
  for script in examples/*.script; do
    run=$(grep -E "^' Run: \./plughost .* -f $script\$" "$script")
    read -r -a args <<<"${run#"' Run: ./plughost "}"
    echo "#session $script" >>"$batch"
    for a in "${args[@]}"; do
      case "$a" in *.dll) echo "#dll $a" >>"$batch" ;; esac
    done
    cat "$script" >>"$batch"
    { echo "#session $script"; cat "${script%.script}.expected"; echo "#stderr"; echo "#status 0"; } >>"$expected"
  done
  # In a folder laid out like the tree, so that the pictures the scripts save
  # (SavePNG(..., "docs/images/x.png")) land there and can be compared with the committed ones.
  work="$scratch/examples.tree"
  rm -rf "$work"
  mkdir -p "$work"
  ln -s "$dist" "$work/dist"
  ln -s "$source_dir/examples" "$work/examples"
  pictures=$(grep -ohE 'SavePNG\([^,]+, *"[^"]+"\)' examples/*.script | sed -E 's/.*"([^"]+)"\)$/\1/')
  for p in $pictures; do mkdir -p "$work/$(dirname "$p")"; done
  (cd "$work" && wine "$exe" --batch "$batch") >"$scratch/examples.wine" 2>&1 || fail "plughost.exe's batch failed"
  if ! diff "$expected" "$scratch/examples.wine"; then
    fail "an example printed something else under Wine than its .expected file"
  fi
  for p in $pictures; do
    cmp "$work/$p" "$p" || fail "plughost.exe under Wine saved another $p than the committed one"
  done
  echo "examples: $(grep -c '^#session' "$batch") scripts print their .expected under Wine," \
    "$(echo "$pictures" | grep -c .) pictures saved byte for byte as committed"
  ;;

random)
  skip_if_unavailable
  standin=$1
  batch="$scratch/random.batch"
  count=$(python3 tests/wine/random_sessions.py "${PLUG_RANDOM_SEED:-20261212}" 100 20 "$dist" tests/plughost/golden \
    "$batch") || fail "random_sessions.py failed"
  "$qemu_system" "$standin" --batch "$batch" >"$scratch/random.standin" 2>&1 || fail "the stand-in's batch failed"
  wine "$exe" --batch "$batch" >"$scratch/random.wine" 2>&1 || fail "plughost.exe's batch failed"
  echo "random: $(grep -c '^#session' "$batch") sessions, $count statements (seed ${PLUG_RANDOM_SEED:-20261212})," \
    "$(grep -c '^event ' "$scratch/random.wine") events"
  compare random "$scratch/random.standin" "$scratch/random.wine" || exit 1
  ;;

processor)
  skip_if_unavailable
  standin=$1
  shift
  # Both runners on each model (qemu 10 plays it for Wine, the system's qemu for the
  # stand-in): the same features and the same path for every DLL.
  # Wine's own msvcrt.dll uses SSE when the wineserver (started on qemu's best model)
  # says the processor has it, so on a model without SSE no Windows program starts at
  # all; that model is named and passed over, anything else failing fails the step.
  for model in "$@" max; do
    QEMU_CPU=$model "$qemu_system" "$standin" --processor >"$scratch/processor.$model.standin" 2>/dev/null ||
      fail "the stand-in's --processor failed on $model"
    if ! QEMU_CPU=$model wine "$exe" --processor >"$scratch/processor.$model.wine" 2>/dev/null; then
      if ! QEMU_CPU=$model wine cmd /c exit 0 >/dev/null 2>&1; then
        echo "processor.$model: Wine itself does not start a program on this model here"
        continue
      fi
      fail "plughost.exe --processor failed on $model"
    fi
    compare "processor.$model" "$scratch/processor.$model.standin" "$scratch/processor.$model.wine" || exit 1
  done
  ;;

signed)
  skip_if_unavailable
  signed=$1
  [ -f "$signed/plughost.exe" ] || fail "no signed build in $signed (the test release_signing makes it)"
  dlls=() listings=()
  for d in rtaccess checksums blockext plugin inputtap; do
    dlls+=("$signed/$d.dll")
    listings+=("tests/plughost/golden/$d.list")
  done
  wine "$signed/plughost.exe" --list "${dlls[@]}" >"$scratch/signed.wine" 2>&1 ||
    fail "the signed plughost.exe failed: $(tail -5 "$scratch/signed.wine")"
  diff <(cat "${listings[@]}") "$scratch/signed.wine" || fail "the signed DLLs under Wine differ from the golden listings"
  wine "$signed/plughost.exe" "$signed/checksums.dll" -e 'CRC_32OfStr("123456789")' >"$scratch/signed.crc.wine" 2>&1
  [ "$(cat "$scratch/signed.crc.wine")" = "-873187034" ] || fail "the signed checksums.dll under Wine: $(cat "$scratch/signed.crc.wine")"
  echo "signed: the signed plughost.exe under Wine loads the ${#dlls[@]} signed DLLs as listed and runs them"
  ;;

dead-keys)
  skip_if_unavailable
  standin=$1
  script=tests/wine/dead_keys.script
  "$qemu_system" "$standin" "$dist/inputtap.dll" -f "$script" >"$scratch/dead_keys.standin" 2>&1
  setxkbmap -layout us -variant intl || fail "setxkbmap failed"
  wine "$exe" "$dist/inputtap.dll" -f "$script" >"$scratch/dead_keys.wine" 2>&1
  setxkbmap -layout us
  status=0
  diff tests/wine/dead_keys.expected "$scratch/dead_keys.standin" || { echo "FAIL: the simulated desktop"; status=1; }
  diff tests/wine/dead_keys.wine-expected "$scratch/dead_keys.wine" || { echo "FAIL: Wine"; status=1; }
  [ $status = 0 ] && echo "dead keys: each desktop as expected; they differ where Wine translates through X (README)"
  exit $status
  ;;

desktop)
  skip_if_unavailable
  standin=$1
  batch="$scratch/desktop.batch"
  python3 tests/wine/desktop_differential.py write "$batch" || fail "desktop_differential.py failed"
  "$qemu_system" "$standin" --batch "$batch" >"$scratch/desktop.standin" 2>&1 || fail "the stand-in's batch failed"
  wine "$exe" --batch "$batch" >"$scratch/desktop.wine" 2>&1 || fail "plughost.exe's batch failed"
  python3 tests/wine/desktop_differential.py compare "$scratch/desktop.standin" "$scratch/desktop.wine" \
    tests/wine/desktop_differential.differences
  ;;

*)
  fail "unknown step $step"
  ;;
esac
