// Assembles the web folder around the compiled game: the page, the manifest, the icons, the
// licence notices and the offline worker with this build's id. The module's three files
// (slogmire.js, .wasm, .data) come from the C++ build (tools/web/build.sh writes them into the
// folder) or from --module DIR.
//
//   node tools/web/assemble.mjs [--out DIR] [--module DIR]
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath, pathToFileURL } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const MODULE_FILES = ['slogmire.js', 'slogmire.wasm', 'slogmire.data'];
const PAGE_FILES = ['index.html', 'page.js', 'page.css', 'manifest.webmanifest'];
const ICONS = [
  { name: 'icon-192.png', size: 192, maskable: false },
  { name: 'icon-512.png', size: 512, maskable: false },
  { name: 'icon-maskable-192.png', size: 192, maskable: true },
  { name: 'icon-maskable-512.png', size: 512, maskable: true },
];

// Everything linked into the module or packed into its data, with the Debian package whose
// copyright file carries the notice (the web build compiles these packages' sources). `uses`
// limits an entry to builds whose sources include that library.
export const NOTICES = [
  { name: 'SDL2', pkg: 'libsdl2-dev' },
  { name: 'SDL2_mixer', pkg: 'libsdl2-mixer-dev' },
  { name: 'Bullet Physics', pkg: 'libbullet-dev' },
  { name: 'SQLite (public domain)', pkg: 'libsqlite3-dev' },
  { name: 'JSON for Modern C++ (nlohmann-json)', pkg: 'nlohmann-json3-dev' },
  { name: 'stb (stb_truetype, stb_rect_pack, stb_image_write)', pkg: 'libstb-dev' },
  { name: '{fmt}', pkg: 'libfmt-dev', uses: /#\s*include\s*[<"]fmt\// },
  { name: 'FreeType', pkg: 'libfreetype-dev', uses: /#\s*include\s*[<"]ft2build\.h/ },
  { name: 'DejaVu fonts', pkg: 'fonts-dejavu-core' },
  { name: 'Emscripten runtime and system libraries (musl, libc++, libc++abi, compiler-rt)', pkg: 'emscripten' },
];

class BuildError extends Error {}

function sha256(data) {
  return crypto.createHash('sha256').update(data).digest('hex');
}

/** The build id: a hash over every file's name and content, so any change makes a new one. */
export function buildId(dir, names) {
  const h = crypto.createHash('sha256');
  for (const name of [...names].sort()) {
    h.update(name + '\0' + sha256(fs.readFileSync(path.join(dir, name))) + '\n');
  }
  return h.digest('hex').slice(0, 16);
}

function sourcesMatch(re, dir = path.join(ROOT, 'src')) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      if (sourcesMatch(re, p)) return true;
    } else if (/\.(c|cc|cpp|h|hpp)$/.test(entry.name) && re.test(fs.readFileSync(p, 'utf8'))) {
      return true;
    }
  }
  return false;
}

