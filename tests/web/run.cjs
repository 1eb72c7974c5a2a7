// Drives the web page in headless Chromium and holds it to the native
// program: for each case of the table, the same keys go to the page and,
// as a script, to the native program on its headless clock, and every shot
// of the canvas must equal the native shot pixel for pixel. With --measure
// it also measures what a person would feel (load time, frames a second,
// the main thread's share of a core) and the sizes of the site's files.
//
//   node tests/web/run.cjs --site build-web/site --native build/home/kaloskop \
//     --work build-web/test [--measure] [--only NAME]
// KALOSKOP_CHROMIUM names the browser (else chromium on PATH).
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync, spawnSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { readPng, writePng } = require('./png.cjs');

// Time bounds: every step, every case, the whole run.
const stepMs = 30000;
const caseMs = 120000;
const runMs = 900000;

// Files given to the page, made here from the samples under new names: one
// dropped, one chosen with the picker (a name in small letters, as a file
// from another system has it).
function droppedFile(home) {
  return { name: 'MINE.DAT', bytes: fs.readFileSync(path.join(home, 'CAFFEINE.DAT')) };
}
function pickedFile(home) {
  return { name: 'benzol.mol', bytes: fs.readFileSync(path.join(home, 'BENZENE.MOL')) };
}

// The cases. Each is one or more sessions (a page load, a run of the
// native program, sharing the home); a session is script lines: `key NAME`,
// `shot NAME`, and for the page `drop` (the file above, into the data
// folder; natively it is there from the start), `drop other` (a file of
// another format, refused), `pick` (the other file,
// with the page's file picker; likewise), `download NAME` (Ctrl+F5,
// the downloaded PNG compared as a shot), `button NAME` (the page's
// screenshot button, likewise), `click` (captures the mouse; natively
// nothing), `mouse DX DY` (motion, captured), `wheel up|down` (natively
// the keys + and -) and `bell` (the page has rung the bell since the last
// look; natively nothing), `quit` (the page's ctrl-q button) and `ended`
// (the program has ended: its last picture against the native end's).
const open_caffeine = ['key down', 'key down', 'key down', 'key enter'];
const cases = [
  { name: 'menu', sessions: [['shot menu']] },
  { name: 'caffeine', sessions: [[...open_caffeine, 'shot view']] },
  { name: 'turn', sessions: [[...open_caffeine, 'key right', 'key right', 'key up', 'shot turned', 'key esc', 'key enter', 'key left', 'key down', 'shot again']] },
  { name: 'zoom', sessions: [[...open_caffeine, 'key +', 'key +', 'key +', 'shot nearer', 'key -', 'shot back']] },
  { name: 'mirror', sessions: [[...open_caffeine, 'key m', 'shot mirrored']] },
  { name: 'mouse', sessions: [[...open_caffeine, 'click', 'mouse 40 10', 'mouse -7 25', 'shot turned', 'wheel up', 'wheel up', 'wheel down', 'wheel up', 'shot nearer']] },
  {
    name: 'options',
    sessions: [['key b', 'key c', 'key r', 'key i', 'shot options', ...open_caffeine, 'shot view800', 'key esc', 'key f', 'shot molfiles']],
  },
  { name: 'manual', sessions: [['key R', 'shot manual', 'key pgdn', 'key pgdn', 'shot page3', 'key esc', 'shot back']] },
  // The credits' red line rings the bell.
  { name: 'credits', sessions: [['key C', 'bell', 'shot credits', 'key space', 'shot back']] },
  { name: 'dropped', drop: true, sessions: [['drop other', 'drop', 'shot listed', 'key end', 'key up', 'key up', 'key up', 'key up', 'key up', 'key up', 'key enter', 'shot shown']] },
  { name: 'picked', pick: true, sessions: [['pick', 'key f', 'key end', 'shot listed', 'key enter', 'shot shown']] },
  { name: 'saved', sessions: [['key a', 'key r', 'key s', 'shot saved'], ['shot reloaded', ...open_caffeine, 'shot view']] },
  { name: 'download', sessions: [[...open_caffeine, 'key left', 'download view', 'key esc', 'button menu']] },
  // Other machines, from the page's address.
  { name: 's3', query: { adapter: 's3' }, sessions: [[...open_caffeine, 'shot view']] },
  { name: 'cirrus', query: { adapter: 'cirrus' }, sessions: [['key r', ...open_caffeine, 'shot view800']] },
  { name: 'vesa-4k', query: { adapter: 'vesa', vbe: '4' }, sessions: [['key r', ...open_caffeine, 'shot view800', 'key esc', 'key r', ...open_caffeine, 'shot refused']] },
  { name: 'no-mouse', query: { mouse: 'off', cpu: '386' }, sessions: [['key i', 'shot menu']] },
  { name: 'plain-vga', query: { adapter: 'vga' }, sessions: [['ended']] },
  // The processor check's halt, with its own exit status.
  { name: 'cpu-286', query: { cpu: '286' }, status: 130, sessions: [['ended']] },
  // The program's own refusal: the screen it ends on.
  { name: 's3-512k', query: { adapter: 's3', videomem: '512' }, sessions: [['ended']] },
  // The end: by ctrl-q, and by the page's button for it.
  { name: 'ctrl-q', sessions: [['key down', 'key ctrl-q', 'ended']] },
  { name: 'quit', sessions: [['key down', 'quit', 'ended']] },
];

