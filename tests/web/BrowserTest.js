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
// setting is still there; a challenge link starts the game's time trial
// against it as --challenge FILE does, a damaged one is said and skipped,
// and a challenge the game shares is offered as a link that holds its file;
// on a phone-sized page the track editor's point is dragged by a finger,
// saved and test-driven. Prints the figures it measured; screenshots go to
// the shots folder. Exit status 0 when every check passed.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const k of ['page', 'frames', 'data', 'shots', 'readme', 'race']) {
  if (!args[k]) {
    console.error('usage: node BrowserTest.js --page DIR --frames TOOL --data DATA --shots DIR --readme docs/web.md' +
      ' --race RACE_TOOL');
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
  console.error('FAIL the browser test did not finish in 280 s');
  process.exit(1);
}, 280000);

const zlib = require('zlib');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
let served = [];  // every path asked for, to catch a 404 such as a missing icon
let failedPaths = [];
let nextBuild = false;  // serve sw.js as a new build's would be
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(req.url.split('?')[0]);
  const file = path.join(args.page, name === '/' ? 'index.html' : path.normalize(name).replace(/^([/\\])+/, ''));
  served.push(name);
  if (!file.startsWith(path.resolve(args.page)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    failedPaths.push(name);
    res.writeHead(404);
    res.end();
    return;
  }
  // Compressed as a real server sends it, so that throttled loads see the
  // sizes a player downloads.
  const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
  let body = fs.readFileSync(file);
  if (nextBuild && name === '/sw.js') body = Buffer.from(body.toString().replace(/const Version = '([^']*)'/, "const Version = '$1-next'"));
  if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
    body = zlib.gzipSync(body, { level: 9 });
    headers['Content-Encoding'] = 'gzip';
  }
  headers['Content-Length'] = body.length;
  res.writeHead(200, headers);
  res.end(body);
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
    Up: ['ArrowUp', 'ArrowUp', 38], Right: ['ArrowRight', 'ArrowRight', 39], Left: ['ArrowLeft', 'ArrowLeft', 37],
    A: ['a', 'KeyA', 65],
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
  // From the main menu's first entry: Single Race, the first car, the first
  // track, past the intro into the countdown, thrust held.
  const raceByKeys = async () => {
    await choose('Enter');
    await choose('Enter');
    await choose('Enter');
    await waitFrames(10);
    await choose('Enter');
    await key('A', 'keyDown');
  };
  const shot = async (name) => {
    const { data } = await send('Page.captureScreenshot', { format: 'png' });
    fs.mkdirSync(args.shots, { recursive: true });
    fs.writeFileSync(path.join(args.shots, name), Buffer.from(data, 'base64'));
    console.log(`     screenshot ${path.join(args.shots, name)}`);
  };
  // Colours in the canvas: a blank or single-colour picture has one or two.
  const colours = () => evaluate(`(function() {
      var gl = Module.skimmerGl, c = Module.canvas, d = new Uint8Array(c.width * c.height * 4), seen = {};
      gl.readPixels(0, 0, c.width, c.height, gl.RGBA, gl.UNSIGNED_BYTE, d);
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

  // A setting changed by keys: Settings (the main menu's fifth entry), its fourth entry (Difficulty), to Hard.
  for (let i = 0; i < 4; i++) await press('Down');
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

  // A race by key presses: Single Race (back from the settings the main menu keeps its cursor on them, four
  // entries below), the first car, the first track, the countdown, then thrust held.
  for (let i = 0; i < 4; i++) await press('Up');
  await raceByKeys();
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
  check((await evaluate("getComputedStyle(document.getElementById('padRight')).display")) === 'none',
    'no touch buttons without a touch screen');
  check((await evaluate("getComputedStyle(document.getElementById('help')).display")) !== 'none',
    'the key help shows where there is a keyboard');
  await send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await send('Page.reload', { ignoreCache: true });
  await sleep(200);
  await waitFor('Module.skimmerFrames >= 30', 'the first frames with touch');
  check((await evaluate("getComputedStyle(document.getElementById('padRight')).display")) !== 'none',
    'the touch buttons show on a touch screen');
  check((await evaluate("getComputedStyle(document.getElementById('help')).display")) === 'none',
    'no key help on a touch screen');
  const box = await evaluate(`(function() { var r = Module.canvas.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height }; })()`);
  const tap = async (x, y) => {
    await send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await waitFrames(1);
    await send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitFrames(2);
  };
  const buttonAt = (action) => evaluate(`(function() {
      var r = document.querySelector('.pad button[data-action="${action}"]').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  await evaluate('Module.skimmerKeys = []');
  await tap(box.x + box.w / 2, box.y + box.h * 0.75);
  const thrust = await buttonAt(2);
  await tap(thrust.x, thrust.y);
  await waitFrames(14);
  await tap(box.x + box.w * 0.1, box.y + box.h / 2);
  // Every other action has its button too: self-driving, the menu, steering, up and down.
  for (const action of [5, 4, 1, 100, 101]) {
    const b = await buttonAt(action);
    await tap(b.x, b.y);
  }
  const keys = await evaluate('Module.skimmerKeys.join(",")');
  check(keys === '274,97,276,114,27,275,273,274',
    `taps press Down, Thrust's key, Left, then R, Escape, Right, Up and Down (${keys})`);
  await shot('touch.png');
  // Name opens the phone's keyboard (a text field takes the focus); what is
  // typed there reaches the game as the keys of those characters, Enter too.
  const name = await evaluate(`(function() { var r = document.getElementById('typeName').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  await tap(name.x, name.y);
  check((await evaluate('document.activeElement.id')) === 'name', 'Name gives the text field the focus');
  await evaluate('Module.skimmerKeys = []; Module.skimmerTyped = []');
  await send('Input.insertText', { text: 'Ab7' });
  await waitFrames(3);
  const typedKeys = await evaluate('Module.skimmerKeys.join(",")');
  check(typedKeys === '97,98,55', `letters typed on the phone's keyboard reach the game as keys (${typedKeys})`);
  // Each carries the character typed, which the name entry takes (as it
  // takes the desktop's typed letters: GameRecords' typed-name test).
  const typedCharacters = await evaluate('Module.skimmerTyped.join(",")');
  check(typedCharacters === '65,98,55', `and as the characters typed, for the name (${typedCharacters})`);

  // A phone held sideways (844 x 390 CSS pixels, three device pixels to
  // one): the picture fills the height, drawn at the device's own pixels
  // with nothing but the game's colours (no smoothing).
  await send('Emulation.setDeviceMetricsOverride', { width: 844, height: 390, deviceScaleFactor: 3, mobile: true });
  await sleep(300);
  await waitFrames(5);
  const sideways = await evaluate(`(function() { var r = Module.canvas.getBoundingClientRect();
      return { w: r.width, h: r.height, backing: Module.canvas.width, backingHeight: Module.canvas.height,
               left: document.getElementById('padLeft').getBoundingClientRect().right,
               right: document.getElementById('padRight').getBoundingClientRect().left }; })()`);
  check(sideways.h >= 360, `landscape: the picture is ${sideways.h.toFixed(1)} CSS pixels tall (at least 360)`);
  check(Math.abs(sideways.backing - Math.round(sideways.w * 3)) <= 1 &&
    Math.abs(sideways.backingHeight - Math.round(sideways.h * 3)) <= 1,
    `landscape: drawn at device pixels (${sideways.backing} x ${sideways.backingHeight} for ${sideways.w} x ${sideways.h})`);
  const picture = await evaluate(`(function() { var r = Module.canvas.getBoundingClientRect(); return { l: r.left, r: r.right }; })()`);
  check(sideways.left > 50 && sideways.left <= picture.l + 1 && sideways.right >= picture.r - 1 && sideways.right < 844 - 50,
    `landscape: the buttons at both sides of the picture (${sideways.left.toFixed(0)} | ${picture.l.toFixed(0)}-${picture.r.toFixed(0)} | ${sideways.right.toFixed(0)})`);
  const sharp = await evaluate(`(function() {
      var gl = Module.skimmerGl, c = Module.canvas, d = new Uint8Array(c.width * c.height * 4), seen = {};
      gl.readPixels(0, 0, c.width, c.height, gl.RGBA, gl.UNSIGNED_BYTE, d);
      for (var i = 0; i < d.length; i += 4) seen[(d[i] << 16) | (d[i + 1] << 8) | d[i + 2]] = 1;
      // Every colour a 5:6:5 pixel widens to: a blend of two would fall between.
      var odd = 0;
      for (var k in seen) {
        var r = (k >> 16) & 255, g = (k >> 8) & 255, b = k & 255;
        var ok = function(v, bits) { var q = Math.round(v * ((1 << bits) - 1) / 255); return Math.abs(q * 255 / ((1 << bits) - 1) - v) < 1.01; };
        if (!ok(r, 5) || !ok(g, 6) || !ok(b, 5)) odd++;
      }
      return { colours: Object.keys(seen).length, odd: odd }; })()`);
  check(sharp.colours > 8 && sharp.odd === 0,
    `landscape: sharp, every drawn colour one of the game's (${sharp.colours} colours, ${sharp.odd} blends)`);
  await shot('phone-landscape.png');
  await send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
  await sleep(300);
  await waitFrames(5);
  const upright = await evaluate(`(function() { var r = Module.canvas.getBoundingClientRect(),
      b = document.querySelector('.pad button[data-action="2"]').getBoundingClientRect();
      return { bottom: r.bottom, top: b.top, h: b.height }; })()`);
  check(upright.top >= upright.bottom && upright.h >= 56,
    `portrait: big buttons below the picture (${upright.h.toFixed(0)} pixels tall)`);
  await shot('phone-portrait.png');

  // The track editor on the phone-sized page: opened by keys (Track Editor,
  // the main menu's fourth entry, then New Track), the new track's first
  // point dragged by a finger on the picture, saved by name (written back to
  // IndexedDB), then test-driven: the page builds the add-on track itself.
  await send('Page.reload', { ignoreCache: true });
  await sleep(200);
  await waitFor('Module.skimmerFrames >= 30', 'the main menu on the phone');
  for (let i = 0; i < 3; i++) await press('Down');
  await choose('Enter');
  await choose('Enter');
  const editorBox = await evaluate(`(function() { var r = Module.canvas.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height }; })()`);
  // The far view shows the 256-cell map at half a pixel a cell, centred in
  // the area between the status line (10 rows) and the five key lines of
  // 10 rows: its corner at (24, 19). The new track's first point is cell
  // (128, 168), at frame pixel (88, 103); five pixels up is ten cells.
  const onPicture = (fx, fy) => ({ x: editorBox.x + (fx + 0.5) * editorBox.w / 176,
    y: editorBox.y + (fy + 0.5) * editorBox.h / 208, id: 7 });
  const beforeDrag = await evaluate('Module.skimmerHashes[Module.skimmerHashes.length - 1]');
  await send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [onPicture(89, 102)] });
  await waitFrames(2);
  for (let dy = 1; dy <= 5; dy++) {
    await send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [onPicture(88, 103 - dy)] });
    await waitFrames(2);
  }
  await send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await waitFrames(4);
  const afterDrag = await evaluate('Module.skimmerHashes[Module.skimmerHashes.length - 1]');
  check(afterDrag !== beforeDrag, 'a drag on the picture changes the edited map');
  await shot('editor-phone.png');
  // The check after an edit (the track compiled and validated) in the page:
  // the longest gap between two animation frames around one, as a figure.
  await evaluate(`(function() { Module.skimmerLongestGap = 0; var last = 0, until = performance.now() + 1500;
      (function next(t) { if (last) Module.skimmerLongestGap = Math.max(Module.skimmerLongestGap, t - last);
        last = t; if (t < until) requestAnimationFrame(next); })(0); return true; })()`);
  await press('Right');
  await press('Left');
  await sleep(1600);
  console.log(`     the editor's check in the page: ${Math.round(await evaluate('Module.skimmerLongestGap'))} ms ` +
    'at most between two frames around an edit');
  // A tap a few pixels beside the second point, cell (168, 166) at frame
  // pixel (108, 102), picks it and leaves it where it is.
  await send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [onPicture(110, 100)] });
  await waitFrames(2);
  await send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await waitFrames(4);
  const typeText = async (text) => {
    for (const c of text) {
      const code = 'Key' + c.toUpperCase(), vk = c.toUpperCase().charCodeAt(0);
      await send('Input.dispatchKeyEvent', { type: 'keyDown', key: c, code, text: c, windowsVirtualKeyCode: vk,
        nativeVirtualKeyCode: vk });
      await waitFrames(1);
      await send('Input.dispatchKeyEvent', { type: 'keyUp', key: c, code, windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk });
      await waitFrames(2);
    }
  };
  const editorSyncs = await evaluate('Module.skimmerSyncs || 0');
  await typeText('s');
  await typeText('tapped');
  await press('Enter');
  await waitFor(`(Module.skimmerSyncs || 0) > ${editorSyncs}`, 'the saved track written back to IndexedDB', 20);
  const savedTrack = await evaluate(
    "(function() { try { return FS.readFile('/saves/tracks/tapped.track', { encoding: 'utf8' }); } catch (e) { return ''; } })()");
  const savedPoints = (savedTrack.match(/^point .*$/gm) || []);
  check(savedPoints.length === 8 && savedPoints[0] === 'point 128 158' && savedPoints[1] === 'point 168 166',
    `the dragged point is saved where the finger left it, the tapped one where it was (${savedPoints.slice(0, 2).join(', ') || 'no track saved'})`);
  // Test Drive: the add-on track built in the page, then raced.
  await typeText('d');
  // Past the track's intro once it is loaded (Thrust's key), then thrust held.
  for (let i = 0; i < 20 && !((await evaluate('Module.skimmerRaceMs')) > 0); i++) {
    await press('A');
    await waitFrames(20);
  }
  await key('A', 'keyDown');
  await waitFor('Module.skimmerRaceMs > 500', 'the test drive of the saved track under way', 60);
  await key('A', 'keyUp');
  const built = await evaluate("(function() { try { return FS.readdir('/saves/cache/tracks/tapped').length; } catch (e) { return 0; } })()");
  check(built > 2, `the page built the add-on track into its cache (${built} files) and races it`);
  await shot('editor-test-drive.png');
  await send('Emulation.clearDeviceMetricsOverride');
  await send('Emulation.setTouchEmulationEnabled', { enabled: false });

  // Installable: a valid manifest whose icons load; no request of the page
  // went unanswered (no favicon.ico 404).
  const manifest = await evaluate(`fetch('manifest.webmanifest').then((r) => r.json())`);
  check(manifest.name === 'Skimmer' && manifest.display === 'standalone' && manifest.start_url &&
    ['any', 'landscape'].includes(manifest.orientation), 'the manifest names the game, standalone, any orientation');
  const icons = await evaluate(`Promise.all(${JSON.stringify(manifest.icons || [])}.map((icon) =>
      new Promise((done) => { var i = new Image(); i.onload = () => done(i.naturalWidth + 'x' + i.naturalHeight + '=' + icon.sizes);
        i.onerror = () => done('failed ' + icon.src); i.src = icon.src; })))`);
  check(icons.length > 0 && icons.every((i) => { const [got, want] = i.split('='); return got === want; }) &&
    (manifest.icons || []).some((i) => parseInt(i.sizes, 10) >= 192), `the manifest's icons load at their sizes (${icons})`);
  check(failedPaths.length === 0, `every file the page asked for was there (${failedPaths.join(', ') || 'none missing'})`);

  // The sizes are those of the size table in docs/web.md.
  const readme = fs.readFileSync(args.readme, 'utf8');
  const listed = {};
  for (const m of readme.matchAll(/^\| `([a-z0-9.-]+)` \| ([0-9 ]+) \| ([0-9 ]+) \|$/gm)) listed[m[1]] = [m[2], m[3]].map((v) => Number(v.replace(/ /g, '')));
  const mismatched = [];
  let gzipped = 0;
  for (const name of fs.readdirSync(args.page)) {
    const bytes = fs.readFileSync(path.join(args.page, name));
    const want = listed[name];
    const got = [bytes.length, zlib.gzipSync(bytes, { level: 9 }).length];
    gzipped += got[1];
    // The table is measured on a build; the code grows a little with each
    // change between two measurements: 10 %, or 256 bytes on a small file.
    const near = (a, b) => Math.abs(a - b) <= Math.max(256, a * 0.1);
    if (!want || !near(want[0], got[0]) || !near(want[1], got[1])) mismatched.push(`${name} ${got}`);
  }
  check(mismatched.length === 0, `the page's files and sizes are docs/web.md's, within 10 % (${mismatched.join('; ') || 'all'})`);
  check(gzipped <= 700 * 1024, `the whole page is at most 700 KB gzipped (${gzipped} bytes)`);

  // A race by keys again: the sound's figures (the delay from a game event
  // to its sound, the worklet's underruns), then the page hidden behind
  // another tab for ten seconds: nothing drawn, the sound stopped, the race
  // waiting in its menu and its clock where it was.
  await send('Page.navigate', { url: url.replace(/\?.*/, '') });
  await waitFor('Module.skimmerFrames >= 30', 'the menu again');
  await raceByKeys();
  await waitFrames(60);
  // Underruns counted once the race runs, over about three seconds.
  const underrunsBefore = await evaluate('Module.skimmerUnderruns || 0');
  await waitFrames(200);
  await key('A', 'keyUp');
  const sound = await evaluate(`({ latency: Module.skimmerLatencyMs || 0, underruns: Module.skimmerUnderruns || 0,
      queue: Module.skimmerAudioQueue,
      base: 1000 * (Module.skimmerAudio.baseLatency || 0), output: 1000 * (Module.skimmerAudio.outputLatency || 0) })`);
  console.log(`     sound: ${sound.latency.toFixed(1)} ms from event to sound (the context's own ${sound.base.toFixed(1)} + ` +
    `${sound.output.toFixed(1)} ms), ${sound.underruns} underruns, ${sound.queue} frames queued at most`);
  // Each underrun a busy machine causes (other builds running beside the
  // test) keeps one 128-frame buffer more queued: the delay is judged
  // without those, at the queue the page starts with.
  const grownMs = 1000 * (sound.queue - 3 * 128) / 22050;
  check(sound.latency > 0 && sound.latency - grownMs <= 60,
    `at most 60 ms from a game event to its sound (${sound.latency.toFixed(1)} ms, ${grownMs.toFixed(1)} of them grown)`);
  // An idle machine has none; a machine busy with other builds may cause a
  // few, after each of which the page keeps one buffer more queued.
  check(sound.underruns - underrunsBefore <= 3, `at most a few underruns in the race (${sound.underruns - underrunsBefore})`);
  console.log(`     page's own work a frame: ${(await evaluate('Module.skimmerPageMs / Module.skimmerPageFrames')).toFixed(3)} ms`);
  // The browser's clock is coarse (a tenth of a millisecond): the same
  // picture shown a thousand times in a row gives the finer figure.
  // Without finish() it is the page's script and the commands it queues;
  // with it, the (here software) drawing as well.
  const presentMs = await evaluate(`(function() {
      var at = Module.skimmerPixelsAt, started = performance.now();
      for (var i = 0; i < 1000; i++) Module.skimmerShow(at, 176, 208, 352);
      var queued = performance.now();
      Module.skimmerGl.finish();
      return [(queued - started) / 1000, (performance.now() - started) / 1000]; })()`);
  console.log(`     page's own work a frame, 1000 in a row: ${presentMs[0].toFixed(4)} ms ` +
    `(${presentMs[1].toFixed(4)} ms with the drawing done)`);
  const raceBefore = await evaluate('Module.skimmerRaceMs');
  // A tab in front hides this one; the focus emulation would keep it shown.
  await send('Emulation.setFocusEmulationEnabled', { enabled: false });
  const other = await cdp.send('Target.createTarget', { url: 'about:blank' });
  await sleep(300);
  const hidden = await evaluate('document.hidden');
  const hiddenFrames = await frames();
  const hiddenAudio = await evaluate('Module.skimmerAudio.state');
  const hiddenRace = await evaluate('Module.skimmerRaceMs');
  await sleep(10000);
  const afterFrames = await frames();
  check(hidden, 'the page is hidden behind another tab');
  check(afterFrames - hiddenFrames <= 1, `nothing drawn while hidden (${afterFrames - hiddenFrames} frames)`);
  check(hiddenAudio !== 'running', `the sound stops while hidden (${hiddenAudio})`);
  await cdp.send('Target.closeTarget', { targetId: other.targetId });
  await send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await send('Page.bringToFront');
  await waitFor('!document.hidden', 'the page shown again');
  await waitFrames(20);
  await shot('hidden-and-back.png');
  const continueAt = await frames();
  const continueWall = Date.now();
  await choose('Enter');  // Continue
  await waitFrames(60);
  const resumedRace = await evaluate('Module.skimmerRaceMs');
  const resumedWall = Date.now() - continueWall;
  const resumedFrames = (await frames()) - continueAt;
  // The race goes on from where it was hidden: its clock has the time since
  // Continue on it (measured here, since a loaded machine draws its frames
  // late), not the ten seconds.
  check(raceBefore > 1000 && resumedRace > raceBefore && resumedRace - raceBefore < 1000 + resumedWall &&
      resumedWall < 8000,
    `the race clock stands across ten hidden seconds (${raceBefore} ms before, ${hiddenRace} hidden, ` +
      `${resumedRace} ms ${resumedFrames} frames and ${resumedWall} ms after Continue)`);
  await press('A');
  await waitFrames(5);
  check((await evaluate('Module.skimmerAudio.state')) === 'running', 'the sound comes back with the page');

  // Offline: after this visit the service worker has the files, and a
  // reload without a network reaches the main menu.
  await waitFor('navigator.serviceWorker.controller != null', 'the service worker in control', 30);
  await send('Network.enable');
  await send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await send('Page.reload', {});
  await sleep(300);
  await waitFor('Module.skimmerFrames >= 30', 'the main menu offline', 30);
  check((await colours()) > 8, 'an offline reload reaches the main menu');

  // A new build: its service worker differs, so the browser installs it,
  // which fetches the new files into a cache of their own, and the old
  // build's cache goes.
  await send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  const oldCaches = await evaluate('caches.keys()');
  nextBuild = true;
  await evaluate('navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)');
  const newCaches = await waitFor(`caches.keys().then((k) => k.length == 1 && k[0].endsWith('-next') && k.join())`,
    'the new build in the cache', 30);
  nextBuild = false;
  check(oldCaches.length === 1 && newCaches === oldCaches[0] + '-next',
    `a new build replaces the cached one (${oldCaches.join()} then ${newCaches})`);

  // A slow mobile network (1.6 Mbit/s down, 150 ms round trip) and no
  // offline copy: the progress bar moves, and the time to the menu.
  await evaluate(`navigator.serviceWorker.getRegistrations().then((rs) => Promise.all(rs.map((r) => r.unregister())))
      .then(() => caches.keys()).then((ks) => Promise.all(ks.map((k) => caches.delete(k)))).then(() => true)`);
  await send('Network.emulateNetworkConditions', { offline: false, latency: 150, downloadThroughput: 200000,
    uploadThroughput: 90000 });
  await send('Network.setCacheDisabled', { cacheDisabled: true });
  await send('Page.reload', { ignoreCache: true });
  await waitFor('Module.skimmerProgress.length && Module.skimmerProgress[Module.skimmerProgress.length - 1] > 0.3',
    'a third of the files on a slow network', 60);
  await shot('loading.png');
  await waitFor('Module.skimmerFrames >= 1', 'the main menu on a slow network', 60);
  const slowMs = await evaluate('Module.skimmerFirstFrameMs');
  const shares = await evaluate('Module.skimmerProgress');
  const between = shares.filter((v) => v > 0.05 && v < 0.95).length;
  check(between >= 3 && shares.every((v, i) => i === 0 || v >= shares[i - 1]) && shares[shares.length - 1] === 1,
    `the progress bar moves (${shares.length} steps, ${between} between 5 and 95 %)`);
  console.log(`     slow mobile network: main menu after ${Math.round(slowMs)} ms`);
  await send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await send('Network.setCacheDisabled', { cacheDisabled: false });
  await challengeLinks(send, evaluate, waitFor, shot, url, nativeHashes);
}

