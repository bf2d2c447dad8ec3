#!/bin/sh
# Installs the browser driver pinned by package-lock.json; it drives the system's chromium and
# downloads no browser of its own.
set -eu
cd "$(dirname "$0")"
command -v npm >/dev/null || { echo "install-driver: npm is missing (./tools/web.sh installs it)" >&2; exit 1; }
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json node_modules/.slog-lock