// Settings the PC refuses before the program starts: the page says what the
// native program says on standard error (`native`: the same settings as
// variables), or refuses a name it does not take.
const refusals = [
  { name: 'bad adapter', query: 'adapter=et5000', native: { KALOSKOP_ADAPTER: 'et5000' } },
  { name: 'bad memory', query: 'adapter=s3&videomem=300', native: { KALOSKOP_ADAPTER: 's3', KALOSKOP_VIDEOMEM: '300' } },
  { name: 'unknown name', query: 'adaptor=s3', says: 'the page takes the settings adapter, videomem, vbe, mouse, cpu and scale, not "adaptor"' },
];

function parseArgs() {
  const args = { measure: false, only: null };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--measure') args.measure = true;
    else if (['--site', '--native', '--work', '--only'].includes(a)) args[a.slice(2)] = argv[++i];
    else throw new Error('unknown argument ' + a);
  }
  for (const need of ['site', 'native', 'work'])
    if (!args[need]) throw new Error('--' + need + ' is needed');
  return args;
}

function findChromium() {
  const named = process.env.KALOSKOP_CHROMIUM;
  if (named) return named;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {}
    }
  }
  throw new Error('no chromium on PATH; set KALOSKOP_CHROMIUM');
}

// The site, served on the loopback address at a port of the system's choice.
function serve(site) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : path.normalize(name));
    if (!file.startsWith(path.resolve(site) + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The script key names as the page's keyboard presses them.
const pressNames = {
  enter: 'Enter', esc: 'Escape', tab: 'Tab', bksp: 'Backspace', space: ' ', up: 'ArrowUp', down: 'ArrowDown',
  left: 'ArrowLeft', right: 'ArrowRight', home: 'Home', end: 'End', pgup: 'PageUp', pgdn: 'PageDown',
  ins: 'Insert', del: 'Delete',
};

// The native program: a private copy of its home (the program's home is
// where it lies), shared by the sessions of a case, each session a script.
function runNative(test, work, nativeBinary) {
  const home = path.join(work, test.name, 'native-home');
  fs.rmSync(path.join(work, test.name), { recursive: true, force: true });
  fs.mkdirSync(home, { recursive: true });
  fs.cpSync(path.dirname(nativeBinary), home, { recursive: true });
  fs.rmSync(path.join(home, 'kaloskop.cfg'), { force: true });
  for (const [given, file] of [[test.drop, droppedFile], [test.pick, pickedFile]]) {
    if (!given) continue;
    const { name, bytes } = file(home);
    fs.writeFileSync(path.join(home, name), bytes);
  }
  const shots = path.join(work, test.name, 'native');
  fs.mkdirSync(shots, { recursive: true });
  test.sessions.forEach((session, n) => {
    const lines = ['wait 1500'];
    for (const step of session) {
      const [verb, arg] = step.split(' ');
      if (verb === 'key') lines.push('key ' + arg, 'wait 400');
      else if (verb === 'mouse') lines.push(`mouse move ${arg} ${step.split(' ')[2]}`, 'wait 400');
      else if (verb === 'wheel') lines.push(arg === 'up' ? 'key +' : 'key -', 'wait 400');
      else if (verb === 'shot' || verb === 'download' || verb === 'button') lines.push('shot ' + arg);
      else if (verb === 'quit') lines.push('key ctrl-q', 'wait 400');
      // `ended` compares with the shot "exit" that the program's end writes.
    }
    lines.push('key ctrl-q', 'wait 500');
    const script = path.join(work, test.name, `native-${n}.txt`);
    fs.writeFileSync(script, lines.join('\n') + '\n');
    const env = { ...process.env, KALOSKOP_DISPLAY: 'headless', KALOSKOP_SCRIPT: script, KALOSKOP_SHOTS: shots };
    for (const [name, value] of Object.entries(test.query || {})) env['KALOSKOP_' + name.toUpperCase()] = value;
    const run = spawnSync(path.join(home, 'kaloskop'), [], { cwd: home, env, timeout: 60000, encoding: 'utf8' });
    // Ended by ctrl-q, or where that is no key to end with, by the end of
    // the script: the shots are written either way.
    const ends = test.status === undefined ? [0, 124] : [test.status];
    if (!ends.includes(run.status)) throw new Error(`native ${test.name}: status ${run.status}: ${run.stderr}`);
  });
  return shots;
}

async function until(page, what, condition, arg) {
  try {
    await page.waitForFunction(condition, { timeout: stepMs, polling: 20 }, arg);
  } catch (e) {
    const state = await page.evaluate(() => JSON.stringify(window.kaloskop && window.kaloskop.state));
    throw new Error(`${what}: not within ${stepMs} ms (${state})`);
  }
}

// The program has taken `inputs` inputs, read every key, and shown the same
// picture for 8 frames while looking for input: what it shows now is its
// answer to them.
function settled(page, inputs) {
  return until(
    page,
    `settling after ${inputs} inputs`,
    (n) => {
      const s = window.kaloskop.state;
      if (s.finished) return true; // its last picture stays
      if (!s.started || s.inputs < n || s.keysWaiting > 0 || s.waitKind < 2) return false;
      if (s.settleInputs !== n) {
        s.settleInputs = n;
        s.settleFrom = s.frame;
      }
      const from = Math.max(s.settleFrom, s.pictureFrame);
      return s.pictures > 0 && s.frame - from >= 8 && s.frame - s.inputFrame <= 2;
    },
    inputs
  );
}

async function canvasPicture(page) {
  const { width, height, data } = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 0x8000) text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, data: btoa(text) };
  });
  const rgba = Buffer.from(data, 'base64');
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; i++) rgba.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return { width, height, rgb };
}

