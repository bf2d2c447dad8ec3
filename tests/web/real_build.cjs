// Where the web tests find the real game's web folder (build-web/dist, as ./tools/web.sh build
// leaves it; SLOG_WEB_MODULE names another web folder). Outside
// tools/test.sh a test that needs it is skipped, with the reason, when it is missing; inside
// (SLOG_WEB_REAL=1, which builds it first) a missing build is an error.
'use strict';
const fs = require('fs');
const path = require('path');

const dir = path.resolve(process.env.SLOG_WEB_MODULE ||
  path.join(__dirname, '..', '..', 'build-web', 'dist'));
const missing = !['slogmire.wasm', 'index.html'].every((f) => fs.existsSync(path.join(dir, f)));
if (missing && process.env.SLOG_WEB_REAL === '1')
  throw new Error(`no web build in ${dir} (slogmire.wasm, index.html): ./tools/web.sh build makes it`);

module.exports = {
  realDir: dir,
  // For node:test's `skip`: false when the build is there, else why the test cannot run.
  realSkip: missing ? `no web build in ${dir}: ./tools/web.sh build makes it` : false,
};
