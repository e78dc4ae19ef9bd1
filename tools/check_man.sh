#!/usr/bin/env bash
# Renders every manual page with all of groff's warnings on; any warning, or a page
# that is missing, fails.
cd "$(dirname "$0")/../man" || exit 2
bad=0
for page in quorel.1 kestrinal.1 kremove.1 quorel-modem.1; do
  if [[ ! -f $page ]]; then echo "missing: man/$page"; bad=1; continue; fi
  out=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
  if [[ -n $out ]]; then echo "man/$page:"; echo "$out"; bad=1; fi
done
exit $bad
