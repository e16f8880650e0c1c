#!/usr/bin/env bash
# Signs the DLLs and plughost.exe of a build with Authenticode (Debian's osslsigncode) and
# writes the signed release bundle beside them:
#   SIGN_PFX=cert.pfx SIGN_PASSWORD=... tools/release/sign.sh SIGNED_DIR
# reads dist/ (or PLUG_DIST_DIR) and the link maps of the win32 build (PLUG_LINK_MAP_DIR,
# default build/win32/link-maps), and writes SIGNED_DIR/<file> for every .dll and .exe and
# SIGNED_DIR/plugins-<version>-win32.zip. The unsigned files stay as they are: a signature
# only adds a certificate table at the end of a file, and taking it off
# (osslsigncode remove-signature) gives back the unsigned bytes.
#   SIGN_PFX              the certificate and its private key, PKCS#12
#   SIGN_PASSWORD         its password (may be empty)
#   SIGN_TIMESTAMP_URL    optional: an RFC 3161 time-stamping service, so that the signatures
#                         stay valid after the certificate expires
set -euo pipefail
cd "$(dirname "$0")/../.."
signed=${1:?usage: SIGN_PFX=FILE SIGN_PASSWORD=... tools/release/sign.sh SIGNED_DIR}
pfx=${SIGN_PFX:?SIGN_PFX names the certificate (PKCS#12) to sign with}
dist=${PLUG_DIST_DIR:-dist}
maps=${PLUG_LINK_MAP_DIR:-build/win32/link-maps}
version=$(head -n1 VERSION)
command -v osslsigncode >/dev/null || { echo "sign.sh: osslsigncode is missing (apt-get install osslsigncode)" >&2; exit 1; }

private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
# The password goes through a file of our own, not the command line that ps shows.
printf '%s' "${SIGN_PASSWORD:-}" >"$private/password"
timestamp=()
[ -n "${SIGN_TIMESTAMP_URL:-}" ] && timestamp=(-ts "$SIGN_TIMESTAMP_URL")

mkdir -p "$signed"
rm -f "$signed"/*.dll "$signed"/*.exe "$signed"/*.zip
for file in "$dist"/*.dll "$dist"/*.exe; do
  name=$(basename "$file")
  osslsigncode sign -pkcs12 "$pfx" -readpass "$private/password" -h sha256 \
    -n "Plug-ins $version: $name" "${timestamp[@]}" -in "$file" -out "$signed/$name" >"$private/log" 2>&1 ||
    { cat "$private/log" >&2; echo "sign.sh: signing $name failed" >&2; exit 1; }
  echo "signed: $signed/$name"
done
python3 tools/release/bundle.py . "$signed" "$maps" "$signed/plugins-$version-win32.zip"
echo "signed bundle: $signed/plugins-$version-win32.zip"
