#!/usr/bin/env bash
# A signed build, as a maintainer with a certificate makes one (tools/release/sign.sh),
# with a throwaway certificate made here: every DLL and plughost.exe signed, the
# signatures verified by osslsigncode, the signed DLLs loaded by the stand-in host (its PE
# loader reads past the certificate table at the end of the file), and the signature taken
# off again giving back the reproducible unsigned bytes of dist/. The Wine tier
# (tier.sh signed) then runs the signed plughost.exe and DLLs under Wine.
#   signing_test.sh WORK_DIR PLUGHOST_I386
set -uo pipefail
work=${1:?usage: signing_test.sh WORK_DIR PLUGHOST_I386}
runner=${2:?}
cd "$(dirname "$0")/../.."
dist=${PLUG_DIST_DIR:-dist}
qemu=${PLUG_QEMU:-qemu-i386}
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

rm -rf "$work"
mkdir -p "$work"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Throwaway test signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>"$work/openssl.log" &&
  openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout pass:throwaway \
    -out "$work/cert.pfx" 2>>"$work/openssl.log" || { cat "$work/openssl.log"; exit 1; }

SIGN_PFX="$work/cert.pfx" SIGN_PASSWORD=throwaway tools/release/sign.sh "$work/signed" || exit 1
# A wrong password signs nothing.
SIGN_PFX="$work/cert.pfx" SIGN_PASSWORD=wrong tools/release/sign.sh "$work/refused" >/dev/null 2>&1 &&
  fail "sign.sh signed with a wrong password"

version=$(head -n1 VERSION)
files=()
for f in "$dist"/*.dll "$dist"/*.exe; do files+=("$(basename "$f")"); done
for name in "${files[@]}"; do
  signed="$work/signed/$name"
  if ! osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" >"$work/verify.log" 2>&1 ||
    ! grep -q 'Signature verification: ok' "$work/verify.log"; then
    fail "$name: the signature does not verify"
    cat "$work/verify.log"
  fi
  cmp -s "$signed" "$dist/$name" && fail "$name: the signed file has the unsigned bytes"
  osslsigncode remove-signature -in "$signed" -out "$work/unsigned.$name" >/dev/null 2>&1 ||
    fail "$name: the signature cannot be removed"
  cmp "$work/unsigned.$name" "$dist/$name" || fail "$name: without its signature it differs from $dist/$name"
done
echo "signed and verified: ${files[*]}; without their signatures the bytes of $dist"

# The signed DLLs in the stand-in host: the same registrations as the golden listings.
dlls=() listings=()
for name in "${files[@]}"; do
  case "$name" in *.dll) dlls+=("$work/signed/$name") listings+=("tests/plughost/golden/${name%.dll}.list") ;; esac
done
if "$qemu" "$runner" --list "${dlls[@]}" >"$work/signed.list" 2>&1 && diff <(cat "${listings[@]}") "$work/signed.list"; then
  echo "the stand-in host loads the ${#dlls[@]} signed DLLs: $(wc -l <"$work/signed.list") registrations as listed"
else
  fail "the stand-in host does not load the signed DLLs as it loads the unsigned ones"
fi

# The signed bundle holds the signed files, and its sums are theirs.
mkdir -p "$work/bundle"
(cd "$work/bundle" && python3 -m zipfile -e "$work/signed/plugins-$version-win32.zip" .) || fail "no signed bundle"
(cd "$work/bundle/plugins-$version-win32" && sha256sum --quiet -c SHA256SUMS) || fail "the signed bundle's SHA256SUMS"
for name in "${files[@]}"; do
  cmp -s "$work/bundle/plugins-$version-win32/$name" "$work/signed/$name" || fail "the signed bundle's $name is not the signed one"
done
[ $status = 0 ] && echo "the signed bundle holds the signed files and their sums"
exit $status
