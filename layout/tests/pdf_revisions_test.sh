#!/usr/bin/env bash
# Revision pages as the crew reads them, judged by pdftotext -bbox: an asterisk at the right
# edge beside exactly the lines of the changed elements and where something was deleted, the
# set and its date beside the number of exactly the pages that hold a current change, and
# the sets on the title page. --revisions chooses the sets whose marks print.
set -euo pipefail

fennel="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Three script pages split by forced breaks: the current set (Pink, 2) changed page 2 — a
# line of "Zebra", a paragraph of them and a deletion before "Quokka" — and an earlier set
# (Blue, 1) changed page 3.
zebras="$(printf 'Zebra %.0s' {1..40})Zebra."
yaks="$(printf 'Yak %.0s' {1..30})Yak."
filler=""
for i in $(seq 1 12); do
  filler+="{\"type\":\"action\",\"text\":\"Filler paragraph $i stays as it was.\",\"lang\":null},"
done
cat >"$work/ferry.json" <<JSON
{"title":"Ferry","elements":[
{"type":"scene_heading","text":"EXT. JETTY - DUSK","lang":null},
$filler
{"type":"action","text":"===","lang":null},
{"type":"action","text":"Quokka comes first, unchanged.","lang":null,"deletedBefore":2},
{"type":"action","text":"Plain words between.","lang":null},
{"type":"action","text":"Zebra crossing.","lang":null,"revision":2},
{"type":"action","text":"More plain words.","lang":null},
{"type":"action","text":"$zebras","lang":null,"revision":2},
{"type":"action","text":"===","lang":null},
{"type":"action","text":"$yaks","lang":null,"revision":1},
{"type":"action","text":"The end of it.","lang":null}],
"revisions":{"sets":[{"id":1,"name":"Blue","color":"#8eb8e5","date":"2026-12-01"},
{"id":2,"name":"Pink","color":"#f4a7c3","date":"2026-12-16"}],"current":2}}
JSON

# Per page: "asterisk Y" for each asterisk, "line Y" for each line that must carry one
# (every line holding a marked word, the first line of the element after a deletion), and
# "header" when the page's top line names a set.
marks() {
  pdftotext -bbox "$1" - | awk -F'"' -v marked="$2" '
    /<page / { page++ }
    /<word / {
      word = $0; sub(/.*">/, "", word); sub(/<.*/, "", word)
      x = $2 + 0; y = sprintf("%.0f", $4)
      if (word == "*") { if (x < 557 || x > 559) print page, "misplaced", x; else print page, "asterisk", y }
      else if (word ~ ("^(" marked ")")) print page, "line", y
      if (word == "Rev." && $4 < 50) print page, "header"
    }' | sort -u
}

expect() { # pdf marked-words expected-lines
  local got
  got="$(marks "$1" "$2")"
  [ "$got" == "$(sort -u <<<"$3")" ] || fail "$1: expected
$3
got
$got"
}

# The lines that must carry an asterisk, from the same PDF's own positions.
lines_of() { # pdf words → "page asterisk y" for each line holding one of the words
  marks "$1" "$2" | awk '$2 == "line" { print $1, "asterisk", $3; print $1, "line", $3 }'
}

"$fennel" convert "$work/ferry.json" "$work/current.pdf" 2>"$work/stderr" || fail "convert exited $?"
[ ! -s "$work/stderr" ] || fail "unexpected messages: $(cat "$work/stderr")"
pages="$(pdfinfo "$work/current.pdf" | awk '/^Pages:/ {print $2}')"
[ "$pages" -eq 4 ] || fail "expected a title page and three script pages, got $pages"

# Current set only: Zebra's lines and Quokka's line on page 3 of the file; the header there.
want="$(lines_of "$work/current.pdf" 'Zebra|Quokka')
3 header"
expect "$work/current.pdf" 'Zebra|Quokka' "$want"
[ "$(lines_of "$work/current.pdf" 'Zebra' | grep -c ' line ')" -ge 4 ] ||
  fail "the paragraph of Zebras should run over several lines"

# The header reads as the page's number line.
header="$(pdftotext -f 3 -l 3 -layout "$work/current.pdf" - | head -3 | tr -s ' ' ' ')"
[[ "$header" == *"Pink Rev. 16/12/2026 2."* ]] || fail "page 2's header: $header"

# The title page lists the sets.
title="$(pdftotext -f 1 -l 1 "$work/current.pdf" - | tr -s ' \n' '  ')"
[[ "$title" == *"Blue Rev. 01/12/2026"* && "$title" == *"Pink Rev. 16/12/2026"* ]] ||
  fail "the title page does not list the sets: $title"

# Every set: Blue's Yaks on page 4 too, still without a header there.
"$fennel" convert "$work/ferry.json" "$work/all.pdf" --revisions all 2>/dev/null
want="$(lines_of "$work/all.pdf" 'Zebra|Quokka|Yak')
3 header"
expect "$work/all.pdf" 'Zebra|Quokka|Yak' "$want"

# None: no asterisk, no header.
"$fennel" convert "$work/ferry.json" "$work/none.pdf" --revisions none 2>/dev/null
expect "$work/none.pdf" 'NOTHING' ""

# On A4 the asterisks keep their distance from the text.
"$fennel" convert "$work/ferry.json" "$work/a4.pdf" --paper a4 2>/dev/null
want="$(lines_of "$work/a4.pdf" 'Zebra|Quokka')
3 header"
expect "$work/a4.pdf" 'Zebra|Quokka' "$want"

# A bad choice is a usage error.
if "$fennel" convert "$work/ferry.json" "$work/bad.pdf" --revisions some 2>/dev/null; then
  fail "--revisions some was accepted"
fi

# The layout shows each marked line and its asterisk with the set.
"$fennel" layout "$work/ferry.json" --json >"$work/layout.json"
count="$(grep -o '"revision":2' "$work/layout.json" | wc -l)"
expected=$(($(lines_of "$work/current.pdf" 'Zebra|Quokka' | grep -c ' line ') * 2))
[ "$count" -eq "$expected" ] || fail "the layout shows $count marks, expected $expected"

# The analysis lists the sets and how many elements each marks.
analysis="$("$fennel" analyze "$work/ferry.json" --json)"
[[ "$analysis" == *'"revisions":[{"id":1,"name":"Blue","color":"#8eb8e5","date":"2026-12-01","marked":1},{"id":2,"name":"Pink","color":"#f4a7c3","date":"2026-12-16","marked":2}]}' ]] ||
  fail "the analysis does not count the sets' marks: $analysis"
