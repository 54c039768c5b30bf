// A stand-in for the page (app/platform/web/page.js) under node, for the
// contract tests of the web backend: the same functions the module calls on
// Module.page, over plain objects instead of the DOM. Its canvases keep the
// pixels the module presents; its user (Module.page.user) queues the events
// the real page queues for a click, a key, the close box, the window menu
// or a new size. When nothing is queued, waitEvent() gives the innermost
// window a command the driver takes as the user's turn (web_driver.cpp): so
// the module's own modal loop runs the whole test, one event at a time.
"use strict";

Module.page = (() => {
  // Event kinds, as web_window.h numbers them.
  const kCommand = 1, kSysCommand = 2, kResize = 3, kOpenMenu = 4;
  const kIdOk = 1, kIdCancel = 2, kSysClose = 0xF060;
  const kDlgCaption = 1 << 2, kDlgSysMenu = 1 << 3;
  const kDefPushButton = 0, kPushButton = 1;
  const kCtlTabStop = 1 << 0;
  const kDefaultDpi = 96;

  const windows = new Map();
  const shown = [];  // the ids of the shown windows, innermost last
  const queue = [];
  let turnCommand = 0;
  let turnGiven = 0;  // the window given the last turn, until something is queued
  let font = [0, 0];  // the dialog font's 52 letters A-Z a-z and line, in CSS pixels

  function post(kind, window, a = 0, b = 0, c = 0) {
    queue.push(Int32Array.of(kind, window, a, b, c));
    turnGiven = 0;
  }

  // A queued event is handed over at once, as the page does; the user's
  // turn comes later, as a user's act does on the page, so the module waits
  // with its stack put aside for it. Every turn the driver takes queues an
  // act, ends the window or ends the script: a second turn for the same
  // window with nothing queued would come round for good, so the run ends
  // there, failed.
  function waitEvent(receive) {
    if (queue.length) {
      receive(queue.shift());
      return;
    }
    const innermost = shown[shown.length - 1];
    if (turnGiven === innermost) {
      console.error(`stand_in_page.js: window ${innermost} did not take the user's turn`);
      process.exit(1);
    }
    turnGiven = innermost;
    queueMicrotask(() => receive(Int32Array.of(kCommand, innermost, turnCommand, 0, 0)));
  }

  function measureFont() { return font; }

  function open(id, owner, caption, style, width, height) {
    windows.set(id, { id, caption, style, width, height, controls: [], focus: null, size: [0, 0, kDefaultDpi],
                      canvas: { width: 0, height: 0, pixels: new Uint8ClampedArray(0) },
                      picture: null, announced: [], menu: null });
  }

  function addControl(id, kind, control, text, icon, left, top, width, height, style) {
    windows.get(id).controls.push({ kind, control, text, style });
  }

  // The client area's size at a ratio of 1.
  function clientSize(id) {
    const w = windows.get(id);
    return [w.width, w.height, kDefaultDpi];
  }

  function sizeCanvas(w, width, height) {
    w.canvas = { width, height, pixels: new Uint8ClampedArray(width * height * 4) };
  }

  // As the page's ResizeObserver reports a size: the canvas made anew.
  function resized(w, width, height, dpi) {
    if (w.size[0] === width && w.size[1] === height && w.size[2] === dpi) return;
    w.size = [width, height, dpi];
    sizeCanvas(w, width, height);
    post(kResize, w.id, width, height, dpi);
  }

  function boundCanvas(id, width, height) { sizeCanvas(windows.get(id), width, height); }

  function isButton(c) { return c.kind === kDefPushButton || c.kind === kPushButton; }

  function show(id, focusFirst) {
    const w = windows.get(id);
    shown.push(id);
    const first = w.controls.find((c) => isButton(c) && (c.style & kCtlTabStop));
    w.focus = focusFirst && first ? first : null;
    resized(w, w.width, w.height, kDefaultDpi);
  }

  function close(id) {
    windows.delete(id);
    shown.splice(shown.indexOf(id), 1);
  }

  // rows: the surface's rows from top to bottom, as the page takes them.
  function present(id, heap, rows, width, height, left, top, right, bottom) {
    const canvas = windows.get(id).canvas;
    if (canvas.width !== width || canvas.height !== height) return;  // a size already gone
    for (let y = top; y < bottom; ++y) {
      const from = rows + ((y - top) * width + left) * 4;
      canvas.pixels.set(heap.subarray(from, from + (right - left) * 4), (y * width + left) * 4);
    }
  }

  function setPicture(id, name, description, left, top, right, bottom, dpi) {
    // As the page places its element: over the square, in CSS pixels.
    const ratio = dpi / kDefaultDpi;
    windows.get(id).picture = name ? { name, description, left: left / ratio, top: top / ratio,
                                       width: (right - left) / ratio, height: (bottom - top) / ratio, ratio } : null;
  }

  function announce(id, name, description) { windows.get(id).announced.push(name, description); }

  // What a screen reader is to say of a caption, a button or a menu item:
  // nothing the contract reads (the tests in Chromium hear it).
  function speech() {}

  // The client area's background, a ColorRef (0x00BBGGRR): the page
  // style's dialog face, #f0f0f0.
  function faceColour() { return 0xF0F0F0; }

  function openMenu(id, lines, x, y, fromKeyboard) {
    const w = windows.get(id);
    if (w && !w.menu) w.menu = lines.split("\n").filter((line) => line);
  }

  // --- The user ---------------------------------------------------------------

  // Each returns false where the page has nothing to take the act.
  const user = {
    takeTurnsAs(command) { turnCommand = command; },
    // The page has no fonts to measure: the driver says what the dialog
    // font measures. Only the windows' first sizes follow from it.
    useFont(lettersWidth, lineHeight) { font = [lettersWidth, lineHeight]; },
    // A script has ended: its window's next turn, if it has one, is the
    // driver's to answer.
    scriptEnded() { turnGiven = 0; },
    innermost() { return shown[shown.length - 1] || 0; },
    windowCount() { return windows.size; },

    click(id, control) {
      const c = windows.get(id).controls.find((c) => isButton(c) && c.control === control);
      if (c) post(kCommand, id, control, 0);
      return Boolean(c);
    },
    // The page's keys: Enter presses the focused button, else the default
    // one; Esc is Cancel.
    press(id, enter) {
      const w = windows.get(id);
      if (!enter) {
        post(kCommand, id, kIdCancel, 0);
      } else {
        const def = w.controls.find((c) => c.kind === kDefPushButton);
        post(kCommand, id, w.focus ? w.focus.control : def ? def.control : kIdOk, 0);
      }
      return true;
    },
    closeBox(id) {
      const style = windows.get(id).style;
      const has = (style & kDlgCaption) && (style & kDlgSysMenu);
      if (has) post(kSysCommand, id, kSysClose);
      return Boolean(has);
    },
    sysCommand(id, command) { post(kSysCommand, id, command); return true; },
    // A right click in the middle of the client area, in CSS pixels.
    rightClick(id) {
      const w = windows.get(id);
      post(kOpenMenu, id, Math.round(w.width / 2), Math.round(w.height / 2), 0);
      return true;
    },
    menu(id) { return (windows.get(id).menu || []).join("\n"); },
    // The item at that index of the open menu chosen, or the menu closed
    // with nothing chosen (Esc) for an index of -1.
    chooseMenuItem(id, index) {
      const w = windows.get(id);
      const line = index >= 0 && w.menu ? w.menu[index] : undefined;
      w.menu = null;
      if (line !== undefined && line !== "-") post(kSysCommand, id, Number(line.slice(0, line.indexOf("\t"))));
      return line !== undefined;
    },
    resize(id, width, height) { const w = windows.get(id); resized(w, width, height, w.size[2]); return true; },
    // The size given again, which is the page's only way to have the
    // module paint the whole window.
    paint(id) { const w = windows.get(id); post(kResize, id, ...w.size); return true; },
    paintScreen(id, rgb) {
      const pixels = windows.get(id).canvas.pixels;
      for (let i = 0; i < pixels.length; i += 4) pixels.set([rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, 0xFF], i);
      return true;
    },
    canvas(id) { return windows.get(id).canvas; },
    picture(id) { return windows.get(id).picture; },
    // What the live region was given since the last call, line by line.
    takeAnnounced(id) { const w = windows.get(id); return w.announced.splice(0).join("\n"); },
  };

  return { waitEvent, measureFont, open, clientSize, addControl, show, close, present, setPicture, announce, openMenu,
           boundCanvas, speech, faceColour, beep() {},
           // The string table's own language, which the contract's rows read.
           language: () => "ja-JP", setLanguage() {}, ended() {}, outOfMemory() {}, aborted() {}, user };
})();
