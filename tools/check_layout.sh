#!/usr/bin/env bash
# Fails when a source file includes a folder above its own, or when code above the kit includes
# a system header for the terminal, the tty or the file system. Layers, lowest first:
# kit, modem, app, screen, comm, phonebook, terminal, xfer, util, options, core; guide and
# remover sit on the kit alone. app may include the *_state.hh headers of the subsystems.
cd "$(dirname "$0")/../src" || exit 2
bad=0
grep -rn '#include "' . | sed -E 's#^\./([^:]*)/[^/:]*:[0-9]+:\#include "(([^"]*)/[^/"]*)".*#\1 \3 \2#' | sort -u |
  awk 'BEGIN { n = split("kit modem app screen comm phonebook terminal xfer util options core", o, " ")
               for (i = 1; i <= n; i++) r[o[i]] = i; r["guide"] = r["remover"] = 2 }
       { split($1, d, "/"); split($2, e, "/")
         if (d[1] == "app" && $3 ~ /_state\.hh$/) next
         if (r[e[1]] > r[d[1]] || index($1, $2 "/") == 1 ||
             ((d[1] == "guide" || d[1] == "remover") && e[1] != "kit" && e[1] != d[1])) { print "upward include: " $0; bad = 1 } }
       END { exit bad }' || bad=1
if grep -rlE '#include <(termios|unistd|fcntl|poll|pty|curses|ncursesw?/[a-z]+|dirent|filesystem|sys/[a-z]+)(\.h)?>' . |
   grep -vE '^\./(kit|modem)/'; then
  echo "system terminal, tty or file header above the kit"; bad=1
fi
exit $bad
