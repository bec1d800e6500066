#!/usr/bin/env bash
# Printing a listing through a real print server. Starts a private CUPS server (its own
# configuration, spool, log and socket under a temporary folder), adds a cups-pdf queue as its
# default printer, prints the tally roll through the calculator's print service and Qt's CUPS
# support, and reads the PDF that the queue writes. First, with no print server at all, the
# same print goes to a PDF file in the home folder.
# The cups-pdf backend runs only from a server started as root, and it reads its settings from
# /etc/cups/cups-pdf-<queue>.conf: that file is written for a queue of our own and removed at
# the end. Run as another user, the print-server part is skipped (status 77).
#   bash tests/system/cups_print.sh BUILD-DIR
set -euo pipefail
build="$(cd "${1:?usage: cups_print.sh BUILD-DIR}" && pwd)"
probe="$build/bin/print_listing"
work="$(mktemp -d /tmp/tabulon-cups.XXXXXX)"
queue="tabulon-check-$$"
cups_pdf_conf="/etc/cups/cups-pdf-$queue.conf"
cupsd_pid=""
cleanup() {
  if [[ -n "$cupsd_pid" ]]; then
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  rm -f "$cups_pdf_conf"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "cups_print: $*" >&2
  exit 1
}
title="Cups check"
keys="1234.5 + 678 ="

# The printed page: header with the page number, the listing's name, the roll's lines.
check_listing() {  # PDF
  local text
  text="$(pdftotext -layout "$1" -)"
  grep -Eq 'Tabulon - +Page: +1$' <<<"$text" || fail "no page header in $1: $text"
  grep -Eq "^ *$title\$" <<<"$text" || fail "no listing name in $1: $text"
  grep -Eq '^ *1234\.5$' <<<"$text" || fail "no line 1234.5 in $1: $text"
  grep -Eq '\+ +678$' <<<"$text" || fail "no line + 678 in $1: $text"
  grep -Eq '= +1912\.5$' <<<"$text" || fail "no total = 1912.5 in $1: $text"
}

# 1. No print server: the listing goes to a PDF file named after it in the home folder.
mkdir -p "$work/home" && mkdir -p -m 700 "$work/run"
output="$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_RUNTIME_DIR="$work/run" CUPS_SERVER="$work/no-server.sock" \
  QT_QPA_PLATFORM=offscreen timeout 120 "$probe" "$title" "$keys")" || fail "printing without a print server failed"
[[ "$(head -n 1 <<<"$output")" == "printer: pdf $work/home/tabulon-listing.pdf" ]] || fail "without a print server: $output"
# The print service offers a file name made from the listing's, in the folder proposed first.
check_listing "$work/home/$title.pdf"

if [[ $(id -u) -ne 0 ]]; then
  echo "cups_print: not root, the print server part is skipped"
  exit 77
fi

# 2. A private print server with a cups-pdf queue.
for tool in cupsd lpadmin lpstat pdftotext /usr/lib/cups/backend/cups-pdf; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh --test installs it)"
done
ppd="$(find /usr/share/ppd/cups-pdf -name 'CUPS-PDF_noopt.ppd' -print -quit 2>/dev/null)"
[[ -n "$ppd" ]] || fail "the cups-pdf driver is missing (printer-driver-cups-pdf)"

# Filters run as the user lp: the folders they use must be reachable for it.
chmod 755 "$work"
mkdir -p "$work/conf" "$work/spool" "$work/cache" "$work/state" "$work/log" "$work/out" "$work/pdf-log" "$work/tmp"
chmod 1777 "$work/tmp"
cat >"$work/conf/cups-files.conf" <<CONF
ServerRoot $work/conf
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/state
TempDir $work/tmp
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
FileDevice No
CONF
cat >"$work/conf/cupsd.conf" <<CONF
Listen $work/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
# PDF 1.4 keeps the text's Unicode mapping (1.2 turns the fonts into unreadable Type 3 ones).
cat >"$cups_pdf_conf" <<CONF
Out $work/out
AnonDirName $work/out
Spool $work/pdf-log/spool
Log $work/pdf-log
PDFVer 1.4
CONF
cupsd -f -c "$work/conf/cupsd.conf" -s "$work/conf/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER="$work/cups.sock"
for _ in $(seq 100); do
  lpstat -r 2>/dev/null | grep -q 'is running' && break
  kill -0 "$cupsd_pid" 2>/dev/null || { cat "$work/log/cupsd.out" "$work/log/error_log" >&2 2>/dev/null; fail "cupsd ended"; }
  sleep 0.1
done
lpstat -r | grep -q 'is running' || fail "the print server did not start"
# cups-pdf reads PostScript; the cairo renderer turns the calculator's PDF into PostScript whose
# text pdftotext can still read at the other end.
lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" -o pdftops-renderer-default=pdftocairo 2>"$work/lpadmin.err" || { cat "$work/lpadmin.err" >&2; fail "lpadmin failed"; }
lpadmin -d "$queue" 2>>"$work/lpadmin.err" || { cat "$work/lpadmin.err" >&2; fail "lpadmin -d failed"; }

output="$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
  timeout 120 "$probe" "$title" "$keys")" || fail "printing to $queue failed"
[[ "$(head -n 1 <<<"$output")" == "printer: $queue" ]] || fail "the calculator did not print to the server's queue: $output"

pdf=""
for _ in $(seq 600); do
  if [[ -z "$(lpstat -o "$queue" 2>/dev/null)" ]]; then
    pdf="$(find "$work/out" -name '*.pdf' -print -quit)"
    break
  fi
  sleep 0.1
done
[[ -n "$pdf" ]] || {
  lpstat -l -o "$queue" >&2 || true
  cat "$work/log/error_log" "$work/pdf-log"/*_log >&2 2>/dev/null || true
  fail "the queue wrote no PDF"
}
check_listing "$pdf"
echo "cups_print: printed through $queue to $(basename "$pdf")"