function compare(failures, test, shot, picture, nativeDir, webDir) {
  const expected = readPng(fs.readFileSync(path.join(nativeDir, shot + '.png')));
  fs.writeFileSync(path.join(webDir, shot + '.png'), writePng(picture));
  let differing = 0;
  if (expected.width === picture.width && expected.height === picture.height) {
    for (let i = 0; i < expected.rgb.length; i += 3) {
      if (expected.rgb[i] !== picture.rgb[i] || expected.rgb[i + 1] !== picture.rgb[i + 1] || expected.rgb[i + 2] !== picture.rgb[i + 2]) differing++;
    }
  }
  const sizes = `${picture.width}x${picture.height}`;
  if (expected.width !== picture.width || expected.height !== picture.height) {
    failures.push(`${test.name}/${shot}: the page shows ${sizes}, natively ${expected.width}x${expected.height}`);
  } else if (differing > 0) {
    failures.push(`${test.name}/${shot}: ${differing} pixels differ (pictures in ${webDir})`);
  }
  console.log(`  ${shot}: ${sizes}, ${differing} pixels differ`);
}

async function waitForFile(file) {
  const end = Date.now() + stepMs;
  while (Date.now() < end) {
    if (fs.existsSync(file) && fs.statSync(file).size > 0) {
      try {
        return readPng(fs.readFileSync(file));
      } catch (e) {} // still being written
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no download ${file} within ${stepMs} ms`);
}

async function runCase(browser, base, test, work, nativeBinary, failures) {
  const nativeDir = runNative(test, work, nativeBinary);
  const webDir = path.join(work, test.name, 'web');
  const downloads = path.join(work, test.name, 'downloads');
  fs.mkdirSync(webDir, { recursive: true });
  fs.mkdirSync(downloads, { recursive: true });
  // A context of its own: nothing kept from another case.
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 1100, height: 700 });
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: context.id });
    page.on('pageerror', (e) => failures.push(`${test.name}: page error ${e.message}`));
    // A build with the sanitizers reports on the program's standard error.
    page.on('console', (m) => {
      if (/AddressSanitizer|LeakSanitizer|runtime error:/.test(m.text())) failures.push(`${test.name}: ${m.text()}`);
    });
    const query = new URLSearchParams(test.query || {}).toString();
    let downloadCount = 0;
    for (const [n, session] of test.sessions.entries()) {
      if (n === 0) await page.goto(base + (query ? '?' + query : ''), { timeout: stepMs });
      else await page.reload({ timeout: stepMs });
      let inputs = 0;
      let pointer = null;
      let bells = 0;
      if (session[0] !== 'ended') await settled(page, 0);
      for (const step of session) {
        const [verb, arg] = step.split(' ');
        if (verb === 'key') {
          const named = arg.startsWith('ctrl-') ? null : pressNames[arg] || (arg.length === 1 ? arg : null);
          if (arg.startsWith('ctrl-')) {
            await page.keyboard.down('Control');
            await page.keyboard.press(arg.slice(5));
            await page.keyboard.up('Control');
          } else if (named) {
            await page.keyboard.press(named);
          } else {
            throw new Error('no key ' + arg);
          }
          await settled(page, ++inputs);
        } else if (verb === 'ended') {
          await until(page, "the program's end", () => window.kaloskop.state.finished);
          compare(failures, test, 'exit', await canvasPicture(page), nativeDir, webDir);
          const status = await page.evaluate(() => window.kaloskop.state.status);
          if (status !== (test.status || 0)) failures.push(`${test.name}: the page's program ends with ${status}, natively ${test.status || 0}`);
        } else if (verb === 'quit') {
          await page.click('#quit');
          await settled(page, ++inputs);
        } else if (verb === 'bell') {
          await until(page, 'the bell', (n) => window.kaloskop.state.bells > n, bells);
          bells = await page.evaluate(() => window.kaloskop.state.bells);
        } else if (verb === 'click') {
          const box = await (await page.$('#area')).boundingBox();
          await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
          await until(page, 'the mouse captured', () => document.pointerLockElement !== null);
          pointer = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
        } else if (verb === 'mouse') {
          pointer.x += Number(arg);
          pointer.y += Number(step.split(' ')[2]);
          await page.mouse.move(pointer.x, pointer.y, { steps: 1 });
          await settled(page, ++inputs);
        } else if (verb === 'wheel') {
          await page.mouse.wheel({ deltaY: arg === 'up' ? -100 : 100 });
          await settled(page, ++inputs);
        } else if (verb === 'shot') {
          // A shot shows the text cursor: the canvas is taken in its phase.
          await until(page, 'the cursor shown', () => window.kaloskop.state.blinkOn);
          compare(failures, test, arg, await canvasPicture(page), nativeDir, webDir);
        } else if (verb === 'download' || verb === 'button') {
          if (verb === 'download') {
            await page.keyboard.down('Control');
            await page.keyboard.press('F5');
            await page.keyboard.up('Control');
          } else {
            await page.click('#shot');
          }
          ++inputs;
          const name = `kaloskop-${String(++downloadCount).padStart(4, '0')}.png`;
          compare(failures, test, arg, await waitForFile(path.join(downloads, name)), nativeDir, webDir);
          await settled(page, inputs);
        } else if (verb === 'pick') {
          const file = pickedFile(path.dirname(nativeBinary));
          const chosen = path.join(work, test.name, file.name);
          fs.writeFileSync(chosen, file.bytes);
          await (await page.$('#picker')).uploadFile(chosen);
          await settled(page, ++inputs);
        } else if (verb === 'drop' && arg === 'other') {
          // A format the page has no converter for: refused, nothing changes.
          await page.evaluate(() => {
            const transfer = new DataTransfer();
            transfer.items.add(new File(['ATOM      1  C   XXX     1       0.000   0.000   0.000\n'], 'other.pdb'));
            document.getElementById('area').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
          });
          const said = 'Not taken: other.pdb (only *.mol and *.dat files).';
          await until(page, 'the refusal of other.pdb', (text) => document.getElementById('notice').textContent === text, said);
          await settled(page, inputs);
        } else if (verb === 'drop') {
          const file = droppedFile(path.dirname(nativeBinary));
          await page.evaluate(
            (name, data) => {
              const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
              const transfer = new DataTransfer();
              transfer.items.add(new File([bytes], name));
              document.getElementById('area').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
            },
            file.name,
            file.bytes.toString('base64')
          );
          // The files are one input; the page then types f twice for the
          // menu to read its list again.
          inputs += 1;
          await settled(page, inputs);
        }
      }
    }
  } finally {
    await context.close();
  }
}

