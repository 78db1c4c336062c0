#!/bin/sh
# The manual page shows every command that the tool's `--help` lists, and,
# where the tool answers `<command> --help`, that command's usage. Prints
# the commands.
#   check_manpage.sh TOOL PAGE
set -eu
. "$(dirname "$0")/module_checks.sh"
tool=$1
page_file=$2

# The manual page names every command that `crestline --help` lists: those of
# a "Commands:"/"Subcommands:" section, else those of its usage lines.
help=$("$tool" --help) || fail "crestline --help failed"
commands=$(echo "$help" | awk '
  /^[A-Za-z ]*[Cc]ommands:[ \t]*$/ { section = 1; indent = -1; next }
  section && /^[ \t]*$/ { section = 0 }
  section { match($0, /^[ \t]*/); if (indent < 0) indent = RLENGTH
            if (RLENGTH == indent) print $1; listed = 1 }
  /^[ \t]+crestline [a-z]/ { usage = usage " " $2 }
  END { if (!listed) print usage }' | tr ' ' '\n' | awk 'NF && !seen[$0]++')
[ -n "$commands" ] || fail "crestline --help lists no command"
sectioned=$(echo "$help" | grep -Ec '^[A-Za-z ]*[Cc]ommands:[[:space:]]*$' || true)
page=$(cd "$(dirname "$page_file")" && MANWIDTH=200 man "./$(basename "$page_file")" 2>&1 | sed 's/.\x08//g')
echo "$page" | grep -q '^NAME' || fail "man $page_file shows no page: $page"
for c in $commands; do
  echo "$page" | grep -q "crestline $c" || fail "the manual page does not show the command $c"
  # Each command's own help is in the page once the tool answers `<command> --help`;
  # a tool whose --help has a commands section must answer it.
  if usage=$("$tool" "$c" --help 2>/dev/null); then
    line=$(echo "$usage" | grep -im1 'usage' | sed -E 's/^[[:space:]]*//; s|[^ ]*/crestline|crestline|')
    [ -z "$line" ] || echo "$page" | grep -qF "$line" ||
      fail "the manual page lacks the usage of $c: $line"
  elif [ "$sectioned" -gt 0 ]; then
    fail "crestline $c --help fails, so the manual page shows no usage of its own for $c"
  fi
done

echo $commands
