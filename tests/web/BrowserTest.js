// The page in a real browser: Debian's Chromium, headless, driven over the
// DevTools protocol on a pipe (no WebSocket library needed), the page served
// by a small static server of our own on 127.0.0.1.
//
//   node BrowserTest.js --page DIR --frames HEADLESS_FRAMES --data DATA --shots DIR
//
// Checks, in order: the main menu's first frames equal the headless host's
// pixel for pixel (the page at ?clock=16 against skimmer_headless_frames);
// the menu is not blank; a setting changed by keys is written to IndexedDB;
// a race reached by key presses draws and the sound runs; after a reload the
// setting is still there. Prints the figures it measured; screenshots go to
// the shots folder. Exit status 0 when every check passed.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const k of ['page', 'frames', 'data', 'shots']) {
  if (!args[k]) {
    console.error('usage: node BrowserTest.js --page DIR --frames TOOL --data DATA --shots DIR');
    process.exit(2);
  }
}
args.page = path.resolve(args.page);
const ClockStep = 16;
const ComparedFrames = 90;
let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}

// Any hang ends the test with a failure rather than holding the run.
const guard = setTimeout(() => {
  console.error('FAIL the browser test did not finish in 240 s');
  process.exit(1);
}, 240000);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream' };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(req.url.split('?')[0]);
  const file = path.join(args.page, name === '/' ? 'index.html' : path.normalize(name).replace(/^([/\\])+/, ''));
  if (!file.startsWith(path.resolve(args.page)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});

function findBrowser() {
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(':')) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  return null;
}

