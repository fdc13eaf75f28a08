#!/usr/bin/env bash
# Makes the throw-away code-signing certificate of a build that was given none: an authority
# (authority.pem, its key authority.key) and a signer it certifies for code signing (signer.pem,
# signer.key), in FOLDER, readable by the building account alone. The keys are the build's own:
# nothing packs them, and the authority is for checking the signatures in the tests.
# Usage: make-signing-certificate.sh FOLDER
set -euo pipefail
folder=${1:?usage: make-signing-certificate.sh FOLDER}
umask 077
mkdir -p "$folder"
work=$(mktemp -d "$folder/.making.XXXXXX")
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:3072 -nodes -sha256 -days 3650 -subj "/CN=Velkaran throw-away build authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/authority.key" -out "$work/authority.pem" 2>/dev/null
openssl req -newkey rsa:3072 -nodes -sha256 -subj "/CN=Velkaran throw-away signer" \
  -keyout "$work/signer.key" -out "$work/signer.csr" 2>/dev/null
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
  "extendedKeyUsage=codeSigning" "subjectKeyIdentifier=hash" \
  "authorityKeyIdentifier=keyid" >"$work/signer.ext"
openssl x509 -req -sha256 -days 825 -in "$work/signer.csr" -CA "$work/authority.pem" \
  -CAkey "$work/authority.key" -set_serial "0x$(openssl rand -hex 8)" -extfile "$work/signer.ext" \
  -out "$work/signer.pem" 2>/dev/null
# The signer last: its certificate's presence tells the build that the set is whole.
mv "$work/authority.key" "$work/authority.pem" "$work/signer.key" "$folder/"
mv "$work/signer.pem" "$folder/"
