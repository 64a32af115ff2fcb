#!/usr/bin/env bash
# Writes the Debian changelog from CHANGELOG.md, which is the one account of the
# changes: each "## <version> (<yyyy-mm-dd>)" entry becomes one stanza, its list
# items the stanza's items; HTML comments are left out.
#   debchangelog.sh CHANGELOG.md >changelog
set -euo pipefail
maintainer="Zorvel project <zorvel@example.org>"
awk -v maintainer="$maintainer" '
  function close_entry() {
    if (version != "") {
      cmd = "LC_ALL=C date -u -R -d \"" day " 00:00:00\""
      cmd | getline stamp; close(cmd)
      printf "\n -- %s  %s\n", maintainer, stamp
    }
  }
  /<!--/ { comment = 1 }
  comment { if (/-->/) comment = 0; next }
  /^## / {
    close_entry()
    if (version != "") print ""
    version = $2; day = $3; gsub(/[()]/, "", day)
    printf "zorvel (%s) unstable; urgency=medium\n\n", version
    next
  }
  version == "" { next }
  /^- / { sub(/^- /, ""); print "  * " $0; next }
  /^  +[^ ]/ { sub(/^ +/, ""); print "    " $0; next }
  END { close_entry() }
' "$1"
