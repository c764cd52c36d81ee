#!/usr/bin/env bash
# A feature script written with Fountain's presentation marks prints as writers' tools
# print it, judged by independent PDF tools: no mark on the page (pdftotext), the bold and
# italic faces embedded (pdffonts), THE END centred (pdftotext -bbox), the forced page
# break obeyed, and notes, boneyard, sections and synopses left out.
set -euo pipefail

fennel="$1"
script="$(dirname "$0")/pdf_marks.fountain"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

pdf="$work/ferry.pdf"
"$fennel" convert "$script" "$pdf" 2>"$work/stderr" || fail "convert exited $?"
[ ! -s "$work/stderr" ] || fail "unexpected messages: $(cat "$work/stderr")"
qpdf --check "$pdf" >/dev/null 2>&1 || fail "qpdf finds the file damaged"

text="$(pdftotext "$pdf" -)"
for mark in '====' '**' '_' '[[' ']]' '/*' '*/' '#' '> THE' 'END <'; do
  [[ "$text" != *"$mark"* ]] || fail "the mark \"$mark\" is printed: $text"
done
for hidden in 'ACT ONE' 'ACT TWO' 'misses the last ferry' 'real jetty' 'TICKET OFFICE' 'clerk'; do
  [[ "$text" != *"$hidden"* ]] || fail "\"$hidden\" is printed: $text"
done
flat="$(tr -s ' \n\f' '  ' <<<"$text")"
for shown in 'FADE IN:' 'EXT. JETTY - DUSK' 'The water is very still.' 'NO SWIMMING' \
  'I said six, not seven.' 'Only *cash*.' 'Faster.' 'THE END'; do
  [[ "$flat" == *"$shown"* ]] || fail "\"$shown\" is missing: $text"
done

fonts="$(pdffonts "$pdf")"
for face in CourierPrime CourierPrime-Bold CourierPrime-Italic CourierPrime-BoldItalic; do
  grep -Eq "^[A-Z]{6}\+$face +CID TrueType +Identity-H +yes +yes +yes " <<<"$fonts" ||
    fail "$face is not embedded: $fonts"
done

# The forced page break: the second act opens the last page, which holds nothing else
# of the first.
pages="$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')"
[ "$pages" -eq 3 ] || fail "expected a title page and two script pages, got $pages"
last="$(pdftotext -f 3 -l 3 "$pdf" -)"
[[ "$last" == *"EXT. BACKWATERS - NIGHT"* && "$last" != *"BOATMAN"* ]] ||
  fail "the page break did not start a page: $last"

# THE END sits in the middle of the text column (x 108 to 540).
centre="$(pdftotext -f 3 -l 3 -bbox "$pdf" - | awk -F'"' '
  /<word / && />THE</ { start = $2 }
  /<word / && />END</ { end = $6 }
  END { printf "%.1f", (start + end) / 2 }')"
awk -v c="$centre" 'BEGIN { exit !(c > 323.5 && c < 324.5) }' ||
  fail "THE END is centred at x $centre, not 324"

# Text that only looks like markup is printed, cut material stays cut in the scene numbers,
# a written scene number is printed and counted on from, and the title page's emphasis is
# read as the body's.
cat >"$work/written.fountain" <<'FOUNTAIN'
Title: *The* **Key**

INT. HOUSE - DAY #12A#

!#MeToo is trending.

john_doe_1 wrote 2*3*4 = 24.

\[[hello]] she typed.

/*
INT. CUT - NIGHT

BORIS
Gone.
*/

INT. YARD - DAY

JOHN
.45 caliber, I think.
FOUNTAIN
"$fennel" convert "$work/written.fountain" "$work/written.pdf" --numbers 2>"$work/stderr" ||
  fail "convert exited $?"
written="$(pdftotext -layout "$work/written.pdf" - | tr -s ' ' ' ')"
for shown in 'THE KEY' '12A INT. HOUSE - DAY 12A' '#MeToo is trending.' \
  'john_doe_1 wrote 2*3*4 = 24.' '[[hello]] she typed.' '13 INT. YARD - DAY 13' \
  '.45 caliber, I think.'; do
  [[ "$written" == *"$shown"* ]] || fail "\"$shown\" is missing: $written"
done
for hidden in 'CUT' 'BORIS' 'Gone' '*The*' '**Key**'; do
  [[ "$written" != *"$hidden"* ]] || fail "\"$hidden\" is printed: $written"
done

# An action written on consecutive lines prints them one under the other, and a tab
# indents its line.
printf 'INT. ROOM - DAY\n\nShe runs.\nHe follows.\nThey stop.\n\n\tIndented.\n' \
  >"$work/lines.fountain"
"$fennel" convert "$work/lines.fountain" "$work/lines.pdf" 2>"$work/stderr" ||
  fail "convert exited $?"
lines="$(pdftotext -layout "$work/lines.pdf" - | sed 's/^ *//')"
[[ "$lines" == *$'She runs.\nHe follows.\nThey stop.\n\nIndented.'* ]] ||
  fail "the paragraph's lines are not printed line under line: $lines"
indent="$(pdftotext -bbox "$work/lines.pdf" - | awk -F'"' '/<word / && />Indented.</ { print $2 }')"
start="$(pdftotext -bbox "$work/lines.pdf" - | awk -F'"' '/<word / && />She</ { print $2 }')"
awk -v a="$indent" -v b="$start" 'BEGIN { exit !(a - b > 20 && a - b < 40) }' ||
  fail "the tab does not indent its line: x $indent against $start"