// The page's keys as the PC gets them: each a keydown event as a browser
// sends it (the layout's key value, the key's place, the modifiers), and
// the keystrokes the BIOS is given for it.
const keyMappings = [
  { name: 'letter', event: { key: 'a', code: 'KeyA' }, keys: [[97, 30]] },
  { name: 'capital', event: { key: 'A', code: 'KeyA', shiftKey: true }, keys: [[65, 30]] },
  { name: 'Enter', event: { key: 'Enter', code: 'Enter' }, keys: [[13, 28]] },
  { name: 'keypad Enter', event: { key: 'Enter', code: 'NumpadEnter' }, keys: [[13, 28]] },
  { name: 'cursor up', event: { key: 'ArrowUp', code: 'ArrowUp' }, keys: [[0, 72]] },
  { name: 'F1', event: { key: 'F1', code: 'F1' }, keys: [[0, 59]] },
  { name: 'keypad 8, NumLock on', event: { key: '8', code: 'Numpad8' }, keys: [[56, 9]] },
  { name: 'keypad 8, NumLock off', event: { key: 'ArrowUp', code: 'Numpad8' }, keys: [[0, 72]] },
  { name: 'keypad 7, NumLock off', event: { key: 'Home', code: 'Numpad7' }, keys: [[0, 71]] },
  { name: 'keypad point, NumLock off', event: { key: 'Delete', code: 'NumpadDecimal' }, keys: [[0, 83]] },
  { name: 'keypad comma, NumLock on', event: { key: ',', code: 'NumpadDecimal' }, keys: [[44, 51]] },
  { name: 'ctrl-q', event: { key: 'q', code: 'KeyQ', ctrlKey: true }, keys: [[17, 16]] },
  { name: 'alt-x', event: { key: 'x', code: 'KeyX', altKey: true }, keys: [[0, 45]] },
  { name: 'ctrl with a Cyrillic layout', event: { key: '\u0444', code: 'KeyA', ctrlKey: true }, keys: [[1, 30]] },
  { name: 'AltGr as Ctrl+Alt', event: { key: '@', code: 'KeyQ', ctrlKey: true, altKey: true }, keys: [[64, 3]] },
  { name: 'AltGr alone', event: { key: '@', code: 'KeyQ' }, keys: [[64, 3]] },
  { name: 'a letter of code page 437', event: { key: '\u00e4', code: 'Quote' }, keys: [[132, 0]] },
  { name: 'a letter code page 437 lacks', event: { key: '\u20ac', code: 'KeyE', ctrlKey: true, altKey: true }, keys: [] },
  { name: 'a dead key', event: { key: 'Dead', code: 'BracketLeft' }, keys: [] },
  { name: 'Shift alone', event: { key: 'Shift', code: 'ShiftLeft', shiftKey: true }, keys: [] },
  { name: 'the system key', event: { key: 'c', code: 'KeyC', metaKey: true }, keys: [] },
  { name: 'Ctrl+F10 (the page\'s own)', event: { key: 'F10', code: 'F10', ctrlKey: true }, keys: [] },
];

