'use strict';
// The page of the web monitor: it draws the pictures the suite pushes, blinks the cursor
// between the picture and its lit cells, sounds the speaker's tones, and sends every key to
// the launcher, which maps it as the window does. It asks for nothing on a timer.
(() => {
  const token = new URLSearchParams(location.search).get('token') || '';
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('picture');
  const context = canvas.getContext('2d', { alpha: false });
  const statusLine = document.getElementById('status');
  const takeButton = document.getElementById('take');

  // What the page has done, for whoever looks at it from outside (the tests).
  const seen = { changes: 0, pictures: 0, tones: [], screenshots: [], keyboard: false, demonstration: false, ended: null, open: false };
  window.pixelquilter = seen;
  // A promise that settles at the next change after the `after`th (a message, or the cursor's
  // blink), true, or after `ms`, false.
  const changeWaiters = [];
  seen.waitForChange = (after, ms) => new Promise((resolve) => {
    if (seen.changes > after) { resolve(true); return; }
    changeWaiters.push(resolve);
    setTimeout(() => resolve(false), ms);
  });
  function changed() {
    seen.changes += 1;
    for (const resolve of changeWaiters.splice(0)) resolve(true);
  }

  let socket = null;
  let picture = null;      // ImageData without the cursor
  let litCursor = null;    // { x, y, pixels } lit, or null when no cursor shows
  let cursorLit = true;
  let blinkTimer = null;
  let state = { demonstration: false, notice: '', ended: null };
  let noticeTimer = null;
  let ownNotice = '';
  let audio = null;
  let tone = null;

  // The CGA blinks its cursor every 8 frames at 60 frames a second.
  const kBlinkMs = 133;

  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message));
  }

  function connect() {
    socket = new WebSocket(`ws://${location.host}/socket?token=${encodeURIComponent(token)}`);
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => { seen.open = true; sendSize(); };
    socket.onmessage = (event) => {
      if (typeof event.data === 'string') text(JSON.parse(event.data));
      else binary(new Uint8Array(event.data));
      changed();
    };
    socket.onclose = () => {
      seen.open = false;
      changed();
      if (state.ended === null) {
        statusLine.textContent = 'The connection to the suite is gone; the last screen stays.';
        statusLine.className = 'ended';
      }
    };
  }

  function u16(bytes, at) { return bytes[at] | (bytes[at + 1] << 8); }

  function pixelsOf(bytes, at, width, height, palette) {
    const image = new ImageData(width, height);
    const out = image.data;
    for (let i = 0; i < width * height; ++i) {
      const colour = palette[bytes[at + i]];
      out[i * 4] = colour[0];
      out[i * 4 + 1] = colour[1];
      out[i * 4 + 2] = colour[2];
      out[i * 4 + 3] = 255;
    }
    return image;
  }

  function showPicture(bytes) {
    const width = u16(bytes, 1);
    const height = u16(bytes, 3);
    const count = bytes[5];
    const palette = [];
    let at = 6;
    for (let i = 0; i < count; ++i, at += 3) palette.push([bytes[at], bytes[at + 1], bytes[at + 2]]);
    const cx = u16(bytes, at), cy = u16(bytes, at + 2), cw = u16(bytes, at + 4), ch = u16(bytes, at + 6);
    at += 8;
    litCursor = cw > 0 ? { x: cx, y: cy, pixels: pixelsOf(bytes, at, cw, ch, palette) } : null;
    at += cw * ch;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    picture = pixelsOf(bytes, at, width, height, palette);
    if (litCursor && blinkTimer === null) {
      cursorLit = true;
      blinkTimer = setInterval(() => { cursorLit = !cursorLit; draw(); changed(); }, kBlinkMs);
    } else if (!litCursor && blinkTimer !== null) {
      clearInterval(blinkTimer);
      blinkTimer = null;
    }
    draw();
    seen.pictures += 1;
  }

  function draw() {
    if (!picture) return;
    context.putImageData(picture, 0, 0);
    if (litCursor && cursorLit && state.ended === null) {
      context.putImageData(litCursor.pixels, litCursor.x, litCursor.y);
    }
  }

  function download(bytes) {
    const length = bytes[1];
    const name = new TextDecoder().decode(bytes.subarray(2, 2 + length));
    const file = new Blob([bytes.subarray(2 + length)], { type: 'image/png' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(file);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    seen.screenshots.push({ name, bytes: file.size });
    // The browser has taken the file once the click is handled.
    queueMicrotask(() => URL.revokeObjectURL(link.href));
  }

  function binary(bytes) {
    if (bytes[0] === 1) showPicture(bytes);
    else if (bytes[0] === 2) download(bytes);
  }

  function text(message) {
    switch (message.t) {
      case 'place': place(message); break;
      case 'keyboard': seen.keyboard = message.has; showStatus(); break;
      case 'tone': sound(message.parts, message.late); break;
      case 'status':
        state = { demonstration: message.demonstration, notice: message.notice || '',
                  ended: message.ended === undefined ? null : message.ended };
        if (state.notice) showFor(message.ms, () => { state.notice = ''; });
        seen.demonstration = state.demonstration;
        if (state.ended !== null) { seen.ended = state.ended; stopBlinking(); }
        showStatus();
        break;
      case 'notice':
        ownNotice = message.text;
        showFor(message.ms, () => { ownNotice = ''; });
        showStatus();
        break;
    }
  }

  // A notice goes away by itself after its time.
  function showFor(ms, after) {
    if (noticeTimer !== null) clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { noticeTimer = null; after(); showStatus(); }, Math.max(0, ms));
  }

  function stopBlinking() {
    if (blinkTimer !== null) clearInterval(blinkTimer);
    blinkTimer = null;
    draw();
  }

  function showStatus() {
    let words = 'Pixelquilter';
    statusLine.className = '';
    if (state.ended !== null) {
      words = state.ended === 0 ? 'The programs have ended; the last screen stays.'
                                : `The programs have ended with status ${state.ended}; the last screen stays.`;
      statusLine.className = 'ended';
    } else if (ownNotice) {
      words = ownNotice;
    } else if (state.notice) {
      words = state.notice;
    } else if (state.demonstration) {
      words = 'A demonstration is playing; your keys are taken once it has played out.';
    } else if (!seen.keyboard) {
      words = 'Watching: another tab has the keyboard.';
    }
    statusLine.textContent = words;
    takeButton.hidden = seen.keyboard || state.ended !== null;
    // Once the programs have ended, the launcher is gone: nothing is left to break or to shoot.
    document.getElementById('break').hidden = state.ended !== null;
    document.getElementById('shot').hidden = state.ended !== null;
  }

  function place(where) {
    const ratio = window.devicePixelRatio || 1;
    canvas.style.left = `${where.x / ratio}px`;
    canvas.style.top = `${where.y / ratio}px`;
    canvas.style.width = `${where.w / ratio}px`;
    canvas.style.height = `${where.h / ratio}px`;
  }

  function sendSize() {
    const ratio = window.devicePixelRatio || 1;
    send({ t: 'size', w: Math.round(screen.clientWidth * ratio), h: Math.round(screen.clientHeight * ratio) });
  }

  // The browser lets a page sound only after the person has pressed something on it.
  function wakeAudio() {
    if (!audio) {
      try { audio = new AudioContext(); } catch (e) { return; }
    }
    if (audio.state === 'suspended') audio.resume();
  }

  // A tone told this late still sounds whole, as in the window: cutting its start would
  // shorten it for the audio device's own delay.
  const kLateSlackMs = 150;

  function sound(parts, late) {
    seen.tones.push(parts);
    if (tone) { try { tone.stop(); } catch (e) { /* already over */ } tone = null; }
    if (!audio || parts.length === 0) return;
    let over = Math.max(0, late - kLateSlackMs);
    const left = [];
    for (const [hz, ms] of parts) {
      if (ms > over) left.push([hz, ms - over]);
      over = Math.max(0, over - ms);
    }
    if (left.length === 0) return;
    const oscillator = audio.createOscillator();
    oscillator.type = 'square';
    const gain = audio.createGain();
    // A fifth of full scale, as loud as the window's speaker.
    gain.gain.value = 0.2;
    let at = audio.currentTime;
    for (const [hz, ms] of left) {
      oscillator.frequency.setValueAtTime(hz, at);
      at += ms / 1000;
    }
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    oscillator.stop(at);
    tone = oscillator;
  }

  function keyMessage(event, down) {
    return {
      t: 'key', down, code: event.code, key: event.key, repeat: event.repeat,
      shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey,
      altgr: event.getModifierState('AltGraph'),
      caps: event.getModifierState('CapsLock'), num: event.getModifierState('NumLock'),
    };
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }

  document.addEventListener('keydown', (event) => {
    event.preventDefault();
    wakeAudio();
    if (event.code === 'F11') { if (!event.repeat) toggleFullScreen(); return; }
    if (event.code === 'F12') { if (!event.repeat) send({ t: 'shot' }); return; }
    send(keyMessage(event, true));
  }, true);
  document.addEventListener('keyup', (event) => {
    event.preventDefault();
    // Letting go of Alt ends a code typed with Alt and the keypad.
    if (event.code === 'AltLeft' || event.code === 'AltRight') send(keyMessage(event, false));
  }, true);
  // A paste is typed as its keys, together, so none is lost where the PC's ring is full.
  document.addEventListener('paste', (event) => {
    event.preventDefault();
    const pasted = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (pasted) send({ t: 'paste', text: pasted.slice(0, 200000) });
  });
  window.addEventListener('blur', () => send({ t: 'blur' }));
  window.addEventListener('resize', sendSize);
  document.addEventListener('fullscreenchange', sendSize);

  function button(id, action) {
    const element = document.getElementById(id);
    element.addEventListener('click', () => { wakeAudio(); action(); element.blur(); });
  }
  button('break', () => send({ t: 'break' }));
  button('shot', () => send({ t: 'shot' }));
  button('full', toggleFullScreen);
  button('take', () => send({ t: 'take' }));
  screen.addEventListener('pointerdown', wakeAudio);

  connect();
})();
