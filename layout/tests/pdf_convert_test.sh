#!/usr/bin/env bash
# `fennel convert … .pdf` end to end, judged by independent PDF tools: the file must be
# valid (qpdf), carry its fonts embedded with text maps (pdffonts), and give back the
# script's words, Tamil and Malayalam included, in reading order (pdftotext).
set -euo pipefail

fennel="$1"
script="$(dirname "$0")/pdf_mixed.fountain"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Each expected text must occur after the one before it.
expect_in_order() {
  local text="$1" rest
  shift
  rest="$(tr -s ' \n\f' '  ' <<<"$text")"
  for want in "$@"; do
    [[ "$rest" == *"$want"* ]] || fail "\"$want\" missing or out of order in: $text"
    rest="${rest#*"$want"}"
  done
}

for variant in compressed plain; do
  pdf="$work/$variant.pdf"
  flags=()
  [ "$variant" = plain ] && flags=(--no-compress)
  "$fennel" convert "$script" "$pdf" "${flags[@]}" 2>"$work/stderr" || fail "convert exited $?"
  [ ! -s "$work/stderr" ] || fail "unexpected messages: $(cat "$work/stderr")"

  qpdf --check "$pdf" >"$work/qpdf" || fail "qpdf --check: $(cat "$work/qpdf")"

  fonts="$(pdffonts "$pdf")"
  for name in CourierPrime NotoSansMalayalam NotoSansTamil; do
    grep -Eq "^$name +CID TrueType +Identity-H +yes +no +yes " <<<"$fonts" ||
      fail "$name is not listed as embedded with a text map: $fonts"
  done

  if [ "$variant" = plain ]; then
    ! grep -aq FlateDecode "$pdf" || fail "--no-compress still compressed a stream"
  else
    grep -aq FlateDecode "$pdf" || fail "the page contents are not compressed"
  fi

  expect_in_order "$(pdftotext "$pdf" -)" \
    "THE TEA GARDEN" "written by" "Anna Raman" "15 December 2026" \
    "INT. KITCHEN - DAY" "Anna pours tea into two glasses." \
    "ANNA" "வணக்கம், ரவி. எப்படி இருக்கீங்க?" \
    "RAVI" "നമസ്കാരം. ഞാൻ സുഖമായിരിക്കുന്നു, നന്ദി." \
    "Sit down. The tea is getting cold." "EXT. GARDEN - NIGHT" \
    "(softly)" "இது என் அம்மாவின் தோட்டம்." "എനിക്ക് അറിയാം." "CUT TO:"
done

# Text in a script without a carried font is still written, and the writer is told.
printf 'INT. ROOM - DAY\n\nनमस्ते and ಕನ್ನಡ\n' >"$work/boxes.fountain"
"$fennel" convert "$work/boxes.fountain" "$work/boxes.pdf" 2>"$work/stderr" ||
  fail "convert exited $? for missing scripts"
qpdf --check "$work/boxes.pdf" >/dev/null || fail "qpdf --check failed for missing scripts"
grep -qxF "Saved. Devanagari and Kannada text is in the PDF as empty boxes — the engine does not carry a font for it yet." "$work/stderr" ||
  fail "missing-scripts message: $(cat "$work/stderr")"

echo "pdf convert: ok"
