#!/usr/bin/env bash
# The instrument's bundle as the LV2 tools see it: its data valid against the LV2 schemas,
# the plug-in, its ports and its preset listed by lv2ls and lv2info.
# Needs BUNDLE (the build tree's kettrik-orvalene.lv2) from the environment.
set -u
bundle=${BUNDLE:?}
uri=http://www.kettrik.example/plugins/kit
# The LV2 specifications' own bundles give the plug-in classes their names.
LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"
export LV2_PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
    failed=$((failed + 1))
    echo "FAIL: $1" >&2
    [ -f "$work/out" ] && cat "$work/out" >&2
}

# lv2_validate reports problems in its output; its exit status does not count them.
if ! lv2_validate "$bundle"/*.ttl >"$work/out" 2>&1 || ! grep -q '^Found 0 errors' "$work/out" ||
    grep -q '^error:' "$work/out"; then
    fail "lv2_validate finds errors in the bundle's data"
fi

lv2ls >"$work/out" 2>&1
grep -qx "$uri" "$work/out" || fail "lv2ls lists the instrument"

lv2info "$uri" >"$work/out" 2>&1 || fail "lv2info describes the instrument"
grep -q 'Class: *Instrument Plugin' "$work/out" || fail "lv2info shows an instrument"
grep -q 'Example kit' "$work/out" || fail "lv2info lists the preset Example kit"
sed -n '/Required Features:/,/Optional Features:/p' "$work/out" |
    grep -q 'http://lv2plug.in/ns/ext/worker#schedule' || fail "lv2info shows the worker as required"
for port in events_in:Events notify:Notify out_l:Out out_r:Out out_pad1:Pad out_pad16:Pad gain:Gain \
    velocity_sensitivity:Velocity base_note:Base; do
    symbol=${port%%:*}
    grep -q "Symbol: *$symbol\$" "$work/out" || fail "lv2info lists port $symbol"
done
grep -q 'Name: *Velocity sensitivity' "$work/out" || fail "the velocity port is named"
grep -q 'Name: *Base note' "$work/out" || fail "the base note port is named"

if [ "$failed" -ne 0 ]; then
    echo "$failed check(s) failed" >&2
    exit 1
fi
echo "LV2 metadata: all checks passed"
