// tools/web-run.sh against the real page around the test module (fixture/slogmire.js): exit
// codes, crashes, relaunch, the trace's batches, screenshots, a kept profile, and each slogDrive
// request as the page receives it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { makeDist, pngSize, tmpDir, webRun } from './lib.mjs';

let dist;
before(async () => {
  dist = tmpDir('slog-web-dist-');
  await makeDist(dist);
});
after(() => fs.rmSync(dist, { recursive: true, force: true }));

describe('exit codes', { concurrency: 4 }, () => {
  const cases = [
    { name: 'the script ends', script: 'trace 0.000 scene Splash 0\nexit 0', code: 0 },
    { name: 'an expect fails', script: 'stderr level_0.txt:3: expected scene Garage, found MainMenu\nexit 1', code: 1, err: /^level_0\.txt:3: expected scene Garage/m },
    { name: 'the script is wrong', script: 'exit 2', code: 2 },
    { name: 'an exit code the runner has not', script: 'exit 7', code: 3, err: /exited with 7/ },
    { name: 'an uncaught error', script: 'throw', code: 3, err: /uncaught error in the page: fixture: thrown/ },
    { name: 'an unhandled rejection', script: 'reject', code: 3, err: /fixture: rejected/ },
    { name: 'a trap in the wasm code', script: 'trap', code: 3, err: /unreachable/ },
    { name: 'a busy loop', script: 'hang', code: 3, err: /stopped answering for 8 s/, env: { SLOG_WEB_HANG: '8' } },
    { name: 'no exit at all', script: 'quiet', code: 3, err: /no slogExit within 3 s/, env: { SLOG_WEB_TIMEOUT: '3' } },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const r = await webRun([], { dist, script: `trace before\n${c.script}\n`, env: c.env });
      assert.equal(r.code, c.code, r.stderr);
      // What was traced before the end is kept, whatever the end.
      assert.match(r.trace, /^before\n/);
      if (c.err) assert.match(r.stderr, c.err);
    });
  }
});

test('a crashed renderer is exit 3', async () => {
  const profile = tmpDir('slog-web-crash-');
  try {
    const traceFile = path.join(profile, '..', path.basename(profile) + '.trace');
    const run = webRun(['--profile', profile], { dist, traceFile, script: 'trace up\nquiet\n', env: { SLOG_WEB_TIMEOUT: '60' } });
    // The page's renderers carry the profile on their command lines (which Chromium rewrites
    // into one string).
    const arg = (cmd, a) => new RegExp(`(^|[\\s\\0])${a.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}($|[\\s\\0])`).test(cmd);
    const renderers = () => fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).filter((p) => {
      try {
        const cmd = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8');
        return arg(cmd, '--type=renderer') && arg(cmd, `--user-data-dir=${profile}`) && !arg(cmd, '--top-chrome-webui');
      } catch {
        return false;
      }
    });
    const up = () => fs.existsSync(traceFile) && fs.readFileSync(traceFile, 'utf8') === 'up\n';
    for (let i = 0; i < 600 && !up(); i++) await new Promise((r) => setTimeout(r, 50));
    assert.ok(up(), 'the page never traced');
    for (const p of renderers()) process.kill(Number(p), 'SIGSEGV');
    const r = await run;
    assert.equal(r.code, 3, r.stderr);
    assert.match(r.stderr, /the page crashed/);
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(`${profile}.trace`, { force: true });
  }
});

test('batches arrive whole and in order, across relaunches', async () => {
  const script = 'slices 40 25\nlines 3000\nrelaunch\ntrace after the first\nrelaunch\ntrace after the second\nexit 0\n';
  const r = await webRun([], { dist, script, env: { SLOG_WEB_STATS: '1' } });
  assert.equal(r.code, 0, r.stderr);
  const want = [];
  for (let s = 0; s < 40; s++) for (let k = 0; k < 25; k++) want.push(`slice ${s} line ${k}`);
  for (let k = 0; k < 3000; k++) want.push(`line ${k}`);
  want.push('after the first', 'after the second', '');
  assert.equal(r.trace, want.join('\n'));
  // One call per batch: 40 slices, the 3000 lines, one after each relaunch.
  assert.match(r.stderr, /stats: 43 trace calls/);
});