async function runKeyMappings(browser, base, failures) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.goto(base, { timeout: stepMs });
    await settled(page, 0);
    for (const mapping of keyMappings) {
      const keys = await page.evaluate((init) => {
        const before = window.kaloskop.state.keysTaken;
        window.dispatchEvent(new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true }));
        const n = window.kaloskop.state.keysTaken - before;
        return n === 0 ? [] : window.kaloskop.state.keys.slice(-n);
      }, mapping.event);
      if (JSON.stringify(keys) !== JSON.stringify(mapping.keys))
        failures.push(`keys: ${mapping.name} gives ${JSON.stringify(keys)}, not ${JSON.stringify(mapping.keys)}`);
    }
    console.log(`  ${keyMappings.length} keys`);
  } finally {
    await context.close();
  }
}

async function runRefusal(browser, base, refusal, nativeBinary, failures) {
  let expected = refusal.says;
  if (refusal.native) {
    const run = spawnSync(nativeBinary, [], { env: { ...process.env, KALOSKOP_DISPLAY: 'headless', ...refusal.native }, timeout: 60000, encoding: 'utf8' });
    if (run.status !== 2) failures.push(`${refusal.name}: the native program ends with ${run.status}, not 2`);
    expected = run.stderr.trim().replace(/^kaloskop: /, '');
  }
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.goto(base + '?' + refusal.query, { timeout: stepMs });
    await until(page, 'the refusal', () => window.kaloskop.state.finished);
    const { status, notice } = await page.evaluate(() => ({ status: window.kaloskop.state.status, notice: document.getElementById('notice').textContent }));
    console.log(`  ${refusal.query}: status ${status}, "${notice}"`);
    if (status !== 2) failures.push(`${refusal.name}: the page's program ends with ${status}, not 2`);
    if (notice !== expected) failures.push(`${refusal.name}: the page says "${notice}", natively "${expected}"`);
  } finally {
    await context.close();
  }
}

