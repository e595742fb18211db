#!/usr/bin/env bash
# Lints the JavaScript the suite ships (the editor's page scripts and the browser extension) with
# ESLint's recommended rules, as tools/eslint pins and configures it. Exit status 77 (skipped) when
# ESLint is not installed (scripts/install-deps.sh installs it with npm ci).
# Usage: eslint.sh SOURCE_DIR
set -euo pipefail
cd "$1"
eslint=tools/eslint/node_modules/.bin/eslint
if [ ! -x "$eslint" ]; then
    echo "ESLint is not installed in tools/eslint (scripts/install-deps.sh)"
    exit 77
fi
"$eslint" --config tools/eslint/eslint.config.mjs --max-warnings 0 markupdesk/scripts webstrip/extension
echo "no findings"
