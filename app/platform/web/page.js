// The page's side of Pelora's windows: each dialog as a box of the page with
// a title bar, its client area as a <canvas> in device pixels and its push
// buttons as <button> elements. The module (web_window.cpp) makes and
// changes them; what the user does is only queued here, as events the
// module's modal loop takes one at a time, since the module may be waiting
// with its stack put aside and must not be called into then: an event
// queued while it waits is handed to its wait, which puts the stack back.
"use strict";

const PeloraPage = (() => {
  // Event kinds, as web_window.h numbers them.
  const kCommand = 1, kSysCommand = 2, kResize = 3, kOpenMenu = 4;
  const kIdOk = 1, kIdCancel = 2, kIdHelp = 0xE146, kSysClose = 0xF060;
  const kDlgCaption = 1 << 2, kDlgSysMenu = 1 << 3, kDlgSizeBorder = 1 << 4;
  const kDefPushButton = 0, kPushButton = 1, kIcon = 2;
  const kCtlTabStop = 1 << 0, kCtlNoPrefix = 1 << 1;
  const kDefaultDpi = 96;
  const kIconSide = 32;
  const kFontFamily = "Pelora Dialog Gothic";
  const kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

  // The page's own few texts, in the languages of the program's string
  // table; the program's texts come from the program.
  const kPageTexts = {
    ja: { ended: "Pelora は終了しました。", restart: "もう一度起動する",
          outOfMemory: (w, h) => `${w} × ${h} ピクセルのウィンドウに要るメモリが足りませんでした。`,
          fault: (what) => `エラーで止まりました: ${what}` },
    en: { ended: "Pelora has ended.", restart: "Start it again",
          outOfMemory: (w, h) => `There was not enough memory for a window of ${w} × ${h} pixels.`,
          fault: (what) => `It stopped on an error: ${what}` },
  };
  let pageTexts = kPageTexts.ja;

  const windows = new Map();
  const queue = [];
  let waiting = null;  // the module's wait for an event, while it waits
  let audio = null;

  // Queues an event; the module, if it waits, takes it here and now (a
  // click is answered within its own handler).
  function post(kind, window, a = 0, b = 0, c = 0) {
    queue.push(Int32Array.of(kind, window, a, b, c));
    if (waiting) {
      const receive = waiting;
      waiting = null;
      receive(queue.shift());
    }
  }

  // The module's modal loop asks for the next event: receive(event) at once
  // when one is queued, else when the page queues one.
  function waitEvent(receive) {
    if (queue.length) receive(queue.shift()); else waiting = receive;
  }

  // The font's pixel size: points at 96 dots per inch, as the dialog
  // manager sets it for a CSS pixel.
  function fontPixels(points) { return Math.round(points * kDefaultDpi / 72); }

  // The font's vertical metrics in font units (fonts/metrics.json), set by
  // start.js before the module starts.
  let fontMetrics = null;
  function setFontMetrics(metrics) { fontMetrics = metrics; }

  function measureFont(points) {
    const pixels = fontPixels(points);
    const context = document.createElement("canvas").getContext("2d");
    context.font = `${pixels}px "${kFontFamily}"`;
    context.fontKerning = "none";
    const width = Math.round(context.measureText(kLetters).width);
    // A line is the ascent and the descent, each rounded up to a whole
    // pixel, as the desktop's font engine gives them; the browser's own
    // text metrics round them to the nearest.
    const scale = pixels / fontMetrics.unitsPerEm;
    return [width, Math.ceil(fontMetrics.ascent * scale) + Math.ceil(fontMetrics.descent * scale)];
  }

  // A text with "&" marking its access key: the text as shown, and the key.
  function accessText(raw) {
    let shown = "", key = "", underline = -1;
    for (let i = 0; i < raw.length; ++i) {
      if (raw[i] === "&" && i + 1 < raw.length) {
        ++i;
        if (raw[i] !== "&" && !key) { key = raw[i].toLowerCase(); underline = shown.length; }
      }
      shown += raw[i];
    }
    return { shown, key, underline };
  }

  function labelWithKey(element, raw) {
    const { shown, key, underline } = accessText(raw);
    if (underline < 0) {
      element.textContent = shown;
    } else {
      element.append(shown.slice(0, underline));
      const u = document.createElement("u");
      u.textContent = shown[underline];
      element.append(u, shown.slice(underline + 1));
    }
    return key;
  }

  function open(id, owner, caption, style, width, height) {
    const ownerWindow = windows.get(owner);
    const box = document.createElement("div");
    box.className = "pelora-window";
    box.setAttribute("role", "dialog");
    box.hidden = true;
    box.tabIndex = -1;
    const w = { id, box, owner: ownerWindow, style, controls: [], picture: null, menu: null, pixels: null,
                size: [0, 0, kDefaultDpi], pictureState: "", texts: 0, menuSpeech: new Map() };

    if (style & kDlgCaption) {
      const bar = document.createElement("div");
      bar.className = "pelora-title";
      const title = document.createElement("span");
      title.className = "pelora-caption";
      title.id = `pelora-caption-${id}`;
      title.textContent = caption;
      bar.append(title);
      box.setAttribute("aria-labelledby", title.id);
      if (style & kDlgSysMenu) {
        const close = document.createElement("button");
        close.className = "pelora-close";
        close.tabIndex = -1;
        close.textContent = "×";
        // The frame's close box, for the mouse: the window menu's Close is
        // the keyboard's and a screen reader's, as on the desktop, where the
        // frame is the window manager's. Hidden, a screen reader's reading
        // of the page never stops on it and leaves the focus there.
        close.setAttribute("aria-hidden", "true");
        close.addEventListener("click", () => post(kSysCommand, id, kSysClose));
        bar.append(close);
      }
      box.append(bar);
    }
    if (!ownerWindow) document.title = caption;

    const client = document.createElement("div");
    client.className = "pelora-client";
    client.style.width = `${width}px`;
    client.style.height = `${height}px`;
    if (style & kDlgSizeBorder) client.classList.add("pelora-sizable");
    const canvas = document.createElement("canvas");
    canvas.className = "pelora-canvas";
    canvas.setAttribute("aria-hidden", "true");
    client.append(canvas);
    const picture = document.createElement("div");
    picture.className = "pelora-picture";
    picture.setAttribute("role", "img");
    picture.hidden = true;
    // Out of the reading order, so that browse mode finds the description
    // once, as the picture's.
    const description = document.createElement("span");
    description.id = `pelora-picture-description-${id}`;
    description.hidden = true;
    picture.setAttribute("aria-describedby", description.id);
    client.append(picture, description);
    box.append(client);
    Object.assign(w, { client, canvas, context: canvas.getContext("2d"), picture, description });

    // The device pixels of the client area, which the canvas covers; the
    // first size once shown, then every change of size or ratio.
    w.observer = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const [width, height, ratio] = devicePixels(entry);
        resized(w, width, height, Math.round(ratio * kDefaultDpi));
      }
    });
    watchRatio(w);

    box.addEventListener("keydown", (e) => keyDown(w, e));
    // The user moves on: what was announced has been heard.
    box.addEventListener("keydown", quiet, true);
    box.addEventListener("mousedown", quiet, true);
    // A press on the client area's background (the canvas) leaves the focus
    // where it is, as on a dialog's own background. The resize grip is the
    // client element's own, and its drag the browser's.
    canvas.addEventListener("mousedown", (e) => e.preventDefault());
    // The window menu by a right click or a long press, where it is.
    const openMenuAt = (x, y, target) => {
      if (target.closest("button")) return false;
      post(kOpenMenu, id, Math.round(x), Math.round(y), 0);
      return true;
    };
    client.addEventListener("contextmenu", (e) => {
      e.preventDefault();  // never the browser's menu; on a button, none at all
      openMenuAt(e.clientX, e.clientY, e.target);
    });
    PeloraTouch.onLongPress(client, openMenuAt);
    windows.set(id, w);
    document.getElementById("pelora-desktop").append(box);
  }

  // The device pixels of an observed client area, and the device pixels
  // per CSS pixel: the page's ratio times any zoom of the page's style. The
  // browser's count of the area's device pixels is exact where the two
  // agree (to within the one pixel a fractional ratio rounds); where the
  // ratio is not the screen's (DevTools' device emulation, whose count stays
  // that of the real screen) the pixels are the CSS size at the ratio.
  function devicePixels(entry) {
    const css = entry.contentBoxSize[0];
    const ratio = devicePixelRatio * (entry.target.currentCSSZoom || 1);
    const device = entry.devicePixelContentBoxSize?.[0];
    const width = Math.round(css.inlineSize * ratio), height = Math.round(css.blockSize * ratio);
    if (device && Math.abs(device.inlineSize - width) <= 1 && Math.abs(device.blockSize - height) <= 1) {
      return [device.inlineSize, device.blockSize, ratio];
    }
    return [width, height, ratio];
  }

  function watchRatio(w) {
    // A new ratio (a zoom, another screen) changes the device pixels the
    // canvas covers, which ResizeObserver does not always report by itself:
    // observed anew, it reports the size it finds.
    const query = matchMedia(`(resolution: ${devicePixelRatio}dppx)`);
    query.addEventListener("change", () => {
      if (!windows.has(w.id)) return;
      watchRatio(w);
      w.observer.unobserve(w.client);
      w.observer.observe(w.client, { box: "device-pixel-content-box" });
    }, { once: true });
  }

  function resized(w, width, height, dpi) {
    if (w.size[0] === width && w.size[1] === height && w.size[2] === dpi) return;
    w.size = [width, height, dpi];
    w.canvas.width = width;
    w.canvas.height = height;
    w.canvas.style.width = w.canvas.style.height = "";  // the whole client area
    post(kResize, w.id, width, height, dpi);
  }

  // The module's surface is smaller than the client area (the largest it
  // makes): the canvas is that surface, over the client area's top left.
  function boundCanvas(id, width, height) {
    const w = windows.get(id);
    const ratio = w.size[2] / kDefaultDpi;
    w.canvas.width = width;
    w.canvas.height = height;
    w.canvas.style.width = `${width / ratio}px`;
    w.canvas.style.height = `${height / ratio}px`;
  }

  // The client area's size before the window is shown (and measured): its
  // CSS size at the page's ratio.
  function clientSize(id) {
    const w = windows.get(id);
    const ratio = devicePixelRatio;
    return [Math.round(parseFloat(w.client.style.width) * ratio), Math.round(parseFloat(w.client.style.height) * ratio),
            Math.round(ratio * kDefaultDpi)];
  }

  function addControl(id, kind, control, text, icon, left, top, width, height, style) {
    const w = windows.get(id);
    let element;
    if (kind === kDefPushButton || kind === kPushButton) {
      element = document.createElement("button");
      element.type = "button";
      element.className = "pelora-button";
      if (kind === kDefPushButton) element.classList.add("pelora-default");
      const key = labelWithKey(element, text);
      if (!(style & kCtlTabStop)) element.tabIndex = -1;
      element.addEventListener("click", () => post(kCommand, id, control, 0));
      w.controls.push({ element, control, key, isDefault: kind === kDefPushButton });
    } else if (kind === kIcon) {
      // As an icon control does, the icon's own size whatever the template says.
      element = document.createElement("img");
      element.className = "pelora-icon";
      element.alt = text;
      element.src = URL.createObjectURL(new Blob([icon], { type: "image/x-icon" }));
      width = height = kIconSide;
    } else {
      element = document.createElement("div");
      element.className = "pelora-text";
      if (style & kCtlNoPrefix) element.textContent = text; else labelWithKey(element, text);
      // The dialog is described by its texts, read as it opens.
      element.id = `pelora-text-${id}-${++w.texts}`;
      addIdref(w.box, "aria-describedby", element.id);
    }
    Object.assign(element.style, { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` });
    w.client.append(element);
  }

  function show(id, focusFirst) {
    const w = windows.get(id);
    if (w.owner) {
      quiet();
      w.owner.lastFocus = document.activeElement;
      w.owner.box.inert = true;
    }
    w.box.hidden = false;
    // Within the viewport; an owned window centred over its owner.
    PeloraFit.follow(w.box, w.owner ? w.owner.box : null);
    w.observer.observe(w.client, { box: "device-pixel-content-box" });
    // The first size at once, from the layout the fitting above has made:
    // the CSS size at the page's ratio, which the observer's first report
    // confirms (or, a pixel off at a fractional ratio, corrects). The
    // window is painted as the module takes it, before the next frame.
    const r = w.client.getBoundingClientRect();
    resized(w, Math.round(r.width * devicePixelRatio), Math.round(r.height * devicePixelRatio),
            Math.round(devicePixelRatio * kDefaultDpi));
    const first = w.controls.find((c) => c.element.tabIndex >= 0);
    if (focusFirst && first) first.element.focus(); else w.box.focus();
    // What describes an owned dialog, read as it opens. (Orca tells of the
    // dialog around the focus only when it comes from an element that is
    // still there, and the window menu it was opened from has gone.)
    if (w.owner) {
      const ids = (w.box.getAttribute("aria-describedby") || "").split(" ").filter(Boolean);
      announceLines(ids.map((i) => document.getElementById(i).textContent));
    }
  }

  function close(id) {
    const w = windows.get(id);
    if (!w) return;
    closeMenu(w, false);
    w.observer.disconnect();
    PeloraFit.forget(w.box);
    w.box.remove();
    windows.delete(id);
    quiet();
    if (w.owner) {
      w.owner.box.inert = false;
      // The owner's focus where it was.
      (w.owner.lastFocus && w.owner.lastFocus.isConnected ? w.owner.lastFocus : w.owner.box).focus();
    }
  }

  function present(id, heap, rows, width, height, left, top, right, bottom) {
    const w = windows.get(id);
    if (w.canvas.width !== width || w.canvas.height !== height) return;  // a size already gone
    // The surface's rows from top to bottom, in the canvas's byte order,
    // straight from the module's memory, of which the put draws the
    // rectangle's columns alone; the ImageData is kept for the next put of
    // the same rows (the square's, click after click) while the memory has
    // not grown.
    let pixels = w.pixels;
    if (!pixels || pixels.data.buffer !== heap.buffer || pixels.data.byteOffset !== rows ||
        pixels.width !== width || pixels.height !== bottom - top) {
      pixels = w.pixels = new ImageData(new Uint8ClampedArray(heap.buffer, rows, width * (bottom - top) * 4),
                                        width, bottom - top);
    }
    w.context.putImageData(pixels, 0, top, left, 0, right - left, bottom - top);
  }

  function setPicture(id, name, description, left, top, right, bottom, dpi) {
    const w = windows.get(id);
    const state = [name, description, left, top, right, bottom, dpi].join("\n");
    if (state === w.pictureState) return;
    w.pictureState = state;
    w.picture.hidden = !name;
    if (!name) return;
    // Over the square, in CSS pixels.
    const ratio = dpi / kDefaultDpi;
    Object.assign(w.picture.style, {
      left: `${left / ratio}px`, top: `${top / ratio}px`,
      width: `${(right - left) / ratio}px`, height: `${(bottom - top) / ratio}px` });
    w.picture.setAttribute("aria-label", name);
    w.description.textContent = description;
  }

  // The picture's news, read out politely wherever the focus is: one
  // notice, its new name, then its description.
  function announce(id, name, description) { announceLines([name, description]); }

  function keyDown(w, e) {
    if (w.menu) return;  // the menu's own keys
    const plain = !e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey;
    if (e.key === "ContextMenu" || (e.key === "F10" && e.shiftKey && !e.ctrlKey && !e.altKey)) {
      e.preventDefault();
      const r = w.client.getBoundingClientRect();
      post(kOpenMenu, w.id, Math.round(r.left), Math.round(r.top), 1);
    } else if (e.key === "F1" && plain) {
      e.preventDefault();
      post(kCommand, w.id, kIdHelp, 0);
    } else if (e.key === "Escape" && plain) {
      e.preventDefault();
      post(kCommand, w.id, kIdCancel, 0);
    } else if (e.key === "Tab" && !e.ctrlKey && !e.altKey && !e.metaKey) {
      // Round the dialog's tab stops, as a dialog's Tab does.
      const stops = w.controls.filter((c) => c.element.tabIndex >= 0).map((c) => c.element);
      if (!stops.length) return;
      const at = stops.indexOf(document.activeElement);
      e.preventDefault();
      stops[(at < 0 ? 0 : at + (e.shiftKey ? stops.length - 1 : 1)) % stops.length].focus();
    } else if (e.key === "Enter" && plain) {
      // A focused button presses itself; elsewhere Enter is the default button.
      if (e.target.closest && e.target.closest("button.pelora-button")) return;
      e.preventDefault();
      const def = w.controls.find((c) => c.isDefault);
      post(kCommand, w.id, def ? def.control : kIdOk, 0);
    }
  }

  // --- The window menu ------------------------------------------------------

  function openMenu(id, lines, x, y, fromKeyboard) {
    const w = windows.get(id);
    if (!w || w.menu) return;
    w.lastFocus = document.activeElement;
    const menu = document.createElement("div");
    menu.className = "pelora-menu";
    menu.setAttribute("role", "menu");
    menu.setAttribute("aria-label", document.getElementById(`pelora-caption-${id}`)?.textContent || "");
    const items = [];
    for (const line of lines.split("\n")) {
      if (!line) continue;
      if (line === "-") {
        const separator = document.createElement("div");
        separator.className = "pelora-separator";
        separator.setAttribute("role", "separator");
        menu.append(separator);
        continue;
      }
      const tab = line.indexOf("\t");
      const command = Number(line.slice(0, tab));
      const item = document.createElement("div");
      item.className = "pelora-menuitem";
      item.setAttribute("role", "menuitem");
      item.tabIndex = -1;
      const key = labelWithKey(item, line.slice(tab + 1));
      const said = w.menuSpeech.get(command);
      if (said) applySpeech(menu, item, item, said);
      item.addEventListener("click", () => choose(w, command));
      item.addEventListener("mousemove", () => item.focus());
      items.push({ item, command, key });
      menu.append(item);
    }
    menu.addEventListener("keydown", (e) => menuKey(w, items, e));
    // A click anywhere else closes it.
    const away = (e) => { if (!menu.contains(e.target)) closeMenu(w, true); };
    document.addEventListener("mousedown", away, true);
    w.menu = { menu, away };
    document.body.append(menu);
    const r = menu.getBoundingClientRect();
    menu.style.left = `${Math.max(0, Math.min(x, innerWidth - r.width))}px`;
    menu.style.top = `${Math.max(0, Math.min(y, innerHeight - r.height))}px`;
    // From the keyboard the first item is current; from the mouse none is
    // until the pointer or an arrow key makes one so.
    menu.tabIndex = -1;
    if (fromKeyboard && items.length) items[0].item.focus(); else menu.focus();
  }

  function menuKey(w, items, e) {
    const at = items.findIndex((i) => i.item === document.activeElement);
    const step = (d) => items[(at + d + items.length) % items.length].item.focus();
    if (e.key === "ArrowDown") step(at < 0 ? 0 : 1);
    else if (e.key === "ArrowUp") step(at < 0 ? 0 : -1);
    else if (e.key === "Home") items[0].item.focus();
    else if (e.key === "End") items[items.length - 1].item.focus();
    else if (e.key === "Enter" || e.key === " ") { if (at >= 0) choose(w, items[at].command); }
    else if (e.key === "Escape") closeMenu(w, true);
    else if (e.key.length === 1) {
      const hit = items.find((i) => i.key && i.key === e.key.toLowerCase());
      if (hit) choose(w, hit.command);
    } else return;
    e.preventDefault();
    e.stopPropagation();
  }

  function choose(w, command) {
    closeMenu(w, true);
    post(kSysCommand, w.id, command);
  }

  function closeMenu(w, refocus) {
    if (!w.menu) return;
    document.removeEventListener("mousedown", w.menu.away, true);
    w.menu.menu.remove();
    w.menu = null;
    if (refocus && w.lastFocus && w.lastFocus.isConnected) w.lastFocus.focus();
  }

  // --- What a screen reader hears --------------------------------------------

  const kSpeechCaption = 0, kSpeechControl = 1, kSpeechMenuItem = 2;

  function addIdref(element, attribute, id) {
    const ids = (element.getAttribute(attribute) || "").split(" ").filter(Boolean);
    element.setAttribute(attribute, [...ids, id].join(" "));
  }

  // A text in the page's language, out of the reading order, that an
  // element is named or described by (both read hidden elements).
  let hiddenTexts = 0;
  function hiddenText(container, text) {
    const span = document.createElement("span");
    span.id = `pelora-said-${++hiddenTexts}`;
    span.hidden = true;
    span.lang = document.documentElement.lang;
    span.textContent = text;
    container.append(span);
    return span.id;
  }

  // `shown` shows a caption in language `said.lang`, marked so where it is
  // not the page's; `element` is named `said.name` in the caption's place
  // and described by `said.description`, where they are given.
  function applySpeech(container, element, shown, said) {
    if (said.lang !== document.documentElement.lang) shown.lang = said.lang;
    if (said.name) element.setAttribute("aria-labelledby", hiddenText(container, said.name));
    if (said.description) addIdref(element, "aria-describedby", hiddenText(container, said.description));
  }

  // What the program says of a caption: the window's (kSpeechCaption), a
  // button's by its control id, or a window-menu item's by its command,
  // the next time the menu opens.
  function speech(id, kind, target, lang, name, description) {
    const w = windows.get(id);
    const said = { lang, name, description };
    if (kind === kSpeechCaption) {
      const title = document.getElementById(`pelora-caption-${id}`);
      if (title) applySpeech(w.box, w.box, title, said);
    } else if (kind === kSpeechControl) {
      const control = w.controls.find((c) => c.control === target);
      if (control) applySpeech(w.box, control.element, control.element, said);
    } else if (kind === kSpeechMenuItem) {
      w.menuSpeech.set(target, said);
    }
  }

  // The page's one live region, read as a whole when it changes, outside
  // every window (an owner behind a modal dialog is inert, out of the
  // tree), and empty between announcements.
  const announcer = document.createElement("div");
  announcer.className = "pelora-hidden";
  announcer.setAttribute("aria-live", "polite");
  announcer.setAttribute("aria-atomic", "true");
  document.addEventListener("DOMContentLoaded", () => document.body.append(announcer));

  // One notice of these lines, in order, put in the region at once as one
  // text: a screen reader reads it as one utterance (Orca keeps only the
  // last of several texts added to a region at once).
  function announceLines(lines) {
    if (!lines.length) return;
    const notice = document.createElement("p");
    notice.textContent = lines.join(" ");
    announcer.replaceChildren(notice);
  }

  // The live region emptied: what it said is not found again, by browse
  // mode or when a window comes back from behind a modal one.
  function quiet() { announcer.replaceChildren(); }

  // --- Forced colours ---------------------------------------------------------

  // The client area's background as a colour reference (0xBBGGRR): the
  // dialog's face colour, under forced colours the system's window colour
  // (the style sheet's Canvas), as the client element's computed style
  // gives it.
  function faceColour() {
    const w = windows.values().next().value;
    const probe = w ? w.client : document.body;
    const rgb = getComputedStyle(probe).backgroundColor.match(/\d+/g) || ["240", "240", "240"];
    return (Number(rgb[2]) << 16) | (Number(rgb[1]) << 8) | Number(rgb[0]);
  }

  // A change of forced colours has every window painted anew.
  matchMedia("(forced-colors: active)").addEventListener("change", () => {
    for (const w of windows.values()) post(kResize, w.id, w.size[0], w.size[1], w.size[2]);
  });

  // --- The application's services ------------------------------------------

  function beep() {
    // A short tone, as the desktop's acknowledgement of a key that does nothing.
    audio = audio || new AudioContext();
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    tone.frequency.value = 880;
    gain.gain.value = 0.1;
    tone.connect(gain).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.12);
  }

  // The language the user reads: the browser's, as it tells pages.
  function language() { return navigator.language || ""; }

  // The language of the program's own texts, which the page speaks too.
  function setLanguage(tag) {
    document.documentElement.lang = tag;
    pageTexts = kPageTexts[tag] || kPageTexts.en;
    document.querySelector("#pelora-ended p").textContent = pageTexts.ended;
    document.getElementById("pelora-restart").textContent = pageTexts.restart;
  }

  function ended() {
    document.getElementById("pelora-desktop").hidden = true;
    document.getElementById("pelora-ended").hidden = false;
    document.getElementById("pelora-restart").focus();
  }

  // --- An abort of the module ----------------------------------------------

  // The module found no memory for what it needed (its allocator's last
  // word before it aborts): the reason names the size it was drawing for.
  let abortReason = null;
  function outOfMemory() {
    const sizes = [...windows.values()].map((w) => w.size);
    const [width, height] = sizes.reduce((a, b) => (b[0] * b[1] > a[0] * a[1] ? b : a), [0, 0]);
    abortReason = abortReason || pageTexts.outOfMemory(width, height);
  }

  // The module has aborted and runs no more: the ended page with why, once.
  let abortShown = false;
  function aborted(what) {
    if (abortShown) return;
    abortShown = true;
    for (const w of windows.values()) closeMenu(w, false);
    const reason = document.getElementById("pelora-ended-reason");
    reason.textContent = abortReason || pageTexts.fault(what || "abort()");
    reason.hidden = false;
    ended();
  }

  return { setFontMetrics, waitEvent, measureFont, open, clientSize, addControl, show, close, present, setPicture, announce,
           openMenu, beep, language, setLanguage, ended, outOfMemory, aborted, boundCanvas, speech, faceColour };
})();
