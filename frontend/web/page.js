// The page around the program: the screen canvas and its placement, the
// program's sleeps in the browser's event loop, the bell, screenshots as
// downloads, files given by picker or drop, and the files kept across
// visits. The program itself (kaloskop.js) calls into Module.page.
'use strict';

(function () {
  const screen = document.getElementById('screen');
  const context = screen.getContext('2d', { alpha: false });
  const area = document.getElementById('area');
  const view = document.getElementById('view');
  const viewContext = view.getContext('2d', { alpha: false });
  const blocks = document.createElement('canvas');
  const blocksContext = blocks.getContext('2d', { alpha: false });
  let placement = null;
  const output = document.getElementById('output');
  const notice = document.getElementById('notice');
  const ended = document.getElementById('ended');
  const keptPrefix = 'kaloskop-file:';
  const homeFolder = '/kaloskop';

  function say(text) {
    notice.textContent = text;
  }

  function log(text) {
    output.textContent += text + '\n';
    output.scrollTop = output.scrollHeight;
  }

  // The program's sleeps: a timer for 5 ms or more, the message port for
  // less, since browsers make a timer set from within a timer's own chain
  // wait at least 4 ms. A timer set from a message, outside that chain, is
  // not held back: a sleep of a millisecond or more hops through the port
  // to its timer, and only one of less comes straight back from the port.
  // Input ends a sleep at once; the message of a sleep that input ended
  // wakes no later one.
  const channel = new MessageChannel();
  let wakeSleep = null;
  let timer = 0;
  let sleeps = 0;
  let hopMs = 0;
  channel.port1.onmessage = (message) => {
    if (message.data !== sleeps || wakeSleep === null) return;
    if (hopMs >= 1) {
      timer = setTimeout(() => page.wake(), hopMs);
      hopMs = 0;
    } else {
      page.wake();
    }
  };

  // What the page and its tests can see of the program.
  const state = {
    started: false,
    finished: false,
    status: null,
    pictures: 0, // pictures put on the canvas
    frame: 0, // the PC's display frame at the last wait (70 a second)
    keysWaiting: 0, // keystrokes in the BIOS buffer
    textMode: true,
    waitKind: -1, // 0 delay, 1 retrace, 2 poll, 3 key
    waits: 0,
    sleptMs: 0, // time the program gave the browser
    inputs: 0, // inputs of the page the PC has taken
    drawn: 0, // pages the program turned in graphics modes
    pictureFrame: 0, // the frame when the canvas last changed
    blinkOn: true, // the canvas shows the text cursor and blinking text
    inputFrame: 0, // the frame when the program last looked for input
    firstPictureMs: null, // the first picture, in ms after the page's start
    downloads: [], // names of the screenshots offered
    bells: 0, // bells rung
    keys: [], // the latest keystrokes the page gave the PC, [character, scan]
    keysTaken: 0, // all of them
  };

  let audio = null;
  let image = null;

  const page = {
    state,

    showPicture(rgba, width, height, frame, blinkOn) {
      if (screen.width !== width || screen.height !== height) {
        screen.width = width;
        screen.height = height;
        image = null;
      }
      if (image === null) image = context.createImageData(width, height);
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      if (placement && placement.smooth) drawView();
      state.pictures++;
      state.frame = Math.max(state.frame, frame);
      state.pictureFrame = state.frame;
      state.blinkOn = !!blinkOn;
      if (state.firstPictureMs === null) state.firstPictureMs = performance.now();
    },

    // x, y, w, h in device pixels. Enlarged by whole multiples only (or to
    // the nearest pixel), the screen canvas is shown as it is; with a
    // smooth last fraction it is drawn into the view: enlarged to blocks of
    // kx by ky without smoothing, then smoothly to w x h.
    placeCanvas(x, y, w, h, kx, ky, smooth) {
      placement = { x, y, w, h, kx, ky, smooth };
      const ratio = window.devicePixelRatio || 1;
      const shown = smooth ? view : screen;
      shown.style.left = x / ratio + 'px';
      shown.style.top = y / ratio + 'px';
      shown.style.width = w / ratio + 'px';
      shown.style.height = h / ratio + 'px';
      area.classList.toggle('smooth', smooth);
      if (smooth) {
        view.width = w;
        view.height = h;
        drawView();
      }
    },

    areaWidth() {
      return Math.round(area.clientWidth * (window.devicePixelRatio || 1));
    },
    areaHeight() {
      return Math.round(area.clientHeight * (window.devicePixelRatio || 1));
    },

    sleep(ms) {
      const from = performance.now();
      return new Promise((resolve) => {
        wakeSleep = () => {
          state.sleptMs += performance.now() - from;
          resolve();
        };
        sleeps++;
        if (ms >= 5) {
          timer = setTimeout(() => page.wake(), ms);
        } else {
          hopMs = Math.floor(ms);
          channel.port2.postMessage(sleeps);
        }
      });
    },

    wake() {
      hopMs = 0;
      if (timer !== 0) {
        clearTimeout(timer);
        timer = 0;
      }
      const resolve = wakeSleep;
      wakeSleep = null;
      if (resolve !== null) resolve();
    },

    // Browsers allow sound once the user has touched the page.
    audioRate() {
      if (audio === null) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context || navigator.userActivation?.hasBeenActive === false) return 0;
        try {
          audio = new Context();
        } catch (e) {
          return 0;
        }
      }
      if (audio.state === 'suspended') audio.resume();
      return audio.sampleRate;
    },

    playSamples(samples, rate) {
      const buffer = audio.createBuffer(1, samples.length, rate);
      const channelData = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; i++) channelData[i] = samples[i] / 32768;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.start();
      state.bells++;
    },

    downloadPng(rgba, width, height, name) {
      const shot = document.createElement('canvas');
      shot.width = width;
      shot.height = height;
      const c = shot.getContext('2d');
      const picture = c.createImageData(width, height);
      picture.data.set(rgba);
      c.putImageData(picture, 0, 0);
      shot.toBlob((blob) => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
        state.downloads.push(name);
        say('Screenshot ' + name + ' downloaded.');
      }, 'image/png');
    },

    queryPairs() {
      const pairs = [];
      for (const [name, value] of new URLSearchParams(window.location.search)) {
        pairs.push(name.replace(/[\r\n=]/g, ' ') + '=' + value.replace(/[\r\n]/g, ' '));
      }
      return pairs.join('\n');
    },

    restoreSavedFiles(folder) {
      for (let i = 0; i < localStorage.length; i++) {
        const key = localStorage.key(i);
        if (!key.startsWith(keptPrefix)) continue;
        const name = key.slice(keptPrefix.length);
        if (!plainName(name)) continue;
        try {
          FS.writeFile(folder + '/' + name, fromBase64(localStorage.getItem(key)));
        } catch (e) {
          log('kaloskop: cannot put back ' + name + ': ' + e);
        }
      }
      keepWrittenFiles();
    },

    keyTaken(character, scan) {
      state.keys.push([character, scan]);
      state.keysTaken++;
      if (state.keys.length > 64) state.keys.shift();
    },

    tellState(frame, keysWaiting, textMode, waitKind, inputs, drawn) {
      state.drawn = drawn;
      state.frame = frame;
      state.keysWaiting = keysWaiting;
      state.textMode = !!textMode;
      state.waitKind = waitKind;
      state.inputs = inputs;
      if (waitKind >= 2) state.inputFrame = frame;
      state.waits++;
    },

    finished(status) {
      state.finished = true;
      state.status = status;
      document.body.classList.add('ended');
      ended.textContent =
        status === 0
          ? 'Kaloskop has ended. Reload the page to start it again.'
          : 'Kaloskop ended with status ' + status + '. Reload the page to start it again.';
    },

    addConverter(converter) {
      converters.push(converter);
    },

    toggleFullscreen() {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        area.requestFullscreen?.();
      }
    },
  };

  function drawView() {
    const { w, h, kx, ky } = placement;
    let from = screen;
    if (kx > 1 || ky > 1) {
      if (blocks.width !== screen.width * kx || blocks.height !== screen.height * ky) {
        blocks.width = screen.width * kx;
        blocks.height = screen.height * ky;
      }
      blocksContext.imageSmoothingEnabled = false;
      blocksContext.drawImage(screen, 0, 0, blocks.width, blocks.height);
      from = blocks;
    }
    viewContext.imageSmoothingEnabled = true;
    viewContext.imageSmoothingQuality = 'medium';
    viewContext.drawImage(from, 0, 0, w, h);
  }

  // A name without folders, as a file of the data folder has.
  function plainName(name) {
    return name.length > 0 && !name.includes('/') && name !== '.' && name !== '..';
  }

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // A file of the home folder is kept for the next visit (the saved
  // options, a dropped molecule); false when the browser's storage is full.
  function keep(path) {
    const name = path.slice(homeFolder.length + 1);
    if (!plainName(name)) return true;
    try {
      localStorage.setItem(keptPrefix + name, toBase64(FS.readFile(path)));
      return true;
    } catch (e) {
      return false;
    }
  }

  function forget(path) {
    const name = path.slice(homeFolder.length + 1);
    if (plainName(name)) localStorage.removeItem(keptPrefix + name);
  }

  function inHome(path) {
    return typeof path === 'string' && path.startsWith(homeFolder + '/');
  }

  // Every file the program writes into its home is kept once closed, and
  // follows it when renamed (the options are written to a new file, then
  // put in place) or deleted.
  function keepWrittenFiles() {
    const close = FS.close;
    FS.close = function (stream) {
      const written = (stream.flags & 3) !== 0; // O_WRONLY or O_RDWR
      const path = stream.path;
      close.call(FS, stream);
      if (written && inHome(path) && !keep(path)) {
        log('kaloskop: the browser has no room to keep ' + path + ' for the next visit');
      }
    };
    const rename = FS.rename;
    FS.rename = function (from, to) {
      rename.call(FS, from, to);
      if (inHome(from)) forget(from);
      if (inHome(to) && !keep(to)) {
        log('kaloskop: the browser has no room to keep ' + to + ' for the next visit');
      }
    };
    const unlink = FS.unlink;
    FS.unlink = function (path) {
      unlink.call(FS, path);
      if (inHome(path)) forget(path);
    };
  }

  // Files given to the page: *.mol and *.dat into the data folder, under
  // their own names unless one is taken there (names match without regard
  // to case, as on DOS): then with a number added.
  const largestFile = 16 * 1024 * 1024;

  function freeName(name) {
    const taken = new Set(FS.readdir(homeFolder).map((n) => n.toUpperCase()));
    if (!taken.has(name.toUpperCase())) return name;
    const dot = name.lastIndexOf('.');
    const stem = name.slice(0, dot);
    const ext = name.slice(dot);
    for (let n = 1; ; n++) {
      const candidate = stem + '-' + n + ext;
      if (!taken.has(candidate.toUpperCase())) return candidate;
    }
  }

  // Other formats come in through converters: { accepts(name), async
  // convert(name, bytes) } giving [{ name, bytes }] of *.mol or *.dat files,
  // which go into the data folder as given files do. None yet; adding one
  // (page.addConverter) needs nothing new of the program's host.
  const converters = [];
  const programFormat = /\.(mol|dat)$/i;

  async function filesOf(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (programFormat.test(file.name)) return [{ name: file.name, bytes }];
    const converter = converters.find((c) => c.accepts(file.name));
    if (!converter) throw new Error('only *.mol and *.dat files');
    const made = await converter.convert(file.name, bytes);
    for (const m of made) if (!programFormat.test(m.name)) throw new Error('the converter made ' + m.name);
    return made;
  }

  async function takeFiles(files) {
    if (!state.started || state.finished) {
      say('Files can be given while Kaloskop runs.');
      return;
    }
    const taken = [];
    const refused = [];
    for (const file of files) {
      if (file.size > largestFile) {
        refused.push(file.name + ' (larger than 16 MB)');
        continue;
      }
      let made;
      try {
        made = await filesOf(file);
      } catch (e) {
        refused.push(file.name + ' (' + e.message + ')');
        continue;
      }
      for (const { name, bytes } of made) {
        const stored = freeName(name.replace(/[\\/]/g, '_'));
        FS.writeFile(homeFolder + '/' + stored, bytes);
        taken.push(stored + (keep(homeFolder + '/' + stored) ? '' : ' (for this visit only: no room to keep it)'));
      }
    }
    let text = '';
    if (taken.length > 0) {
      text += 'Added to the data folder: ' + taken.join(', ') + ' (the menu lists the files of its file type; f switches it). ';
    }
    if (refused.length > 0) text += 'Not taken: ' + refused.join(', ') + '.';
    say(text);
    if (taken.length > 0) Module._web_files_arrived();
  }

  const picker = document.getElementById('picker');
  picker.addEventListener('change', () => {
    takeFiles(Array.from(picker.files));
    picker.value = '';
  });
  area.addEventListener('dragover', (e) => {
    e.preventDefault();
    area.classList.add('dropping');
  });
  area.addEventListener('dragleave', () => area.classList.remove('dropping'));
  area.addEventListener('drop', (e) => {
    e.preventDefault();
    area.classList.remove('dropping');
    takeFiles(Array.from(e.dataTransfer.files));
  });

  // The buttons for what browsers keep for themselves. The focus goes back
  // to the page, so that Enter or Space does not press the button again.
  document.getElementById('quit').addEventListener('click', (e) => {
    e.currentTarget.blur();
    if (state.started) Module._web_key(17, 16); // ctrl-q
  });
  document.getElementById('shot').addEventListener('click', (e) => {
    e.currentTarget.blur();
    if (state.started) Module._web_screenshot();
  });

  window.Module = {
    page,
    preRun: [],
    print: log,
    printErr: (text) => {
      console.error(text);
      log(text);
      if (text.startsWith('kaloskop: ')) say(text.slice('kaloskop: '.length));
    },
    onRuntimeInitialized() {
      state.started = true;
      say('');
    },
    setStatus: (text) => {
      if (text) say(text);
    },
  };
  window.kaloskop = page;
})();
