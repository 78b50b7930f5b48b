#!/usr/bin/env bash
# Makes a release that installed copies update to: builds the release program, packs it as the
# bundle kind the build declares, signs the package with minisign, writes the release manifest the
# updater reads, and runs the update's own checks on the result (as an older copy would) before it
# says "ready". Uploading is left to you: the manifest goes where TASKLARK_UPDATE_ENDPOINT points,
# the package where --url says.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<EOF
Usage: tools/release.sh [options]
  --key FILE         minisign secret key (default \$TASKLARK_RELEASE_KEY, else ~/.minisign/minisign.key)
  --url URL          the https folder the package is served from
                     (default: the folder of the build's TASKLARK_UPDATE_ENDPOINT)
  --build DIR        build folder (default build-release/; configured here when new)
  --out DIR          where the release is written (default <build>/release)
  --public-key FILE  check against this public key instead of the one built in (a test key)
  --program NAME     the program target to release (default tasklark; tests use tasklark-test)
EOF
}

key=${TASKLARK_RELEASE_KEY:-$HOME/.minisign/minisign.key}
url="" build=$root/build-release out="" public_key="" program=tasklark
while (($#)); do
  case $1 in
    --key) key=$2 ;;
    --url) url=$2 ;;
    --build) build=$2 ;;
    --out) out=$2 ;;
    --public-key) public_key=$2 ;;
    --program) program=$2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "release.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  (($# >= 2)) || { echo "release.sh: $1 needs a value" >&2; exit 2; }
  shift 2
done
out=${out:-$build/release}
fail() { echo "release.sh: $*" >&2; exit 1; }
command -v minisign >/dev/null || fail "minisign is not installed (tools/apt-packages.txt)"
[[ -r $key ]] || fail "no secret key at $key (--key, or TASKLARK_RELEASE_KEY)"

# A build folder of its own, so a release never picks up a test or debug configuration.
if [[ ! -f $build/CMakeCache.txt ]]; then
  "$root/tools/install-deps.sh"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target "${program}_stripped" release_tool
tool=$build/tools/release/release_tool

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
platform=$("$tool" key)
kind=${platform##*-}
version=$("$tool" version)
endpoint=$(cache TASKLARK_UPDATE_ENDPOINT)
# The one kind made here: the program file itself, which a per-user install replaces in place.
[[ $kind == bin ]] ||
  fail "this build declares the bundle kind \"$kind\" (TASKLARK_BUNDLE_TYPE); release.sh packs \"bin\" only"
url=${url:-${endpoint%/*}}
[[ $url == https://* ]] || fail "the package must be served over https, not from \"$url\""

mkdir -p "$out"
package=$program-$version-$platform
rm -f "$out/$package" "$out/$package.minisig"
cp "$build/stripped/$program" "$out/$package"
cp "$build/stripped/$program.debug" "$out/$package.debug"
minisign -S -s "$key" -m "$out/$package" -x "$out/$package.minisig" \
  -t "$program $version $platform" >/dev/null ||
  fail "minisign could not sign the package"
manifest=$out/${endpoint##*/}
"$tool" manifest "${url%/}/$package" "$out/$package.minisig" >"$manifest"

# What an older copy will do with it: check, download, verify, choose the file to install.
"$tool" verify "$manifest" "$out/$package" ${public_key:+"$public_key"} ||
  fail "the release does not pass the update's checks; nothing is ready"
echo "ready: $manifest (serve it at $endpoint)"
echo "       $out/$package (serve it at ${url%/}/$package)"
echo "       $out/$package.debug (its debug info; keep it, do not serve it)"