async function measure(browser, base, site) {
  const figures = {};
  for (const f of ['kaloskop.wasm', 'kaloskop.js', 'kaloskop.data']) {
    const bytes = fs.readFileSync(path.join(site, f));
    figures[f] = { bytes: bytes.length, gzipped: zlib.gzipSync(bytes, { level: 9 }).length };
  }
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1100, height: 700 });
  const loads = [];
  for (let i = 0; i < 5; i++) {
    await page.goto(base, { timeout: stepMs });
    await until(page, 'first picture', () => window.kaloskop.state.firstPictureMs !== null);
    loads.push(await page.evaluate(() => window.kaloskop.state.firstPictureMs));
  }
  figures.firstPictureMs = loads.map((t) => Math.round(t));
  await settled(page, 0);
  // The main thread's share: the browser's own count of its busy time.
  const share = async (seconds) => {
    const before = await page.metrics();
    const look = () => page.evaluate(() => ({ pictures: window.kaloskop.state.pictures, drawn: window.kaloskop.state.drawn, slept: window.kaloskop.state.sleptMs }));
    const s0 = await look();
    const t0 = Date.now();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const after = await page.metrics();
    const s1 = await look();
    const wall = (Date.now() - t0) / 1000;
    return {
      mainThreadPercent: +((100 * (after.TaskDuration - before.TaskDuration)) / wall).toFixed(2),
      programPercent: +(100 - (s1.slept - s0.slept) / (10 * wall)).toFixed(2),
      scriptPercent: +((100 * (after.ScriptDuration - before.ScriptDuration)) / wall).toFixed(2),
      picturesPerSecond: +((s1.pictures - s0.pictures) / wall).toFixed(1),
      framesDrawnPerSecond: +((s1.drawn - s0.drawn) / wall).toFixed(1),
    };
  };
  await new Promise((r) => setTimeout(r, 1500)); // the idle rule starts after a second
  figures.idleMenu = await share(5);
  // The cytochrome (about 1000 atoms) is the sixth file of the list.
  let inputs = 0;
  for (let n = 0; n < 5; n++) {
    await page.keyboard.press('ArrowDown');
    await settled(page, ++inputs);
  }
  await page.keyboard.press('Enter');
  await settled(page, ++inputs);
  figures.view = await share(5);
  await page.keyboard.press('4'); // turning continuously
  await until(page, 'turning', (n) => window.kaloskop.state.inputs >= n, ++inputs);
  figures.turning = await share(5);
  await context.close();
  return figures;
}

