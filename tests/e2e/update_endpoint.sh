# Sourced by the update scripts after common.sh: a test authority, a throw-away minisign key and the
# update stand-in serving $out/files over HTTPS; the test programs trust both through the
# environment. Needs $out and $minisign. Defines:
#   sign NAME                       signs files/NAME into files/NAME.minisig
#   manifest VERSION NAME [PATH]    a release manifest offering files/NAME (or PATH) with its signature
standin=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools/standins" && pwd)
need_tools openbox xdotool import convert node
[[ -x $minisign ]] || { echo "FAIL: minisign is not installed (tools/apt-packages.txt)"; exit 1; }

"$standin/tls/make-test-ca.sh" "$out/tls"
mkdir -p "$out/files" "$out/key" "$out/app"
"$minisign" -G -W -p "$out/key/pub" -s "$out/key/sec" >/dev/null 2>&1

node "$standin/update/server.mjs" "$out/tls" "$out/files" >"$out/standin.txt" 2>&1 & standin_pid=$!
trap 'kill $standin_pid 2>/dev/null' EXIT
source "$E2E_WAIT"
wait_until 20 grep -q "^listening " "$out/standin.txt"
base=https://localhost:$(sed -n "s/^listening //p" "$out/standin.txt")
arch=$(uname -m)

sign() {
  "$minisign" -S -s "$out/key/sec" -m "$out/files/$1" -x "$out/files/$1.minisig" \
    -t "tasklark 0.83.0" >/dev/null 2>&1
}
manifest() {
  printf '{"version":"%s","notes":"test","platforms":{"linux-%s":{"url":"%s%s","signature":"%s"}}}' \
    "$1" "$arch" "$base" "${3:-/files/$2}" "$(base64 -w0 "$out/files/$2.minisig")"
}

export TASKLARK_TEST_CA_FILE=$out/tls/ca.crt
export TASKLARK_TEST_UPDATE_PUBLIC_KEY=$(base64 -w0 "$out/key/pub")
