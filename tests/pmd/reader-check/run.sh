#!/bin/sh
# CTest driver of check.js; exits 77 (skipped) without node or the installed mmd-parser.
here=$(dirname "$0")
if ! command -v node >/dev/null 2>&1; then
  echo "node not found: reader check skipped"
  exit 77
fi
if [ ! -f "$here/node_modules/mmd-parser/package.json" ]; then
  echo "mmd-parser not installed (run npm install in $here): reader check skipped"
  exit 77
fi
exec node "$here/check.js" "$@"
