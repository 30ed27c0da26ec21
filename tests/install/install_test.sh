#!/usr/bin/env bash
# Installs the built program into a staging root, as `cmake --install` with
# DESTDIR does for a package, and checks what lands there with the tools a
# desktop and a distribution read it with.
#
#   install_test.sh CHECK BUILD_DIR SOURCE_DIR VERSION
#
# CHECK is one of: desktop-entry, metainfo, man-page, icons, deb-package
# (which also runs lintian on the package and fails on any error it finds).
set -euo pipefail

check=$1 build=$2 source=$3 version=$4
work=$(mktemp -d -t linkweir-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
share=$stage/usr/share

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# Runs a validator; it passes when it succeeds and has nothing to say.
quietly() {
    local said
    if ! said=$("$@" 2>&1) || [[ -n $said ]]; then
        fail "$*:"$'\n'"$said"
    fi
}
key() { sed -n "s/^$1=//p" "$2"; }

check_desktop_entry() {
    local entry=$share/applications/linkweir.desktop
    [[ -f $entry ]] || { fail "no menu entry at ${entry#"$stage"}"; return; }
    quietly desktop-file-validate "$entry"
    [[ ";$(key Categories "$entry")" == *";Utility;"* ]] || fail "the entry is not filed under Utility"
    local program icon
    program=$(key Exec "$entry" | cut -d' ' -f1)
    [[ -x $stage/usr/bin/$program ]] || fail "Exec names '$program', which is not installed in usr/bin"
    icon=$(key Icon "$entry")
    [[ -f $share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "Icon names '$icon', which the icon theme lacks"
    # The installed program runs from where it was put.
    local answer
    answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$stage/usr/bin/$program" --version) || fail "the installed program fails"
    [[ $answer == "Linkweir $version" ]] || fail "the installed program says '$answer'"
}

check_metainfo() {
    local files=("$share"/metainfo/*.metainfo.xml)
    [[ ${#files[@]} -eq 1 && -f ${files[0]} ]] || { fail "expected one metainfo file, found: ${files[*]}"; return; }
    local info=${files[0]} said
    # On its own, and as a software centre reads it, with the menu entry.
    for validation in "validate --no-net $info" "validate-tree --no-net $stage/usr"; do
        # shellcheck disable=SC2086
        said=$(appstreamcli $validation 2>&1) || fail "appstreamcli $validation:"$'\n'"$said"
        if grep -qE '^[EW]:' <<<"$said"; then
            fail "appstreamcli $validation warns:"$'\n'"$said"
        fi
    done
    local id launchable newest binary
    id=$(xmllint --xpath 'string(/component/id)' "$info")
    [[ $(basename "$info") == "$id.metainfo.xml" ]] || fail "the file is not named after the id $id"
    launchable=$(xmllint --xpath 'string(/component/launchable[@type="desktop-id"])' "$info")
    [[ -f $share/applications/$launchable ]] || fail "launchable '$launchable' is not installed"
    binary=$(xmllint --xpath 'string(/component/provides/binary)' "$info")
    [[ -x $stage/usr/bin/$binary ]] || fail "provided binary '$binary' is not installed"
    newest=$(xmllint --xpath 'string(/component/releases/release[1]/@version)' "$info")
    [[ $newest == "$version" ]] || fail "the newest release is '$newest', the program is $version"
    [[ -n $(xmllint --xpath 'string(/component/screenshots/screenshot[@type="default"]/image)' "$info") ]] ||
        fail "no default screenshot"
}

check_man_page() {
    local page=$share/man/man1/linkweir.1.gz
    [[ -f $page ]] || { fail "no manual page at ${page#"$stage"}"; return; }
    # man and groff say nothing but the page, and groff nothing at all.
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -P cat -l "$page" 2>&1 >/dev/null) || fail "man cannot show the page"
    [[ -z $warnings ]] || fail "man warns:"$'\n'"$warnings"
    gzip -dc "$page" >"$work/linkweir.1"
    quietly groff -man -ww -z -Tutf8 "$work/linkweir.1"
    local whatis
    whatis=$(lexgrog "$page") || fail "lexgrog cannot read the NAME section"
    [[ $whatis == *'"linkweir - '* ]] || fail "whatis line: $whatis"
    [[ $(sed -n 's/^\.TH .*"Linkweir \([^"]*\)".*/\1/p' "$work/linkweir.1") == "$version" ]] || fail "the page is not of version $version"
    # Every option the program offers is described, and no other.
    local rendered offered described
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -P cat -l "$page" 2>/dev/null)
    offered=$(env -u DISPLAY "$stage/usr/bin/linkweir" --help | grep -oE -- '--[a-z-]+' | sort -u)
    described=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$rendered" | grep -oE -- '--[a-z-]+' | sort -u)
    [[ $offered == "$described" ]] || fail "options offered: $(echo $offered); described: $(echo $described)"
}

check_icons() {
    local size png svg=$share/icons/hicolor/scalable/apps/linkweir.svg
    for size in 16 32 48 64 128; do
        png=$share/icons/hicolor/${size}x${size}/apps/linkweir.png
        if [[ ! -f $png ]]; then
            fail "no $size pixel icon"
            continue
        fi
        [[ $(identify -format '%m %wx%h' "$png") == "PNG ${size}x${size}" ]] || fail "$png is $(identify -format '%m %wx%h' "$png")"
    done
    [[ -f $svg ]] || { fail "no scalable icon"; return; }
    [[ $(rsvg-convert -w 128 -h 128 "$svg" | identify -format '%wx%h' -) == 128x128 ]] || fail "the scalable icon does not render"
    # The PNG files are renderings of the drawings as they are now.
    for size in 16 32 48 64 128; do
        local drawing=$source/data/icons/linkweir.svg
        [[ $size == 16 ]] && drawing=$source/data/icons/linkweir-16.svg
        rsvg-convert -w "$size" -h "$size" "$drawing" -o "$work/fresh-$size.png"
        local differing
        differing=$(compare -metric AE -fuzz 3% "$work/fresh-$size.png" "$source/data/icons/linkweir-$size.png" null: 2>&1) || true
        [[ $differing == 0 ]] || fail "linkweir-$size.png differs from its drawing in $differing pixels; run scripts/render_icons.sh"
    done
}

check_deb_package() {
    (cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { fail "cpack:"$'\n'"$(cat "$work/cpack.log")"; return; }
    local deb=("$work"/package/*.deb)
    [[ -f ${deb[0]} ]] || { fail "cpack made no .deb"; return; }
    [[ $(dpkg-deb -f "${deb[0]}" Package) == linkweir ]] || fail "package name $(dpkg-deb -f "${deb[0]}" Package)"
    [[ $(dpkg-deb -f "${deb[0]}" Version) == "$version" ]] || fail "package version $(dpkg-deb -f "${deb[0]}" Version)"
    [[ $(dpkg-deb -f "${deb[0]}" Depends) == *libqt6widgets6* ]] || fail "no dependency on Qt's widgets: $(dpkg-deb -f "${deb[0]}" Depends)"
    # The same files as the install, no more and no fewer.
    local packaged installed
    packaged=$(dpkg-deb -c "${deb[0]}" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./|/|' | sort)
    installed=$(cd "$stage" && find . -type f | sed 's|^\./|/|' | sort)
    [[ $packaged == "$installed" ]] || fail "packaged and installed files differ:"$'\n'"$(diff <(echo "$installed") <(echo "$packaged"))"
    # As Debian's own checker sees it: no error, and its warnings shown.
    if ! command -v lintian >/dev/null; then
        fail "lintian is not installed (Debian's lintian), so the package went unchecked"
        return
    fi
    local said
    # Its caches go where the rest of this check goes. It ends with 1 when it
    # finds an error; any other failure is its own.
    local status=0
    TMPDIR=$work lintian --tag-display-limit 0 "${deb[0]}" >"$work/lintian.log" 2>&1 || status=$?
    if [[ $status -gt 1 ]]; then
        fail "lintian could not check the package (status $status):"$'\n'"$(cat "$work/lintian.log")"
        return
    fi
    said=$(grep -E '^[EW]:' "$work/lintian.log") || true
    if grep -q '^E:' <<<"$said"; then
        fail "lintian finds errors:"$'\n'"$said"
    elif [[ -n $said ]]; then
        echo "lintian warns:"$'\n'"$said"
    fi
}

case $check in
desktop-entry) check_desktop_entry ;;
metainfo) check_metainfo ;;
man-page) check_man_page ;;
icons) check_icons ;;
deb-package) check_deb_package ;;
*)
    echo "install_test: unknown check '$check'" >&2
    exit 2
    ;;
esac
if ((failures)); then
    exit 1
fi
echo "install_test: $check passed"
