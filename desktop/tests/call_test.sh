#!/usr/bin/env bash
# The headless entry: one shell call per run, files under $XDG_CONFIG_HOME/<application id>.
# Usage: call_test.sh <fennel-desktop> <application id>
set -euo pipefail
bin=$1
app_id=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp

expect() {
  local got
  got=$("$bin" --call "$1")
  if [ "$got" != "$2" ]; then
    echo "call $1"
    echo "  got      $got"
    echo "  expected $2"
    exit 1
  fi
}

expect '{"type":"autosave:write","payload":{"id":"abc-1","contents":"Title: Dawn\n"}}' '{"ok":true}'
[ "$(cat "$tmp/$app_id/autosave/abc-1.fountain")" = "Title: Dawn" ] || { echo "autosave file not where expected"; exit 1; }
expect '{"type":"autosave:read","payload":{"id":"abc-1"}}' '{"ok":true,"value":{"contents":"Title: Dawn\n"}}'
expect '{"type":"autosave:write","payload":{"id":"../abc","contents":"x"}}' '{"ok":false,"error":"bad document id"}'
# Without a window every dialog answers as cancelled.
expect '{"type":"saveFile","payload":{"contents":"x"}}' '{"ok":true,"value":{"cancelled":true}}'
expect '{"type":"backup:choose"}' '{"ok":true,"value":{}}'
expect '{"type":"backup:write","payload":{"contents":"x"}}' '{"ok":false,"error":"no backup file chosen"}'
expect '{}' '{"ok":false,"error":"unknown message type: "}'
# --save-to plays the writer in the dialog.
"$bin" --save-to "$tmp/mirror.fountain" --call '{"type":"backup:choose"}' >/dev/null
expect '{"type":"backup:write","payload":{"contents":"Title: Mirror\n"}}' '{"ok":true}'
[ "$(cat "$tmp/mirror.fountain")" = "Title: Mirror" ] || { echo "backup file not written"; exit 1; }
expect '{"type":"autosave:discard","payload":{"id":"abc-1"}}' '{"ok":true}'
[ -f "$tmp/$app_id/discarded/abc-1.fountain" ] || { echo "discarded file not moved aside"; exit 1; }

# A host killed with SIGKILL in the middle of a long run of autosave writes leaves every file
# whole: each holds exactly one of the texts written to it, and a new host lists them all.
filler=$(printf 'x%.0s' $(seq 1 30000))
text_for() { # id round -> the exact text written
  printf 'Title: %s\n\nround %d\n%s\nEND\n' "$1" "$2" "${filler:0:$((($2 * 7919) % 30000))}"
}
json_for() {
  printf '{"type":"autosave:write","payload":{"id":"%s","contents":"Title: %s\\n\\nround %d\\n%s\\nEND\\n"}}\n' \
    "$1" "$1" "$2" "${filler:0:$((($2 * 7919) % 30000))}"
}
calls() {
  for round in $(seq 1 5000); do json_for "crash-$((round % 5))" "$round"; done
}
: > "$tmp/replies"
"$bin" --calls < <(calls) >> "$tmp/replies" &
host=$!
while [ "$(wc -l < "$tmp/replies")" -lt 400 ]; do
  kill -0 "$host" 2>/dev/null || { echo "the host ended before it was killed"; exit 1; }
  sleep 0.05
done
kill -KILL "$host"
wait "$host" 2>/dev/null || true
[ "$(wc -l < "$tmp/replies")" -lt 5000 ] || { echo "the run ended before the kill"; exit 1; }
for k in 0 1 2 3 4; do
  file="$tmp/$app_id/autosave/crash-$k.fountain"
  round=$(sed -n 3p "$file" | sed 's/^round //')
  text_for "crash-$k" "$round" > "$tmp/expected"
  cmp -s "$file" "$tmp/expected" || { echo "crash-$k.fountain is not whole after the kill"; exit 1; }
done
listed=$("$bin" --call '{"type":"autosave:list"}')
for k in 0 1 2 3 4; do
  case $listed in
    *'"id":"crash-'$k'","title":"crash-'$k'"'*) ;;
    *) echo "crash-$k is not offered after the restart: $listed"; exit 1 ;;
  esac
done
case $listed in *tmp*) echo "a temporary file is listed: $listed"; exit 1 ;; esac

echo "desktop --call: all calls answered as expected"