// The DevTools protocol over --remote-debugging-pipe: JSON messages ended by
// a NUL byte, commands on fd 3, replies and events on fd 4.
class DevTools {
  constructor(proc) {
    this.proc = proc;
    this.nextId = 1;
    this.pending = new Map();
    this.buffer = '';
    this.console = [];  // the page's console, shown when a check fails
    proc.stdio[4].on('data', (chunk) => {
      this.buffer += chunk.toString('utf8');
      let end;
      while ((end = this.buffer.indexOf('\0')) >= 0) {
        const message = JSON.parse(this.buffer.slice(0, end));
        this.buffer = this.buffer.slice(end + 1);
        if (message.method === 'Runtime.consoleAPICalled') {
          this.console.push(message.params.args.map((a) => a.value !== undefined ? a.value : a.description).join(' '));
        } else if (message.method === 'Runtime.exceptionThrown') {
          const d = message.params.exceptionDetails;
          this.console.push('exception: ' + (d.exception ? d.exception.description : d.text));
        }
        if (message.id && this.pending.has(message.id)) {
          const { resolve, reject } = this.pending.get(message.id);
          this.pending.delete(message.id);
          if (message.error) reject(new Error(message.error.message));
          else resolve(message.result);
        }
      }
    });
  }
  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function main() {
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const url = `http://127.0.0.1:${server.address().port}/?clock=${ClockStep}`;
  const browserPath = findBrowser();
  if (!browserPath) throw new Error('chromium not found (scripts/install-deps.sh installs it)');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'skimmer-browser-'));
  const browser = spawn(browserPath, [
    '--headless=new', '--remote-debugging-pipe', '--no-sandbox', '--disable-gpu', '--no-first-run',
    '--disable-dev-shm-usage', '--mute-audio', '--no-proxy-server', `--user-data-dir=${profile}`, '--window-size=600,760',
    'about:blank'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let browserLog = '';
  browser.stdio[2].on('data', (d) => { browserLog += d; });
  const cdp = new DevTools(browser);
  try {
    await run(cdp, url);
  } catch (e) {
    if (cdp.console.length) console.log('--- the page said:\n' + cdp.console.slice(-30).join('\n'));
    throw e;
  } finally {
    const exited = new Promise((r) => browser.once('exit', r));
    browser.kill();
    await Promise.race([exited, sleep(5000)]);
    server.close();
    try {
      fs.rmSync(profile, { recursive: true, force: true });
    } catch (e) {
      console.log(`     could not remove ${profile}: ${e.message}`);
    }
  }
  if (failures && cdp.console.length) console.log('--- the page said:\n' + cdp.console.slice(-30).join('\n'));
  if (failures && browserLog) console.log('--- chromium said:\n' + browserLog.slice(-2000));
}

async function run(cdp, url) {
  const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: true });
  const send = (method, params) => cdp.send(method, params, sessionId);
  const evaluate = async (expression) => {
    const r = await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
  };
  const waitFor = async (expression, what, seconds = 30) => {
    for (let waited = 0; waited < seconds * 1000; waited += 50) {
      const v = await evaluate(`(function(){ try { return ${expression}; } catch (e) { return false; } })()`);
      if (v) return v;
      await sleep(50);
    }
    const state = await evaluate(`JSON.stringify({ url: location.href, document: document.readyState,
      module: typeof Module, ready: typeof Module == 'object' && Module.skimmerReady,
      frames: typeof Module == "object" && Module.skimmerFrames, ended: typeof Module == "object" && Module.skimmerEnded,
      status: document.getElementById("status").textContent })`);
    throw new Error(`timed out waiting for ${what}: ${state}`);
  };
  const frames = () => evaluate('Module.skimmerFrames || 0');
  const waitFrames = async (n) => {
    const target = (await frames()) + n;
    await waitFor(`Module.skimmerFrames >= ${target}`, `${n} frames`);
  };
  const keyNames = {
    Enter: ['Enter', 'Enter', 13], Escape: ['Escape', 'Escape', 27], Down: ['ArrowDown', 'ArrowDown', 40],
    Up: ['ArrowUp', 'ArrowUp', 38], Right: ['ArrowRight', 'ArrowRight', 39], A: ['a', 'KeyA', 65],
  };
  const key = async (name, type) => {
    const [k, code, vk] = keyNames[name];
    const params = { type, key: k, code, windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk };
    if (type === 'keyDown' && k.length === 1) params.text = k;
    await send('Input.dispatchKeyEvent', params);
  };
  const press = async (name) => {
    await key(name, 'keyDown');
    await waitFrames(1);
    await key(name, 'keyUp');
    await waitFrames(2);
  };
  // A key that changes screens: the next one takes a few frames to open.
  const choose = async (name) => {
    await press(name);
    await waitFrames(14);
  };
  const shot = async (name) => {
    const { data } = await send('Page.captureScreenshot', { format: 'png' });
    fs.mkdirSync(args.shots, { recursive: true });
    fs.writeFileSync(path.join(args.shots, name), Buffer.from(data, 'base64'));
    console.log(`     screenshot ${path.join(args.shots, name)}`);
  };
  // Colours in the canvas: a blank or single-colour picture has one or two.
  const colours = () => evaluate(`(function() {
      var c = Module.canvas, d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, seen = {};
      for (var i = 0; i < d.length; i += 4) seen[(d[i] << 16) | (d[i + 1] << 8) | d[i + 2]] = 1;
      return Object.keys(seen).length; })()`);

  await send('Page.enable');
  await send('Runtime.enable');
  // A headless page has no focus of its own; key events need one.
  await send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await send('Page.bringToFront');

  // The main menu, and its first frames against the headless host's.
  await send('Page.navigate', { url });
  await waitFor('Module.skimmerFrames >= 1', 'the first frame');
  const firstFrameMs = await evaluate('Module.skimmerFirstFrameMs');
  console.log(`     page load to main menu: ${Math.round(firstFrameMs)} ms`);
  await waitFor(`Module.skimmerHashes.length >= ${ComparedFrames}`, `${ComparedFrames} frames`);
  const webHashes = (await evaluate(`Module.skimmerHashes.slice(0, ${ComparedFrames})`))
    .map((h) => h.toString(16).padStart(8, '0'));
  const nativeHashes = execFileSync(args.frames, [args.data, String(ComparedFrames), String(ClockStep)])
    .toString().trim().split('\n');
  const firstDiff = webHashes.findIndex((h, i) => h !== nativeHashes[i]);
  check(nativeHashes.length === ComparedFrames && firstDiff < 0,
    `the first ${ComparedFrames} frames equal the headless host's` +
      (firstDiff >= 0 ? ` (frame ${firstDiff + 1} differs: ${webHashes[firstDiff]} != ${nativeHashes[firstDiff]})` : ''));
  check(new Set(webHashes).size > 1, 'the menu moves');
  const menuColours = await colours();
  check(menuColours > 8, `the main menu is drawn (${menuColours} colours)`);
  check((await evaluate('Module.canvas.style.width')) === '528px', 'the canvas is at the largest whole scale (3)');
  await shot('menu.png');

  // A setting changed by keys: Settings (the main menu's fourth entry), its fourth entry (Difficulty), to Hard.
  for (let i = 0; i < 3; i++) await press('Down');
  await choose('Enter');
  for (let i = 0; i < 3; i++) await press('Down');
  const syncsBefore = await evaluate('Module.skimmerSyncs || 0');
  await press('Right');
  await shot('settings.png');
  await waitFor(`(Module.skimmerSyncs || 0) > ${syncsBefore}`, 'the save written back to IndexedDB', 20);
  const savedSetting = await evaluate(
    "Array.from(FS.readFile('/saves/difficulty.tag')).join(',')");
  check(savedSetting.length > 0, 'the difficulty is saved in /saves');
  await choose('Escape');

  // A race by key presses: Single Race (back from the settings the main menu keeps its cursor on them, three
  // entries below), the first car, the first track, the countdown, then thrust held.
  for (let i = 0; i < 3; i++) await press('Up');
  await choose('Enter');
  await choose('Enter');
  await choose('Enter');
  await waitFrames(10);
  await choose('Enter');
  await key('A', 'keyDown');
  await waitFrames(240);
  const audioState = await evaluate('Module.skimmerAudio ? Module.skimmerAudio.state : "none"');
  const buffers1 = await evaluate('Module.skimmerAudioBuffers || 0');
  await waitFrames(30);
  const buffers2 = await evaluate('Module.skimmerAudioBuffers || 0');
  const peak = await evaluate('Module.skimmerAudioPeak || 0');
  check(audioState === 'running', `the audio context runs after a key press (${audioState})`);
  check(buffers2 > buffers1, `the game fills sound buffers on request (${buffers1} then ${buffers2})`);
  check(peak > 0, `the sound is not silent (peak ${peak.toFixed(3)})`);
  const raceColours = await colours();
  check(raceColours > 16, `the race is drawn (${raceColours} colours)`);
  await shot('race.png');
  const frameMs = await evaluate('Module.skimmerFrameMs');
  console.log(`     frame time in the browser (mean game frame): ${frameMs.toFixed(2)} ms`);
  await key('A', 'keyUp');

  // Reload: the setting comes back from IndexedDB.
  await send('Page.reload', { ignoreCache: true });
  await sleep(200);
  await waitFor('Module.skimmerFrames >= 2', 'the first frames after the reload');
  const reloaded = await evaluate(
    "(function() { try { return Array.from(FS.readFile('/saves/difficulty.tag')).join(','); } " +
      "catch (e) { return ''; } })()");
  check(reloaded === savedSetting, 'the saved difficulty is kept across a reload');

  // A touch screen: the buttons appear, and taps press keys. In the main
  // menu a tap low in the middle third moves down (to Settings), the Thrust
  // button chooses.
  check((await evaluate("getComputedStyle(document.getElementById('touchpad')).display")) === 'none',
    'no touch buttons without a touch screen');
  await send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await send('Page.reload', { ignoreCache: true });
  await sleep(200);
  await waitFor('Module.skimmerFrames >= 30', 'the first frames with touch');
  check((await evaluate("getComputedStyle(document.getElementById('touchpad')).display")) === 'flex',
    'the touch buttons show on a touch screen');
  const box = await evaluate(`(function() { var r = Module.canvas.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height }; })()`);
  const tap = async (x, y) => {
    await send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await waitFrames(1);
    await send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitFrames(2);
  };
  await evaluate('Module.skimmerKeys = []');
  await tap(box.x + box.w / 2, box.y + box.h * 0.75);
  const thrust = await evaluate(`(function() {
      var r = document.querySelector('#touchpad button[data-action="2"]').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  await tap(thrust.x, thrust.y);
  await waitFrames(14);
  await tap(box.x + box.w * 0.1, box.y + box.h / 2);
  const keys = await evaluate('Module.skimmerKeys.join(",")');
  check(keys === '274,97,276', `taps press Down, Thrust's key and Left (${keys})`);
  await shot('touch.png');
}

main().then(() => {
  clearTimeout(guard);
  console.log(failures ? `${failures} check(s) failed` : 'all browser checks passed');
  process.exit(failures ? 1 : 0);
}, (e) => {
  clearTimeout(guard);
  console.error('FAIL ' + e.message);
  process.exit(1);
});
