#!/usr/bin/env bash
# Puts qemu-i386 10.0 from Debian's bookworm-backports into a build folder, without
# installing it: the system's qemu-user (7.2) stays as it is. Wine run by qemu 7.2
# spends most of a minute of qemu's own time in every process it starts; 10.0 does
# not. Only the one binary is kept (a static program).
#   tests/wine/get_qemu.sh FOLDER      (writes FOLDER/qemu-i386; as root or through sudo)
set -euo pipefail
folder=$1
target="$folder/qemu-i386"
if [ -x "$target" ] && "$target" --version | grep -q 'version 10\.'; then
  exit 0
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if ! apt-cache policy qemu-user 2>/dev/null | grep -q 'bookworm-backports'; then
  if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "== adding Debian's bookworm-backports to apt's sources (nothing is installed from it)"
    printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' 'Components: main' \
      'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
      "${sudo[@]}" tee /etc/apt/sources.list.d/debian-backports.sources >/dev/null
  fi
  "${sudo[@]}" apt-get update -q
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# apt's download user must be able to write there.
chmod 777 "$scratch"
(cd "$scratch" && apt-get download -q 'qemu-user/bookworm-backports')
dpkg-deb -x "$scratch"/qemu-user_*.deb "$scratch/unpacked"
mkdir -p "$folder"
cp "$scratch/unpacked/usr/bin/qemu-i386" "$target.partial"
mv "$target.partial" "$target"
"$target" --version | head -1
