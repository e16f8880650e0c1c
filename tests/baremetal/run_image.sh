#!/bin/sh
# Boots the test image under Bochs and judges the run by the image's closing line.
#
#   run_image.sh IMAGE_ELF DIST_DIR WORK_DIR [CPU_MODEL [REQUIREMENT]]
#
# The ISO is put together here, at every run, from the image and the DLLs now in
# DIST_DIR, so the run always checks the shipped files as they are. REQUIREMENT goes on
# the image's command line: what the model must offer (see image_main.cpp), so that a
# model without it fails the run instead of passing on other paths. Bochs's built-in
# debugger stops before the first instruction and is told to continue; its display
# is the terminal one (Debian's build has no headless display), given a plain
# terminal type and no controlling terminal so it never draws on the caller's.
# Bochs exits with status 1 even after a clean shutdown: only the printed line
# "N passed, 0 failed" (with N > 0) counts as success.
set -eu
image=$1 dist=$2 work=$3 model=${4:-tigerlake} requirement=${5:-require-avx512}

for tool in bochs grub-mkrescue xorriso; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (./build.sh test installs it)"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work/iso/boot/grub"
cp "$image" "$work/iso/boot/baremetal_image.elf"
for dll in rtaccess checksums blockext plugin inputtap; do
  cp "$dist/$dll.dll" "$work/iso/boot/" || { echo "FAIL: $dist/$dll.dll is missing (build the win32 preset)"; exit 1; }
done
sed "s/@REQUIREMENT@/$requirement/" "$(dirname "$0")/grub.cfg" >"$work/iso/boot/grub/grub.cfg"
grub-mkrescue --fonts= --locales= --themes= -o "$work/baremetal.iso" "$work/iso" >"$work/grub-mkrescue.log" 2>&1 ||
  { cat "$work/grub-mkrescue.log"; exit 1; }

cat >"$work/bochsrc" <<RC
megs: 128
cpu: model=$model, ips=100000000, reset_on_triple_fault=0
romimage: file=/usr/share/bochs/BIOS-bochs-latest, options=fastboot
vgaromimage: file=/usr/share/bochs/VGABIOS-lgpl-latest
ata0-master: type=cdrom, path=$work/baremetal.iso, status=inserted
boot: cdrom
port_e9_hack: enabled=1
display_library: term
speaker: enabled=0
clock: sync=none
log: $work/bochs.log
panic: action=fatal
RC
echo c >"$work/debugger_commands"

start=$(date +%s)
detach=
command -v setsid >/dev/null 2>&1 && detach=setsid
TERM=dumb $detach timeout 240 bochs -q -f "$work/bochsrc" -rc "$work/debugger_commands" \
  </dev/null >"$work/output.txt" 2>"$work/bochs-stderr.txt" || true
end=$(date +%s)

# The image's own lines: from its first line to its closing line.
sed -n '/^test image: started/,/^[0-9]* passed, [0-9]* failed$/p' "$work/output.txt" | tee "$work/image.txt"
echo "bochs ($model): $((end - start)) s"
closing=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$work/image.txt" | tail -n 1 || true)
case "$closing" in
  "") echo "FAIL: the image printed no closing line; the end of what Bochs printed:"
      tail -n 20 "$work/output.txt"; tail -n 5 "$work/bochs-stderr.txt"; exit 1 ;;
  "0 passed, "*) exit 1 ;;
  *", 0 failed") exit 0 ;;
  *) exit 1 ;;
esac
