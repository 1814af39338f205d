#!/usr/bin/env bash
# Signs a copy of the shipped program with Authenticode and writes the
# SHA-256 of the signed copy beside it. Nothing else needs a certificate:
# an unsigned build stays the default.
# Usage: tools/sign.sh <program.exe> [signed.exe]
#   signed.exe defaults to signed/<name> beside the program.
# Environment:
#   LMX_SIGN_PKCS12        the certificate and its key, a PKCS#12 (.p12/.pfx) file
#   LMX_SIGN_PASSWORD      its password (handed to osslsigncode through a pipe,
#                          never on a command line that other users can see)
#   LMX_SIGN_TIMESTAMP_URL optional RFC 3161 time-stamp server, so the
#                          signature stays valid after the certificate expires
set -euo pipefail
(($# >= 1 && $# <= 2)) || { sed -n '2,/^set /p' "$0" | sed '$d; s/^# \?//' >&2; exit 2; }
program=$1
signed=${2:-$(dirname "$program")/signed/$(basename "$program")}
: "${LMX_SIGN_PKCS12:?set LMX_SIGN_PKCS12 to the PKCS#12 file of the code-signing certificate}"
: "${LMX_SIGN_PASSWORD?set LMX_SIGN_PASSWORD to the password of $LMX_SIGN_PKCS12}"
[ -f "$program" ] || { echo "sign: no program at $program" >&2; exit 1; }
[ "$(realpath -m "$program")" != "$(realpath -m "$signed")" ] || {
  echo "sign: the signed copy must not replace $program" >&2
  exit 1
}

timestamp=()
if [ -n "${LMX_SIGN_TIMESTAMP_URL:-}" ]; then
  timestamp=(-ts "$LMX_SIGN_TIMESTAMP_URL")
fi
mkdir -p "$(dirname "$signed")"
rm -f "$signed"
osslsigncode sign -pkcs12 "$LMX_SIGN_PKCS12" -readpass <(printf '%s' "$LMX_SIGN_PASSWORD") -h sha256 \
  -n "LMX-A20/LMX-B20 firmware updater" "${timestamp[@]}" \
  -in "$program" -out "$signed" >/dev/null
(cd "$(dirname "$signed")" && sha256sum "$(basename "$signed")" >"$(basename "$signed").sha256")
echo "signed: $signed ($(stat -c %s "$signed") bytes)"
echo "  SHA-256 $(cut -d' ' -f1 "$signed.sha256")  (written to $signed.sha256)"
