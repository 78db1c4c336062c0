#!/bin/sh
# Debian's package checker on the package Package.Build made: any error or
# warning fails (the informational tags are shown).
#   check_lintian.sh DEB
set -eu
command -v lintian >/dev/null 2>&1 ||
  { echo "check_lintian: lintian is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
[ -f "$1" ] || { echo "check_lintian: no $1" >&2; exit 1; }
lintian --info --display-info --fail-on error,warning "$1"
echo "check_lintian: no error and no warning on $1"