async function main() {
  const args = parseArgs();
  const site = path.resolve(args.site);
  const work = path.resolve(args.work);
  const nativeBinary = path.resolve(args.native);
  fs.mkdirSync(work, { recursive: true });
  const server = await serve(site);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kaloskop-chromium-'));
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  // Chromium's sandbox refuses to start as root; only then it goes.
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: flags, timeout: stepMs });
  const failures = [];
  let passed = 0, failed = 0;
  try {
    for (const test of cases) {
      if (args.only && test.name !== args.only) continue;
      console.log(`case ${test.name}`);
      const before = failures.length;
      try {
        await Promise.race([
          runCase(browser, base, test, work, nativeBinary, failures),
          new Promise((_, reject) => setTimeout(() => reject(new Error(`not done within ${caseMs} ms`)), caseMs)),
        ]);
      } catch (e) {
        failures.push(`${test.name}: ${e.message}`);
      }
      if (failures.length > before) failed++;
      else passed++;
    }
    if (!args.only || args.only === 'keys') {
      console.log('case keys');
      const before = failures.length;
      try {
        await runKeyMappings(browser, base, failures);
      } catch (e) {
        failures.push(`keys: ${e.message}`);
      }
      if (failures.length > before) failed++;
      else passed++;
    }
    if (!args.only || args.only === 'refusals') {
      console.log('case refusals');
      const before = failures.length;
      for (const refusal of refusals) {
        try {
          await runRefusal(browser, base, refusal, nativeBinary, failures);
        } catch (e) {
          failures.push(`${refusal.name}: ${e.message}`);
        }
      }
      if (failures.length > before) failed++;
      else passed++;
    }
    if (args.measure) console.log('figures ' + JSON.stringify(await measure(browser, base, site), null, 1));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  for (const f of failures) console.log('FAIL ' + f);
  console.log(`web: ${passed} passed, ${failed} failed`);
  process.exit(failed > 0 ? 1 : 0);
}

setTimeout(() => {
  console.log(`web: the run did not end within ${runMs} ms`);
  process.exit(1);
}, runMs).unref();
main().catch((e) => {
  console.log('web: ' + (e.stack || e));
  process.exit(1);
});