// A challenge as a link: a lap of the scripted pilot on a shipped track,
// written by the race tool, its file deflated and base64url-encoded into the
// page's address. The page must start the game's time trial against it,
// frame for frame as the headless host started with --challenge FILE.
const ChallengeFrames = 60;
async function challengeLinks(send, evaluate, waitFor, shot, url, menuHashes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'skimmer-challenge-'));
  const file = path.join(folder, 'challenge-Meadowlands-Comet.tag');
  execFileSync(args.race, ['--data', args.data, '--track', 'Meadowlands', '--car', 'Comet', '--cars', '1', '--laps', '2',
    '--pilot', '--save-challenge', file]);
  const bytes = fs.readFileSync(file);
  const link = zlib.deflateSync(bytes, { level: 9 }).toString('base64url');
  console.log(`     challenge of a shipped track: ${bytes.length} bytes, a link of ${link.length} characters`);
  const open = async (address) => {
    await send('Page.navigate', { url: 'about:blank' });
    await send('Page.navigate', { url: address });
    await waitFor(`Module.skimmerHashes.length >= ${ChallengeFrames}`, `${ChallengeFrames} frames`, 60);
    return (await evaluate(`Module.skimmerHashes.slice(0, ${ChallengeFrames})`)).map((h) => h.toString(16).padStart(8, '0'));
  };
  const web = await open(`${url}#challenge=${link}`);
  const native = execFileSync(args.frames, [args.data, String(ChallengeFrames), String(ClockStep), '--challenge', file])
    .toString().trim().split('\n');
  const firstDiff = web.findIndex((h, i) => h !== native[i]);
  check(native.length === ChallengeFrames && firstDiff < 0 && web[ChallengeFrames - 1] !== menuHashes[ChallengeFrames - 1],
    'a challenge link starts its time trial, frame for frame as --challenge FILE' +
    (firstDiff >= 0 ? ` (frame ${firstDiff} differs)` : ''));
  await shot('challenge.png');

  // A damaged link is said on the page, and the game starts at its menu.
  const damaged = await open(`${url}#challenge=${link.slice(0, 40)}`);
  const note = await evaluate('Module.skimmerChallengeNote || ""');
  check(/damaged/.test(note) && damaged.every((h, i) => h === menuHashes[i]), `a damaged link is refused (${note})`);

  // A link that decodes to a damaged file: the game refuses it, and the page
  // says so under the picture.
  const changed = Buffer.from(bytes);
  changed[changed.length >> 1] ^= 0x10;
  const refused = await open(`${url}#challenge=${zlib.deflateSync(changed).toString('base64url')}`);
  const said = await evaluate('Module.skimmerChallengeNote || ""');
  const help = await evaluate("document.getElementById('help').textContent");
  check(/from the link refused: damaged/.test(said) && help === said && refused.every((h, i) => h === menuHashes[i]),
    `a link to a damaged challenge is refused by the game, said on the page (${said})`);

  // A challenge the game shares into the player's files is offered as a
  // link, which holds the file's bytes.
  await evaluate(`(function() { FS.writeFile('/saves/challenge-Meadowlands-Comet.tag', new Uint8Array(${JSON.stringify([...bytes])}));
    Module.skimmerSaved(); return true; })()`);
  const offered = await waitFor('Module.skimmerChallengeLink', 'the shared challenge offered as a link', 10);
  const shown = await evaluate("getComputedStyle(document.getElementById('share')).display");
  const part = offered.substring(offered.indexOf('#challenge=') + '#challenge='.length);
  let back = Buffer.alloc(0);
  try { back = zlib.inflateSync(Buffer.from(part, 'base64url')); } catch (e) { /* checked below */ }
  check(shown !== 'none' && offered.startsWith(url.replace(/\?.*/, '')) && back.equals(bytes),
    `a shared challenge is offered as a link of its file (${offered.length} characters)`);
  await shot('challenge-link.png');
  fs.rmSync(folder, { recursive: true, force: true });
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
