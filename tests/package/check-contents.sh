#!/usr/bin/env bash
# The checks a distribution runs on a package's contents: lintian with no error and no warning,
# desktop-file-validate on the menu entry and appstreamcli on the software-centre listing, both
# as the package installs them, a mailcap note that holds no entry, and one version throughout.
# usage: check-contents.sh DEB
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: check-contents.sh DEB" >&2
  exit 2
fi
deb=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# Info tags are shown too, so that a new one is seen; only errors and warnings fail.
lintian_status=0
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian" || true
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings"

dpkg-deb -x "$deb" "$work/root"
entry=$work/root/usr/share/applications/dropshrink.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
grep -qx 'Exec=dropshrink %F' "$entry" || fail "the menu entry does not run dropshrink %F"
# Offered for folders, the program became the default opener of every folder where none was set.
grep -q '^MimeType=.*inode/directory' "$entry" && fail "the menu entry offers to open folders"
grep -q '^MimeType=.*image/jpeg;' "$entry" || fail "the menu entry offers no image type"

# A mailcap note of the menu entry's name keeps update-mime from making mailcap entries of its
# media types; one line that is not a comment would be an entry.
note=$work/root/usr/lib/mime/packages/dropshrink
[ -f "$note" ] || fail "no mailcap note at /usr/lib/mime/packages/dropshrink"
grep -qv '^[[:space:]]*\(#.*\)\?$' "$note" 2>/dev/null && fail "the mailcap note holds an entry"

# The component id stays "dropshrink" until the project has a domain of its own to name it
# after (a reverse-DNS id is never changed once published); the rest must be clean.
metainfo=$work/root/usr/share/metainfo/dropshrink.metainfo.xml
appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info "$metainfo" ||
  fail "appstreamcli validate: $metainfo"

version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(zcat "$work/root/usr/share/doc/dropshrink/changelog.gz" | dpkg-parsechangelog -l - -S Version)
release_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's newest entry is $changelog_version, the package $version"
[ "$release_version" = "$version" ] ||
  fail "the listing's newest release is $release_version, the package $version"

[ "$failed" -eq 0 ] && echo "package contents: clean"
exit "$failed"
