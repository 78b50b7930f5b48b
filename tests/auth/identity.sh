#!/usr/bin/env bash
# Runs identity_tests against the identity stand-in, started here over HTTPS with a test authority.
# Usage: identity.sh <identity_tests> <identity stand-in folder>
set -euo pipefail
tests=$1 standin=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
"$root/tools/standins/tls/make-test-ca.sh" "$work/tls" >/dev/null
printf '{"tls_dir": "%s", "ready_file": "%s"}\n' "$work/tls" "$work/ready" >"$work/identity.json"
node "$standin/server.mjs" "$work/identity.json" >"$work/identity.log" 2>&1 &
standin_pid=$!
trap 'kill $standin_pid 2>/dev/null; rm -rf "$work"' EXIT
source "$root/tests/e2e/wait.sh"
wait_until 30 test -s "$work/ready" || { echo "the identity stand-in did not start"; cat "$work/identity.log"; exit 1; }
field() { node -e 'process.stdout.write(String(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"))[process.argv[2]]))' "$work/ready" "$1"; }
TASKLARK_TEST_IDENTITY_LOGIN_BASE=$(field base) TASKLARK_TEST_CA_FILE=$work/tls/ca.crt \
  IDENTITY_TENANT=$(field tenant) IDENTITY_CLIENT=$(field client_id) "$tests"
