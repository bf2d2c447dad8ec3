// A small static file server for the web folder: GET and HEAD only, no directory listings,
// nothing outside the folder. Used by tools/web-run.sh (loopback, a free port) and by
// tools/web.sh (localhost, or the LAN over HTTPS).
//
//   node serve.mjs DIR [--host H] [--port P] [--tls CERT KEY] [--gzip] [--extra URLPATH FILE]
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import zlib from 'node:zlib';
import { pathToFileURL } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  // instantiateStreaming refuses any other type.
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
  '.crt': 'application/x-x509-ca-cert',
};
const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.wasm', '.data', '.txt', '.svg']);

/** Maps a request path to a file inside root, or null when it names anything outside it. */
export function resolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  const rel = path.relative(root, file);
  if (rel.startsWith('..') || path.isAbsolute(rel)) return null;
  return file;
}

/**
 * Starts serving root. Resolves to {server, port, url, close()}. Options: host (default
 * 127.0.0.1), port (0: a free one), tls {cert, key} (PEM), gzip (compress where the browser
 * accepts it), extra {'/url': file} (files served beside the folder), log (a function per request).
 */
export function serve(root, opts = {}) {
  root = path.resolve(root);
  if (!fs.statSync(root, { throwIfNoEntry: false })?.isDirectory()) {
    return Promise.reject(new Error(`serve: ${root} is not a folder`));
  }
  const extra = opts.extra || {};
  const gzipCache = new Map(); // file -> {mtimeMs, size, body}

  function handler(req, res) {
    const url = new URL(req.url, 'http://x');
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let file = extra[url.pathname];
    if (!file) {
      file = resolveInside(root, url.pathname);
      if (file && url.pathname.endsWith('/')) file = path.join(file, 'index.html');
    }
    let st = file && fs.statSync(file, { throwIfNoEntry: false });
    if (st?.isDirectory()) {
      // Relative links in index.html need the trailing slash.
      res.writeHead(301, { Location: url.pathname + '/' + url.search }).end();
      return;
    }
    if (!st?.isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      opts.log?.(req, 404);
      return;
    }
    const ext = path.extname(file).toLowerCase();
    const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}"`;
    const headers = {
      'Content-Type': TYPES[ext] || 'application/octet-stream',
      // Always revalidate: a new build must reach the service worker's install at once.
      'Cache-Control': 'no-cache',
      ETag: etag,
      'X-Content-Type-Options': 'nosniff',
    };
    if (req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers).end();
      opts.log?.(req, 304);
      return;
    }
    let body;
    try {
      body = fs.readFileSync(file);
    } catch (e) {
      res.writeHead(500, { 'Content-Type': 'text/plain' }).end(`cannot read ${url.pathname}\n`);
      opts.log?.(req, 500);
      return;
    }
    if (opts.gzip && COMPRESSIBLE.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      let hit = gzipCache.get(file);
      if (!hit || hit.mtimeMs !== st.mtimeMs || hit.size !== st.size) {
        hit = { mtimeMs: st.mtimeMs, size: st.size, body: zlib.gzipSync(body, { level: 6 }) };
        gzipCache.set(file, hit);
      }
      body = hit.body;
      headers['Content-Encoding'] = 'gzip';
      headers.Vary = 'Accept-Encoding';
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
    opts.log?.(req, 200);
  }

  const server = opts.tls ? https.createServer({ cert: opts.tls.cert, key: opts.tls.key }, handler)
                          : http.createServer(handler);
  // A browser keeps connections open; closing must not wait for them.
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(opts.port ?? 0, opts.host ?? '127.0.0.1', () => {
      server.off('error', reject);
      const { port } = server.address();
      const host = opts.host && opts.host !== '0.0.0.0' && opts.host !== '::' ? opts.host : '127.0.0.1';
      resolve({
        server,
        port,
        url: `${opts.tls ? 'https' : 'http'}://${host.includes(':') ? `[${host}]` : host}:${port}/`,
        close: () => new Promise((done) => {
          for (const s of sockets) s.destroy();
          server.close(() => done());
        }),
      });
    });
  });
}

async function main(argv) {
  const usage = 'usage: serve.mjs DIR [--host H] [--port P] [--tls CERT KEY] [--gzip] [--extra URLPATH FILE]';
  const opts = { extra: {} };
  let dir;
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const need = (n) => {
      if (i + n >= argv.length) throw new Error(`${a} needs ${n} value${n > 1 ? 's' : ''}\n${usage}`);
      return argv.slice(i + 1, (i += n) + 1);
    };
    if (a === '--host') [opts.host] = need(1);
    else if (a === '--port') {
      const [p] = need(1);
      opts.port = Number(p);
      if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) throw new Error(`--port ${p}: not a port number`);
    } else if (a === '--tls') {
      const [cert, key] = need(2);
      opts.tls = { cert: fs.readFileSync(cert), key: fs.readFileSync(key) };
    } else if (a === '--gzip') opts.gzip = true;
    else if (a === '--extra') {
      const [u, f] = need(2);
      opts.extra[u] = path.resolve(f);
    } else if (a.startsWith('-')) throw new Error(`unknown option ${a}\n${usage}`);
    else if (dir) throw new Error(`one folder only\n${usage}`);
    else dir = a;
  }
  if (!dir) throw new Error(usage);
  const s = await serve(dir, { ...opts, log: (req, code) => code >= 400 && console.error(`${code} ${req.url}`) });
  console.log(`serving ${path.resolve(dir)} at ${s.url}`);
  const stop = () => s.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  main(process.argv.slice(2)).catch((e) => {
    console.error(`serve: ${e.message}`);
    process.exit(2);
  });
}
