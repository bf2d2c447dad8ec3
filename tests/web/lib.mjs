// Helpers for the web tests: a web folder around the test module, and runs of tools/web-run.sh.
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { assemble } from '../../tools/web/assemble.mjs';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const FIXTURE = path.join(ROOT, 'tests', 'web', 'fixture', 'slogmire.js');

function leb(n) {
  const out = [];
  do {
    let b = n & 0x7f;
    n >>>= 7;
    if (n) b |= 0x80;
    out.push(b);
  } while (n);
  return out;
}

/** A wasm module exporting trap() (unreachable) and answer() (42), padded to about `kb` KB. */
export function wasmBytes(kb) {
  const section = (id, payload) => [id, ...leb(payload.length), ...payload];
  const name = (s) => [s.length, ...Buffer.from(s)];
  const filler = [...name('filler'), ...crypto.randomBytes(kb * 1024)];
  return Buffer.from([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
    ...section(1, [2, 0x60, 0, 0, 0x60, 0, 1, 0x7f]),
    ...section(3, [2, 0, 1]),
    ...section(7, [2, ...name('trap'), 0, 0, ...name('answer'), 0, 1]),
    ...section(10, [2, 3, 0, 0x00, 0x0b, 4, 0, 0x41, 42, 0x0b]),
    ...section(0, filler),
  ]);
}

export function tmpDir(prefix = 'slog-web-test-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

/** The test module's three files in dir; `label` tells builds apart. */
export function makeModule(dir, { label = 'A', wasmKB = 64, dataKB = 256 } = {}) {
  fs.mkdirSync(dir, { recursive: true });
  fs.copyFileSync(FIXTURE, path.join(dir, 'slogmire.js'));
  fs.writeFileSync(path.join(dir, 'slogmire.wasm'), wasmBytes(wasmKB));
  fs.writeFileSync(path.join(dir, 'slogmire.data'),
                   Buffer.concat([Buffer.from(`SLOGFIXTURE ${label}\n`), crypto.randomBytes(dataKB * 1024)]));
}

/** A whole web folder (the real page, manifest, worker, icons) around the test module. */
export async function makeDist(out, opts = {}) {
  const mod = tmpDir('slog-web-module-');
  try {
    makeModule(mod, opts);
    return await assemble({ out, module: mod, quiet: true });
  } finally {
    fs.rmSync(mod, { recursive: true, force: true });
  }
}

/** Runs tools/web-run.sh; resolves to {code, stderr, trace}. */
export function webRun(args, { dist, env = {}, cwd = ROOT, script, traceFile } = {}) {
  const dir = tmpDir('slog-web-run-');
  const scriptFile = path.join(dir, 'script.txt');
  traceFile ||= path.join(dir, 'trace.txt');
  if (script !== undefined) fs.writeFileSync(scriptFile, script);
  const argv = [...args, ...(script !== undefined ? [scriptFile, traceFile] : [])];
  return new Promise((resolve) => {
    const p = spawn(path.join(ROOT, 'tools', 'web-run.sh'), argv, {
      cwd,
      env: { ...process.env, ...(dist ? { SLOG_WEB_DIR: dist } : {}), ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stderr = '';
    let stdout = '';
    p.stderr.on('data', (d) => { stderr += d; });
    p.stdout.on('data', (d) => { stdout += d; });
    p.on('exit', (code) => {
      const trace = fs.existsSync(traceFile) ? fs.readFileSync(traceFile, 'utf8') : null;
      fs.rmSync(dir, { recursive: true, force: true });
      resolve({ code, stderr, stdout, trace, pid: p.pid });
    });
  });
}

/** The IHDR size of a PNG file. */
export function pngSize(file) {
  const b = fs.readFileSync(file);
  if (b.subarray(0, 8).toString('hex') !== '89504e470d0a1a0a') throw new Error(`${file} is not a PNG`);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}
