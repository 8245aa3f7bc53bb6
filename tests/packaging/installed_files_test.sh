#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build as a system would (DESTDIR, prefix /usr) and checks what a desktop reads
# there: the program, the desktop entry, the icon at each size and the AppStream metadata, all
# under one id, passing desktop-file-validate and appstreamcli, and nothing else installed.
# Usage: installed_files_test.sh CMAKE BUILD_DIR APP_ID
set -euo pipefail
cmake="$1"
build="$2"
id="$3"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR="$root" "$cmake" --install "$build" --prefix /usr >"$root.log" 2>&1 ||
    { cat "$root.log" >&2; rm -f "$root.log"; fail "cmake --install"; }
rm -f "$root.log"
usr="$root/usr"
desktop="$usr/share/applications/$id.desktop"
metainfo="$usr/share/metainfo/$id.metainfo.xml"

[ -x "$usr/bin/quillom" ] || fail "no executable bin/quillom"
[ -x "$usr/libexec/quillom/quillom-webpanel" ] || fail "no executable libexec/quillom/quillom-webpanel"

# Errors and warnings alike fail: desktop-file-validate prints nothing for a clean file.
out="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The tree as installed: the metadata's launchable names an installed desktop entry.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"

# One id everywhere.
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
grep -qx "Exec=quillom" "$desktop" || fail "the desktop entry does not start bin/quillom"
grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata's launchable is not $id.desktop"

# The icon, square at each size (a PNG's width and height follow its 16-byte header).
for size in 16 24 32 48 64 128 256 512; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || fail "no icon $png"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png: not a PNG"
    read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}"
done

# Nothing else: no libraries, headers or test programs in the install.
unexpected="$(cd "$root" && find . -type f | grep -v -E \
    "^\./usr/bin/quillom$|^\./usr/libexec/quillom/quillom-webpanel$|^\./usr/share/applications/$id\.desktop$|^\./usr/share/metainfo/$id\.metainfo\.xml$|^\./usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/$id\.png$|^\./usr/share/doc/quillom/(copyright|changelog\.gz)$|^\./usr/share/man/man1/quillom\.1\.gz$" || true)"
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"
echo "installed files: ok"
