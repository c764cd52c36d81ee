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
expect '{"type":"autosave:read","payload":{"id":"abc-1"}}' '{"ok":true,"data":{"contents":"Title: Dawn\n"}}'
expect '{"type":"autosave:write","payload":{"id":"../abc","contents":"x"}}' '{"ok":false,"error":"bad document id"}'
# Without a window every dialog answers as cancelled.
expect '{"type":"saveFile","payload":{"contents":"x"}}' '{"ok":true,"data":{"cancelled":true}}'
expect '{"type":"backup:choose"}' '{"ok":true,"data":{}}'
expect '{"type":"backup:write","payload":{"contents":"x"}}' '{"ok":false,"error":"no backup file chosen"}'
expect '{}' '{"ok":false,"error":"unknown message type: "}'
echo "desktop --call: all calls answered as expected"
