// The static server and the web folder's assembly.
import assert from 'node:assert/strict';
import { execSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { test } from 'node:test';
import { assemble } from '../../tools/web/assemble.mjs';
import { serve } from '../../tools/web/serve.mjs';
import { makeModule, ROOT, tmpDir } from './lib.mjs';

function get(port, urlPath, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: urlPath, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('the server keeps to its folder and speaks plain HTTP caching', async () => {
  const root = tmpDir('slog-serve-');
  fs.mkdirSync(path.join(root, 'site', 'sub'), { recursive: true });
  fs.writeFileSync(path.join(root, 'secret.txt'), 'outside');
  fs.writeFileSync(path.join(root, 'site', 'index.html'), '<!doctype html><p>page</p>'.repeat(50));
  fs.writeFileSync(path.join(root, 'site', 'game.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  fs.writeFileSync(path.join(root, 'site', 'sub', 'index.html'), 'sub');
  const s = await serve(path.join(root, 'site'));
  try {
    for (const p of ['/../secret.txt', '/%2e%2e/secret.txt', '/..%2fsecret.txt', '/sub/../../secret.txt', '/%00', '/nothing', '/%zz']) {
      assert.equal((await get(s.port, p)).status, 404, p);
    }
    const page = await get(s.port, '/');
    assert.equal(page.status, 200);
    assert.equal(page.headers['content-type'], 'text/html; charset=utf-8');
    assert.equal(page.headers['cache-control'], 'no-cache');
    assert.equal((await get(s.port, '/game.wasm')).headers['content-type'], 'application/wasm');
    assert.deepEqual([(await get(s.port, '/sub')).status, (await get(s.port, '/sub')).headers.location], [301, '/sub/']);
    assert.equal((await get(s.port, '/', { headers: { 'If-None-Match': page.headers.etag } })).status, 304);
    const head = await get(s.port, '/', { method: 'HEAD' });
    assert.deepEqual([head.status, head.body.length, Number(head.headers['content-length'])], [200, 0, page.body.length]);
    assert.equal((await get(s.port, '/', { method: 'POST' })).status, 405);
  } finally {
    await s.close();
  }
  const z = await serve(path.join(root, 'site'), { gzip: true });
  try {
    const plain = await get(z.port, '/');
    assert.equal(plain.headers['content-encoding'], undefined);
    const packed = await get(z.port, '/', { headers: { 'Accept-Encoding': 'gzip, br' } });
    assert.equal(packed.headers['content-encoding'], 'gzip');
    assert.ok(packed.body.length < plain.body.length);
    assert.deepEqual(zlib.gunzipSync(packed.body), plain.body);
  } finally {
    await z.close();
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('the web folder: every file in the worker\'s list, an id that follows the content, the notices', async () => {
  const out = tmpDir('slog-dist-');
  const mod = tmpDir('slog-module-');
  try {
    await assert.rejects(assemble({ out, quiet: true }), /the game's module is missing .*slogmire\.js, slogmire\.wasm, slogmire\.data/);
    makeModule(mod, { label: 'A' });
    const first = await assemble({ out, module: mod, quiet: true });
    const again = await assemble({ out, module: mod, quiet: true });
    assert.equal(again.id, first.id, 'the same files make the same build');
    makeModule(mod, { label: 'A' }); // new random bytes
    const changed = await assemble({ out, module: mod, quiet: true });
    assert.notEqual(changed.id, first.id);

    const worker = fs.readFileSync(path.join(out, 'sw.js'), 'utf8');
    assert.ok(worker.includes(`const BUILD = "${changed.id}";`));
    const listed = JSON.parse(/const FILES = (\[.*\]);/.exec(worker)[1]);
    assert.deepEqual(listed, changed.files);
    assert.deepEqual(fs.readdirSync(out).filter((f) => !f.endsWith('.tmp')).sort(), [...listed, 'sw.js'].sort());
    const html = fs.readFileSync(path.join(out, 'index.html'), 'utf8');
    assert.deepEqual(JSON.parse(/window\.slogBuild = (\{.*?\});/.exec(html)[1]).sizes['slogmire.wasm'],
                     fs.statSync(path.join(out, 'slogmire.wasm')).size);

    const notices = fs.readFileSync(path.join(out, 'LICENSES.txt'), 'utf8');
    const titles = notices.split('\n').filter((l, i, a) => a[i - 1]?.startsWith('====') && a[i + 1]?.startsWith('===='));
    for (const lib of ['SDL2 ', 'SDL2_mixer ', 'Bullet Physics ', 'SQLite ', 'JSON for Modern C++ ', 'stb ', 'DejaVu fonts ', 'Emscripten ']) {
      assert.ok(titles.some((t) => t.startsWith(lib)), `a notice for ${lib}`);
    }
    // Libraries the sources may or may not use are listed exactly when they are.
    const uses = (re) => execSync(`grep -rlE '${re}' src || true`, { cwd: ROOT, encoding: 'utf8' }).trim() !== '';
    assert.equal(titles.some((t) => t.startsWith('{fmt} ')), uses('#\\s*include\\s*[<"]fmt/'));
    assert.equal(titles.some((t) => t.startsWith('FreeType ')), uses('#\\s*include\\s*[<"]ft2build\\.h'));
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
    fs.rmSync(mod, { recursive: true, force: true });
  }
});
