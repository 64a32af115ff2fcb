#!/usr/bin/env bash
# The signing step of a release (packaging/sign.sh) with a throwaway self-signed
# code-signing certificate: Zorvel.scr and the MSI verify against it, and the
# unsigned ones do not.
#   signing.sh SOURCE_DIR DIST_DIR WINDOWS_BUILD_DIR VERSION
set -euo pipefail
src=$1 dist=$2 v=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
openssl req -x509 -newkey rsa:2048 -keyout key.pem -out cert.pem -days 2 -nodes \
  -subj "/CN=Zorvel release test" -addext extendedKeyUsage=codeSigning 2>/dev/null
openssl pkcs12 -export -inkey key.pem -in cert.pem -out cert.pfx -passout pass:throwaway
unzip -q "$dist/Zorvel-$v-windows-x64.zip" Zorvel.scr
cp "$dist/Zorvel-$v-x64.msi" Zorvel.msi
for f in Zorvel.scr Zorvel.msi; do
  if osslsigncode verify -CAfile cert.pem -in "$f" >/dev/null 2>&1; then
    fail "unsigned $f verifies"
  fi
done
ZORVEL_SIGN_PFX=$tmp/cert.pfx ZORVEL_SIGN_PASSWORD=throwaway bash "$src/packaging/sign.sh" Zorvel.scr Zorvel.msi
for f in Zorvel.scr Zorvel.msi; do
  osslsigncode verify -CAfile cert.pem -in "$f" >verify.log 2>&1 || { cat verify.log; fail "signed $f does not verify"; }
  grep -q "Zorvel release test" verify.log || fail "$f is not signed by the test certificate"
done
# A signed program still starts as a Windows program.
head -c2 Zorvel.scr | grep -q MZ || fail "signing broke Zorvel.scr"
echo "Zorvel.scr and the MSI sign and verify"
