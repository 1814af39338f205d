#!/usr/bin/env bash
# Signs a copy of the shipped program with tools/sign.sh and a throw-away
# self-signed certificate, then checks the result: osslsigncode accepts the
# signature (and rejects it once a byte of the program changes), the .sha256
# written beside it holds, the resources are those of the unsigned program,
# and, on a host that runs 32-bit x86 programs, the signed program still
# updates a simulated printer end to end under Wine.
# Usage: check_signing.sh <checkout> <Windows x86 build folder>
set -euo pipefail
root=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
name=LMXFirmwareUpdater.exe
program=$build/app/$name
[ -f "$program" ] || { echo "FAIL: no $program: build the windows preset first" >&2; exit 1; }
work=$(mktemp -d /tmp/lmx-signing.XXXXXX)
trap 'rm -rf "$work"' EXIT
signed=$work/signed/$name
fail() { echo "FAIL: $*" >&2; exit 1; }

# Without a certificate nothing is signed.
if env -u LMX_SIGN_PKCS12 "$root/tools/sign.sh" "$program" "$signed" >"$work/unset.log" 2>&1; then
  fail "sign.sh succeeded without a certificate"
fi
[ ! -e "$signed" ] || fail "sign.sh wrote $signed without a certificate"

password='a pass phrase with $pace and "quotes"'
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=LMX throw-away test signer" -addext "extendedKeyUsage=codeSigning" 2>"$work/openssl.log"
openssl pkcs12 -export -out "$work/cert.p12" -inkey "$work/key.pem" -in "$work/cert.pem" \
  -passout "pass:$password" 2>>"$work/openssl.log"
LMX_SIGN_PKCS12=$work/cert.p12 LMX_SIGN_PASSWORD=$password "$root/tools/sign.sh" "$program" "$signed"

osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" >"$work/verify.log" 2>&1 || {
  cat "$work/verify.log"
  fail "osslsigncode rejects the signature"
}
grep -q '^Signature verification: ok' "$work/verify.log" || fail "no 'Signature verification: ok' from osslsigncode"
echo "osslsigncode verify: Signature verification: ok"

# A verifier that accepted anything would make the check above worthless:
# one changed byte in the code must be caught.
cp "$signed" "$work/altered.exe"
printf '\x55' | dd of="$work/altered.exe" bs=1 seek=4096 conv=notrunc status=none
cmp -s "$signed" "$work/altered.exe" && printf '\xaa' | dd of="$work/altered.exe" bs=1 seek=4096 conv=notrunc status=none
if osslsigncode verify -CAfile "$work/cert.pem" -in "$work/altered.exe" >"$work/altered.log" 2>&1; then
  fail "osslsigncode accepts a signed program with a changed byte"
fi
echo "osslsigncode verify: a changed byte is rejected"

(cd "$(dirname "$signed")" && sha256sum -c "$name.sha256") || fail "$signed.sha256 does not check"
/usr/bin/python3 "$root/tests/release/compare_resources.py" "$program" "$signed"

if reason=$("$root/tools/host-runs-x86.sh"); then
  PYTHONPATH=$root/tests/release LMX_SIGNED_PROGRAM=$signed \
    /usr/bin/python3 "$root/tests/e2e/run.py" "$build" signed_update
else
  echo "skipped: the signed program's update end to end under Wine; $reason"
fi
