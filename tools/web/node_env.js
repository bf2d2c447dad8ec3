// A program of the web build run by node sees the caller's environment, as the native
// binary does (emscripten otherwise gives it a made-up one): SLOG_ASSETS_DIR, HOME, TMPDIR...
Module['preRun'] = (Module['preRun'] || []).concat(function () {
  for (var k in process.env) ENV[k] = process.env[k];
});
