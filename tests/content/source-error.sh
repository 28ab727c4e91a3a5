#!/usr/bin/env bash
# A broken source: skimmer_content exits non-zero, names the file and line,
# and neither the output nor a temporary file is left behind.
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'title broken\ninstrument b tone\npattern p\n1: @b C-2 Q-9\norder p\n' > "$work/broken.song"
if "$tool" song "$work/broken.song" "$work/out.mod.tag" --mod "$work/out.mod" 2> "$work/err"; then
  echo "a broken song was accepted"; exit 1
fi
grep -q "^$work/broken.song:4: 'Q-9' is not a note" "$work/err" || { echo "unexpected message:"; cat "$work/err"; exit 1; }
leftover=$(ls "$work" | grep -v -e '^broken.song$' -e '^err$' || true)
[ -z "$leftover" ] || { echo "left behind: $leftover"; exit 1; }
# And a good one writes both forms.
printf 'instrument b tone\npattern p\n1: @b C-2\norder p\n' > "$work/good.song"
"$tool" song "$work/good.song" "$work/good.mod.tag" --mod "$work/good.mod"
[ -s "$work/good.mod.tag" ] && [ -s "$work/good.mod" ]
[ -z "$(ls "$work" | grep '\.part$' || true)" ]
echo ok
