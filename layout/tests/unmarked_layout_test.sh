#!/usr/bin/env bash
# Scripts without presentation marks print exactly as they did before the marks were
# read: every corpus file and the generated reference script give the same layout (page
# starts, lines, positions), PDF and plain text, byte for byte, as the digests recorded.
# The corpus files that do hold a mark are checked without it: the Fountain file without its
# marked line, the Final Draft file without its styled run's style.
set -euo pipefail

fennel="$1"
gen_script="$2"
here="$(dirname "$0")"
corpus="$here/../../tests/corpus"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$gen_script" >"$work/reference.fountain"
"$gen_script" --english 40 7 >"$work/english.fountain"
grep -v '^> THE END <$' "$corpus/night-bus.fountain" >"$work/night-bus-unmarked.fountain"
sed 's/ Style="Bold"//' "$corpus/monsoon.fdx" >"$work/monsoon-unstyled.fdx"

failed=0
checked=0
while read -r name kind digest; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  input="$corpus/$name"
  [ -f "$input" ] || input="$work/$name"
  case "$kind" in
    layout) actual="$("$fennel" layout --json "$input" 2>/dev/null | sha256sum | cut -c1-64)" ;;
    layout-numbers)
      actual="$("$fennel" layout --json --numbers "$input" 2>/dev/null | sha256sum | cut -c1-64)"
      ;;
    pdf | txt)
      "$fennel" convert "$input" "$work/out.$kind" 2>/dev/null
      actual="$(sha256sum <"$work/out.$kind" | cut -c1-64)"
      ;;
    *)
      echo "FAIL: unknown kind $kind" >&2
      exit 1
      ;;
  esac
  checked=$((checked + 1))
  if [ "$actual" != "$digest" ]; then
    echo "FAIL: $name ($kind) no longer prints as it did" >&2
    failed=1
  fi
done <"$here/unmarked_layouts.sha256"
[ "$checked" -ge 30 ] || {
  echo "FAIL: only $checked digests checked" >&2
  exit 1
}
exit "$failed"
