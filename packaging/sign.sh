#!/usr/bin/env bash
# Signs Windows files in place with osslsigncode (Authenticode, SHA-256):
#   ZORVEL_SIGN_PFX=cert.pfx [ZORVEL_SIGN_PASSWORD=...] [ZORVEL_SIGN_TIMESTAMP_URL=...] \
#     bash packaging/sign.sh FILE...
# Without a timestamp a signature is valid only as long as the certificate is.
set -euo pipefail
: "${ZORVEL_SIGN_PFX:?names the PKCS#12 file with the code-signing certificate and its key}"
bash "$(dirname "$0")/../scripts/deps.sh" sign >&2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
opts=(-pkcs12 "$ZORVEL_SIGN_PFX" -h sha256 -n Zorvel)
# The password through a file of our own, not on the command line.
if [ -n "${ZORVEL_SIGN_PASSWORD:-}" ]; then
  (umask 077 && printf '%s' "$ZORVEL_SIGN_PASSWORD" >"$tmp/pass")
  opts+=(-readpass "$tmp/pass")
fi
if [ -n "${ZORVEL_SIGN_TIMESTAMP_URL:-}" ]; then
  opts+=(-ts "$ZORVEL_SIGN_TIMESTAMP_URL")
fi
for f in "$@"; do
  osslsigncode sign "${opts[@]}" -in "$f" -out "$tmp/signed" >/dev/null
  cat "$tmp/signed" >"$f"
  rm -f "$tmp/signed"
  echo "signed $f" >&2
done