export function licenceText(docRoot = '/usr/share/doc') {
  const parts = [
    'Slogmire for the web: notices of the libraries compiled into slogmire.wasm and of the font',
    'packed into slogmire.data. Each section is the Debian copyright file of the package whose',
    'sources were built.',
    '',
  ];
  const missing = [];
  for (const n of NOTICES) {
    if (n.uses && !sourcesMatch(n.uses)) continue;
    const file = path.join(docRoot, n.pkg, 'copyright');
    let text;
    try {
      text = fs.readFileSync(file, 'utf8');
    } catch {
      missing.push(`${file} (package ${n.pkg})`);
      continue;
    }
    let version = '';
    try {
      version = execFileSync('dpkg-query', ['-W', '-f=${Version}', n.pkg], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      // Not a dpkg system: the notice stands without a version.
    }
    const title = `${n.name}${version ? ` (Debian ${n.pkg} ${version})` : ` (${n.pkg})`}`;
    parts.push('='.repeat(78), title, '='.repeat(78), '', text.trimEnd(), '');
  }
  if (missing.length) {
    throw new BuildError(`licence notices missing: ${missing.join(', ')}; ./tools/web.sh installs these packages`);
  }
  return parts.join('\n');
}

function iconCacheDir() {
  const script = path.join(ROOT, 'tools', 'make_icon.py');
  return path.join(ROOT, 'build-web', 'icons', sha256(fs.readFileSync(script)).slice(0, 12));
}

/** Draws the icons once per version of the drawing script, in parallel. */
async function icons() {
  const dir = iconCacheDir();
  fs.mkdirSync(dir, { recursive: true });
  const todo = ICONS.filter((i) => !fs.existsSync(path.join(dir, i.name)));
  await Promise.all(todo.map((i) => new Promise((resolve, reject) => {
    const tmp = path.join(dir, `.${i.name}.${process.pid}`);
    const args = [path.join(ROOT, 'tools', 'make_icon.py'), '--size', String(i.size), ...(i.maskable ? ['--maskable'] : []), tmp];
    const p = spawn('python3', args, { stdio: ['ignore', 'inherit', 'inherit'] });
    p.on('error', (e) => reject(new BuildError(`python3 for the icons: ${e.message}`)));
    p.on('exit', (code) => {
      if (code !== 0) return reject(new BuildError(`tools/make_icon.py ${args.slice(1).join(' ')} failed (exit ${code})`));
      fs.renameSync(tmp, path.join(dir, i.name)); // whole or absent, for parallel builds
      resolve();
    });
  })));
  return dir;
}

function writeAtomic(file, data) {
  const tmp = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(tmp, data);
  fs.renameSync(tmp, file);
}

export async function assemble({ out = path.join(ROOT, 'build-web', 'dist'), module: moduleDir, web = path.join(ROOT, 'web'), quiet = false } = {}) {
  out = path.resolve(out);
  fs.mkdirSync(out, { recursive: true });
  if (moduleDir) {
    for (const f of MODULE_FILES) {
      const from = path.join(moduleDir, f);
      if (!fs.existsSync(from)) throw new BuildError(`${from} is missing (--module ${moduleDir})`);
      fs.copyFileSync(from, path.join(out, f));
    }
  }
  const absent = MODULE_FILES.filter((f) => !fs.existsSync(path.join(out, f)));
  if (absent.length) {
    const how = fs.existsSync(path.join(ROOT, 'tools', 'web', 'build.sh'))
      ? 'tools/web/build.sh should have written it'
      : 'tools/web/build.sh, which compiles the game for the web, is not in this checkout';
    throw new BuildError(`the game's module is missing from ${out}: ${absent.join(', ')} (${how})`);
  }

  const sizes = {};
  for (const f of MODULE_FILES) sizes[f] = fs.statSync(path.join(out, f)).size;
  for (const f of PAGE_FILES) {
    let data = fs.readFileSync(path.join(web, f));
    if (f === 'index.html') {
      const marker = '<!--slog:build-->';
      const html = data.toString('utf8');
      if (!html.includes(marker)) throw new BuildError(`${path.join(web, f)}: the ${marker} marker is missing`);
      // Sizes for the progress bar, which a compressed response's length would not give.
      data = html.replace(marker, `<script>window.slogBuild = ${JSON.stringify({ sizes })};</script>`);
    }
    if (f === 'manifest.webmanifest') {
      try {
        JSON.parse(data.toString('utf8'));
      } catch (e) {
        throw new BuildError(`${path.join(web, f)}: not JSON: ${e.message}`);
      }
    }
    writeAtomic(path.join(out, f), data);
  }
  const iconDir = await icons();
  for (const i of ICONS) fs.copyFileSync(path.join(iconDir, i.name), path.join(out, i.name));
  writeAtomic(path.join(out, 'LICENSES.txt'), licenceText());

  const files = [...PAGE_FILES, ...MODULE_FILES, ...ICONS.map((i) => i.name), 'LICENSES.txt'];
  const id = buildId(out, files);
  const worker = fs.readFileSync(path.join(web, 'sw.js'), 'utf8');
  if (!worker.includes("'@BUILD@'") || !worker.includes('@FILES@')) {
    throw new BuildError(`${path.join(web, 'sw.js')}: the @BUILD@ and @FILES@ markers are missing`);
  }
  writeAtomic(path.join(out, 'sw.js'), worker.replace("'@BUILD@'", JSON.stringify(id)).replace('@FILES@', JSON.stringify(files)));

  let bytes = 0;
  let gz = 0;
  for (const f of [...files, 'sw.js']) {
    const data = fs.readFileSync(path.join(out, f));
    bytes += data.length;
    gz += f.endsWith('.png') ? data.length : zlib.gzipSync(data, { level: 6 }).length;
  }
  if (!quiet) {
    const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
    console.log(`web folder ${path.relative(process.cwd(), out) || '.'}: build ${id}, ${files.length + 1} files, ${mb(bytes)} (${mb(gz)} compressed)`);
  }
  return { id, files, bytes, gz };
}

async function main(argv) {
  const opts = {};
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if ((a === '--out' || a === '--module' || a === '--web') && i + 1 < argv.length) opts[a.slice(2)] = argv[++i];
    else throw new BuildError(`unknown or incomplete option ${a}\nusage: assemble.mjs [--out DIR] [--module DIR]`);
  }
  await assemble(opts);
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  main(process.argv.slice(2)).catch((e) => {
    console.error(`assemble: ${e instanceof BuildError ? e.message : e.stack}`);
    process.exit(1);
  });
}
