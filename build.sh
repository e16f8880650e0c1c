#!/usr/bin/env bash
# One driver for every build of the project (see README.md).
#
#   ./build.sh dist    install what is missing, build the plug-in DLLs into dist/; with a
#                      certificate (SIGN_PFX, SIGN_PASSWORD) also the signed release in dist/signed/
#   ./build.sh test    install what is missing, build everything, run every test suite
#   ./build.sh bench   build and run the benchmarks (native, x86_64)
#   ./build.sh loops   the main loop of every SIMD kernel, 32-bit beside x86_64 (llvm-mca)
#   ./build.sh docs    build the DLLs and plughost, rewrite docs/<dll>.md (with <dll>/reference.txt
#                      merged in), the golden listings and the pictures in docs/images/
#
# Packages come from Debian (apt-get, as root or through sudo).
set -euo pipefail
cd "$(dirname "$0")"

DIST_PACKAGES=(cmake ninja-build g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686 python3 libstb-dev
  osslsigncode)
TEST_PACKAGES=("${DIST_PACKAGES[@]}" g++ g++-multilib qemu-user googletest libbenchmark-dev
  zlib1g-dev libisal-dev libdeflate-dev libyuv-dev clang libclang-rt-14-dev
  bochs bochs-term bochsbios vgabios grub-pc-bin grub-common xorriso mtools openssl)
# The Wine tier: Wine's loader and user32 (32-bit), a virtual X display, and setxkbmap for
# a keyboard layout with dead keys.
WINE_TIER_PACKAGES=(wine wine32:i386 xvfb x11-xkb-utils)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The Wine tier (tests/wine/) runs the 32-bit Wine, whose packages are i386 ones.
enable_i386_packages() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  echo "== adding the i386 architecture to dpkg (for wine32)"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" dpkg --add-architecture i386
}

build() {  # build <preset>
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}

fuzz_seconds="${FUZZ_SECONDS:-30}"

case "${1:-}" in
  dist)
    install_missing "${DIST_PACKAGES[@]}"
    build win32
    if [ -n "${SIGN_PFX:-}" ]; then
      # Signed copies and their bundle; dist/ keeps the reproducible unsigned build.
      tools/release/sign.sh dist/signed
      ls -l dist/signed/
    fi
    ls -l dist/
    ;;
  test)
    enable_i386_packages
    install_missing "${TEST_PACKAGES[@]}" "${WINE_TIER_PACKAGES[@]}"
    tests/wine/get_qemu.sh build/wine  # qemu-i386 10 for the Wine tier, unpacked, not installed
    build win32
    build host32
    build native
    build fuzz
    status=0
    echo "== checks of the shipped code, read from the DLL build's objects"
    ctest --preset win32 -j "$(nproc)" || status=1
    echo "== the same DLL bytes from a second build in another folder"
    tests/reproducible/same_bytes.sh || status=1
    echo "== native tests (x86_64)"
    ctest --preset native -j "$(nproc)" || status=1
    echo "== fuzz targets (${fuzz_seconds}s each)"
    FUZZ_SECONDS="$fuzz_seconds" ctest --preset fuzz -j "$(nproc)" || status=1
    echo "== host32 tests (the shipped DLLs in the stand-in host, under qemu-i386; and the Wine tier)"
    ctest --preset host32 -j "$(nproc)" || status=1
    exit $status
    ;;
  bench)
    install_missing "${TEST_PACKAGES[@]}"
    build native
    # Every case of a program in one run, in random order, repeated; the medians are
    # what the tables and plots quote. The JSON of each program goes to build/bench/.
    mkdir -p build/bench
    for b in build/native/bench/*/*_bench; do
      [ -x "$b" ] || continue
      "$b" --benchmark_counters_tabular=true --benchmark_enable_random_interleaving=true \
        --benchmark_repetitions="${BENCH_REPETITIONS:-5}" --benchmark_report_aggregates_only=true \
        --benchmark_out="build/bench/$(basename "$b").json" --benchmark_out_format=json "${@:2}"
    done
    ;;
  loops)
    # Instructions, stack accesses and llvm-mca's cycles per byte of each SIMD kernel's
    # main loop in the DLL objects and in the x86_64 objects, and its cycles per call at
    # 16, 64 and 256 bytes on the path each call runs (traced in the shipped DLLs and in
    # the x86_64 build) (tools/disasm/loop_speed.py; options after "loops" go to it, e.g.
    # --markdown, --only REGEX, --show, --no-calls).
    install_missing "${TEST_PACKAGES[@]}" llvm
    cmake --preset win32 >/dev/null
    cmake --build --preset win32 --target checksums plugin rtaccess
    cmake --preset native >/dev/null
    cmake --build --preset native --target checksums_kernels plugin_kernels rtaccess_kernels call_trace
    cmake --preset host32 >/dev/null
    cmake --build --preset host32 --target call_trace
    python3 tools/disasm/loop_speed.py "${@:2}"
    ;;
  docs)
    # The reference page and the golden --list output of every DLL in dist/, as the
    # plughost_test suite compares them: the page is what plughost --markdown writes,
    # with the DLL's reference text merged in by refpages (which names every
    # registration without an entry and every entry without a registration).
    install_missing "${TEST_PACKAGES[@]}"
    build win32
    build host32
    mkdir -p docs tests/plughost/golden
    skeleton=$(mktemp)
    trap 'rm -f "$skeleton"' EXIT
    status=0
    for dll in dist/*.dll; do
      name=$(basename "$dll" .dll)
      ./plughost --list "$dll" >"tests/plughost/golden/$name.list"
      ./plughost --markdown "$dll" >"$skeleton"
      "${PLUGHOST_QEMU:-qemu-i386}" build/host32/tools/refpages/refpages-i386 "$skeleton" "$name/reference.txt" \
        >"docs/$name.md" || status=1
      echo "== $dll: tests/plughost/golden/$name.list docs/$name.md"
    done
    # The pictures on docs/rtaccess.md, drawn by the built rtaccess.dll (the script says how).
    rm -f docs/images/*.png
    ./plughost dist/rtaccess.dll -f examples/operator_gallery.script >/dev/null || status=1
    echo "== docs/images: $(ls docs/images | wc -l) pictures from examples/operator_gallery.script"
    cmake --build --preset win32 --target bundle  # the release bundle carries the new pages
    exit $status
    ;;
  *)
    sed -n '2,11p' "$0"
    exit 2
    ;;
esac
