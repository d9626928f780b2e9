#!/usr/bin/env bash
# The published page's own scripts: the unit tests of what they work out
# alone (tests/web, run by node) and eslint's recommended rules, with no
# name hiding another, the browser's own names among them.
set -euo pipefail
cd "$(dirname "$0")/.."
node --test tests/web/
# Debian's eslint finds its modules where Debian's node looks for them.
NODE_PATH=/usr/share/nodejs eslint --no-eslintrc -c tests/web/eslintrc.json -f unix --max-warnings 0 \
  dataserver/web/*.js dataserver/web/*.mjs tests/web/*.mjs
