#!/usr/bin/env bash
# The menu entry, the AppStream metadata and the manual pages pass the standard checkers.
#   bash tests/system/check_metadata.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
source_dir="$(cd "${1:?usage: check_metadata.sh SOURCE-DIR BUILD-DIR}" && pwd)"
build="$(cd "${2:?usage: check_metadata.sh SOURCE-DIR BUILD-DIR}" && pwd)"
app_id=io.github.varnholt.Tabulon
status=0
fail() {
  echo "check_metadata: $*" >&2
  status=1
}

desktop="$source_dir/packaging/$app_id.desktop"
# Hints are advice; anything else desktop-file-validate prints is an error or a warning.
findings="$(desktop-file-validate "$desktop" 2>&1 | grep -v ': hint: ' || true)"
[[ -z "$findings" ]] || fail "desktop entry: $findings"

appstreamcli validate --no-net "$source_dir/packaging/$app_id.metainfo.xml" >/dev/null ||
  fail "metainfo: $(appstreamcli validate --no-net "$source_dir/packaging/$app_id.metainfo.xml" 2>&1)"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
  "$source_dir/packaging/$app_id.metainfo.xml" || fail "the metainfo does not launch $app_id.desktop"

for page in tabulon.1 varnholt-install.1 varnholt-prep.1 progman.1 tabulon-replay.1 varnholt-script.5; do
  roff="$build/packaging/man/$page"
  [[ -s "$roff" ]] || { fail "no manual page $roff"; continue; }
  warnings="$(LC_ALL=C.UTF-8 groff -man -ww -z "$roff" 2>&1)"
  [[ -z "$warnings" ]] || fail "$page: $warnings"
  # Each page names its subject and gives the sections a reader looks for; a file format has
  # no exit status.
  sections=(NAME SYNOPSIS DESCRIPTION EXAMPLES 'SEE ALSO')
  [[ "$page" == *.1 ]] && sections+=('EXIT STATUS')
  for section in "${sections[@]}"; do
    grep -q "^\.SH $section\$" "$roff" || fail "$page has no $section section"
  done
done
grep -q 'varnholt-script\\fR(5)' "$build/packaging/man/varnholt-prep.1" ||
  fail "varnholt-prep.1 does not name varnholt-script(5)"
exit $status
