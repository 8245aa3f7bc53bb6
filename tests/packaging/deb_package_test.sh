#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package with CPack from the build and checks its control fields and its
# contents: the name, version and architecture, a dependency on each runtime package the
# program needs (the libraries it links, Qt WebEngine's helper process, the Chinese font), and
# the installed files under /usr, owned by root, and Debian's lintian finding nothing to warn of.
# Usage: deb_package_test.sh CPACK BUILD_DIR APP_ID VERSION
set -euo pipefail
cpack="$1"
build="$2"
id="$3"
version="$4"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; fail "cpack"; }
debs=("$out"/quillom_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one quillom_*.deb, found: ${debs[*]}"
deb="${debs[0]}"
[ "$(basename "$deb")" = "quillom_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "package file named $(basename "$deb")"

dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillom ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "Maintainer or Description"

# The dependencies' names, without versions; each alternative counts.
depends="$(field Depends | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | sort -u)"
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6webenginecore6 libqt6webenginewidgets6 \
    libqt6webenginecore6-bin libsdl2-2.0-0 libx11-6 libxtst6 libxi6 fonts-wqy-microhei fonts-arphic-uming libc6 \
    libstdc++6; do
    grep -qx "$p" <<<"$depends" || fail "Depends lacks $p: $(field Depends)"
done
# Only runtime packages: no development or build package.
if grep -E -- '-dev$|^(cmake|g\+\+|ninja-build|pkg-config)$' <<<"$depends"; then
    fail "Depends names a build package"
fi

contents="$(dpkg-deb -c "$deb")"
echo "$contents"
files="$(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sort)"
expected="$(
    {
        echo ./usr/bin/quillom
        echo ./usr/libexec/quillom/quillom-webpanel
        echo "./usr/share/applications/$id.desktop"
        echo "./usr/share/metainfo/$id.metainfo.xml"
        echo ./usr/share/doc/quillom/copyright
        echo ./usr/share/doc/quillom/changelog.gz
        echo ./usr/share/man/man1/quillom.1.gz
        for size in 16 24 32 48 64 128 256 512; do
            echo "./usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
        done
    } | sort
)"
[ "$files" = "$expected" ] || fail "package files differ: $(diff <(echo "$expected") <(echo "$files") || true)"
awk '$2 != "root/root" {bad = 1} END {exit bad}' <<<"$contents" || fail "files not owned by root"
grep -q -- '^-rwxr-xr-x .* \./usr/bin/quillom$' <<<"$contents" || fail "bin/quillom not executable"
grep -q -- '^-rwxr-xr-x .* \./usr/libexec/quillom/quillom-webpanel$' <<<"$contents" ||
    fail "the web panel's browser program is not executable"
# Debian's own checks of a package: no error and no warning (an override would carry its reason
# in the package).
lintian --version
lintian --fail-on error,warning --tag-display-limit 0 "$deb" ||
    fail "lintian reports errors or warnings"
echo "debian package: ok"
