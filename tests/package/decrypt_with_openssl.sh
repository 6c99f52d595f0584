#!/usr/bin/env bash
# Reads a file that FileManager::saveJson encrypted with nothing but the openssl command line:
# the stored layout (Base64 of tag | IV | AES-256-CTR ciphertext), the key derivation and the
# HMAC check must be exactly what an independent reader expects.
#
#   decrypt_with_openssl.sh <write_sealed_json program> <authentication label> <encryption label>
set -euo pipefail
writer=$1
auth_label=$2
enc_label=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/decrypt.XXXXXX")
trap 'rm -rf "$work"' EXIT

# White space around the joined text does not count: the key is derived from it trimmed.
uuid='  6f1c2a9e-3b7d-4e21-9c55-0d8e7a4b1f30'
mac=$'b8:27:eb:12:34:56\n'
"$writer" "$work" "$uuid" "$mac"

hex() { od -An -v -tx1 | tr -d ' \n'; }
fail() { echo "decrypt_with_openssl: $*" >&2; exit 1; }

joined="$uuid$mac"
joined="${joined#"${joined%%[![:space:]]*}"}"
joined="${joined%"${joined##*[![:space:]]}"}"
device_key=$(printf '%s' "$joined" | openssl base64 -A)
auth_key=$(printf '%s' "$auth_label" | openssl dgst -sha256 -mac HMAC -macopt "key:$device_key" -binary | hex)
enc_key=$(printf '%s' "$enc_label" | openssl dgst -sha256 -mac HMAC -macopt "key:$device_key" -binary | hex)

stored="$work/data/resident.jbin"
[[ -s "$stored" ]] || fail "no file written"
grep -q '^[A-Za-z0-9+/]*=*$' "$stored" || fail "the file is not one line of Base64"
openssl base64 -d -A -in "$stored" -out "$work/raw"

head -c 32 "$work/raw" >"$work/tag"
tail -c +33 "$work/raw" >"$work/body"
head -c 16 "$work/body" >"$work/iv"
tail -c +17 "$work/body" >"$work/ciphertext"

expected_tag=$(openssl dgst -sha256 -mac HMAC -macopt "hexkey:$auth_key" -binary <"$work/body" | hex)
[[ "$(hex <"$work/tag")" == "$expected_tag" ]] || fail "the tag does not authenticate IV and ciphertext"

openssl enc -d -aes-256-ctr -K "$enc_key" -iv "$(hex <"$work/iv")" -in "$work/ciphertext" -out "$work/plain"
cmp "$work/plain" "$work/expected.json" || fail "the decrypted bytes differ from the document"
echo "decrypt_with_openssl: $(wc -c <"$work/plain") bytes read back"