test('screenshots: the page at the end, and the files a script writes', async () => {
  const dir = tmpDir('slog-web-shot-');
  try {
    const r = await webRun(['--screenshot', 'end.png', '--size', '640', '360'], { dist, cwd: dir, script: 'screenshot sub/../frame.png\nexit 1\n' });
    assert.equal(r.code, 1, r.stderr);
    assert.deepEqual(pngSize(path.join(dir, 'end.png')), [640, 360]);
    assert.deepEqual(pngSize(path.join(dir, 'frame.png')), [640, 360]); // the canvas fills the page

    const crash = await webRun(['--screenshot', 'crash.png'], { dist, cwd: dir, script: 'throw\n' });
    assert.equal(crash.code, 3);
    assert.ok(!fs.existsSync(path.join(dir, 'crash.png')), 'no picture of a crashed page');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a kept profile keeps the saved progress; a fresh run starts empty', async () => {
  const profile = tmpDir('slog-web-profile-');
  try {
    let r = await webRun(['--profile', profile], { dist, script: 'store Coins 250\nexit 0\n' });
    assert.equal(r.code, 0, r.stderr);
    r = await webRun(['--profile', profile], { dist, script: 'expect-store Coins 250\nexit 0\n' });
    assert.equal(r.code, 0, r.stderr);
    r = await webRun([], { dist, script: 'expect-store Coins 250\nexit 0\n' });
    assert.equal(r.code, 1);
    assert.match(r.stderr, /expected store Coins 250, found 0/);
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

test('wrong command lines are exit 2, with the reason', async () => {
  for (const [args, err] of [
    [[], /SCRIPT and TRACE are needed/],
    [['--size', '0', '390', 'a', 'b'], /--size 0 390: W must be whole pixels/],
    [['--bogus', 'a', 'b'], /unknown option --bogus/],
    [['/nonexistent/script.txt', '/tmp/x'], /cannot read the script \/nonexistent\/script\.txt: ENOENT/],
  ]) {
    const r = await webRun(args, { dist });
    assert.equal(r.code, 2, `${args.join(' ')}: ${r.stderr}`);
    assert.match(r.stderr, err);
  }
});

// Each request, and what the page's own listeners then saw.
test('slogDrive requests arrive as the browser\'s own events', async () => {
  const pad = (on) => JSON.stringify({ op: 'pad', connected: true, buttons: Array.from({ length: 17 }, (_, i) => on.includes(i)), axes: [0.5, 0, 0, -1] });
  const steps = [
    // Two fingers at once: the second lands, the first moves, then they lift one by one.
    ['{"op":"touch","touches":[{"id":1,"x":100,"y":200}]}', ['touchstart changed 1@100,200 down 1@100,200']],
    ['{"op":"touch","touches":[{"id":1,"x":100,"y":200},{"id":2,"x":700,"y":300}]}', ['touchstart changed 2@700,300 down 1@100,200 2@700,300']],
    ['{"op":"touch","touches":[{"id":1,"x":130,"y":200},{"id":2,"x":700,"y":300}]}', ['touchmove changed 1@130,200 down 1@130,200 2@700,300']],
    ['{"op":"touch","touches":[{"id":2,"x":700,"y":300}]}', ['touchend changed 1@130,200 down 2@700,300']],
    ['{"op":"touch","touches":[]}', ['touchend changed 2@700,300 down -']],
    ['{"op":"click","x":10,"y":20}', ['mousedown 10 20', 'mouseup 10 20', 'click 10 20']],
    ['{"op":"mouse","type":"down","x":30,"y":40}', ['mousedown 30 40']],
    ['{"op":"mouse","type":"up","x":30,"y":40}', ['mouseup 30 40', 'click 30 40']],
    ['{"op":"key","type":"down","key":"ArrowUp"}', ['keydown ArrowUp ArrowUp']],
    ['{"op":"key","type":"up","key":"ArrowUp"}', ['keyup ArrowUp ArrowUp']],
    // Backspace is the back action as well (the page's), and still a key for the game.
    ['{"op":"key","type":"down","key":"Backspace"}', ['back', 'keydown Backspace Backspace']],
    ['{"op":"orientation","angle":270}', ['orientation landscape-secondary 270']],
    ['{"op":"tilt","gamma":-20,"beta":5}', ['tilt 0 5 -20']],
    ['{"op":"orientation","angle":90}', ['orientation landscape-primary 90']],
    ['{"op":"tilt","gamma":15,"beta":-3}', ['tilt 0 -3 15']],
    // Focus elsewhere: a blur, and keys no longer reach the page.
    ['{"op":"focus","on":false}', ['blur']],
    ['{"op":"key","type":"down","key":"a"}', []],
    ['{"op":"focus","on":true}', ['focus']],
    // The browser sends these pairs in either order.
    ['{"op":"visible","on":false}', ['blur', 'visibility hidden'], 'any order'],
    ['{"op":"visible","on":true}', ['focus', 'visibility visible'], 'any order'],
    ['{"op":"size","w":600,"h":900}', ['orientation portrait-primary 0', 'resize 600x900'], 'any order'],
    ['{"op":"size","w":844,"h":390}', ['orientation landscape-primary 90', 'resize 844x390'], 'any order'],
    [pad([0, 3]), ['gamepadconnected standard Slogmire test pad (STANDARD GAMEPAD)']],
    ['{"op":"network","on":false}', ['network 0', 'offline']],
    ['{"op":"network","on":true}', ['network 1', 'online']],
  ];
  let script = steps.map(([req]) => `drive ${req}\ntrace --\n`).join('');
  script += 'pad-state\nlink http://slogmire.localhost/LICENSES.txt\n';
  script += 'drive {"op":"visible","on":false}\nframes 300\ndrive {"op":"visible","on":true}\nframes 300\n';
  script += 'drive {"op":"warp"}\ndrive {"op":"key","type":"down","key":"NoSuchKey"}\ndrive {"op":"tilt","gamma":120}\n';
  script += 'drive {"op":"touch","touches":[{"id":1,"x":1,"y":1},{"id":1,"x":2,"y":2}]}\ndrive {"op":"pad","buttons":[true],"axes":[0,0,0,0]}\nexit 0\n';
  const r = await webRun([], { dist, script });
  assert.equal(r.code, 0, r.stderr);
  const groups = r.trace.split('--\n');
  steps.forEach(([req, want, anyOrder], i) => {
    let got = groups[i].split('\n').filter((l) => l.startsWith('seen ')).map((l) => l.slice(5));
    // A sensor that starts again (the page shown after being hidden) repeats its last reading.
    if (!req.includes('"tilt"')) got = got.filter((l) => !l.startsWith('tilt '));
    if (anyOrder) assert.deepEqual(got.sort(), [...want].sort(), req);
    else assert.deepEqual(got, want, req);
  });
  const tail = groups.at(-1).split('\n').filter((l) => !l.startsWith('seen '));
  assert.deepEqual(tail, [
    'pad standard pressed 0,3 axes 0.5,0,0,-1',
    'link false visible', // a run keeps its one tab
    'frames none', // hidden: the page's animation frames stop
    'frames some',
    'drive refused: slogDrive: unknown op "warp"',
    'drive refused: slogDrive key: unknown key "NoSuchKey"',
    'drive refused: slogDrive tilt: gamma must be a number from -90 to 90, not 120',
    'drive refused: slogDrive touch: finger 1 twice',
    'drive refused: slogDrive pad: buttons must list the 17 buttons of the standard mapping',
    '',
  ]);
  assert.match(r.stderr, /slogDrive: unknown op "warp"/);
});
