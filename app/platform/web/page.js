// The page's side of Pelora's windows: each dialog as a box of the page with
// a title bar, its client area as a <canvas> in device pixels and its push
// buttons as <button> elements. The module (web_window.cpp) makes and
// changes them; what the user does is only queued here, as events the
// module's modal loop takes one at a time, since the module may be waiting
// with its stack put aside and must not be called into then.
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
    ja: { ended: "Pelora は終了しました。", restart: "もう一度起動する", close: "閉じる" },
    en: { ended: "Pelora has ended.", restart: "Start it again", close: "Close" },
  };
  let pageTexts = kPageTexts.ja;

  const windows = new Map();
  const queue = [];
  let wake = null;
  let audio = null;

  function post(kind, window, a = 0, b = 0, c = 0) {
    queue.push(Int32Array.of(kind, window, a, b, c));
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  }

  async function nextEvent() {
    while (queue.length === 0) await new Promise((resolve) => { wake = resolve; });
    return queue.shift();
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
    const w = { id, box, owner: ownerWindow, style, controls: [], picture: null, menu: null,
                size: [0, 0, kDefaultDpi], pictureState: "" };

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
        close.setAttribute("aria-label", pageTexts.close);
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
    const description = document.createElement("span");
    description.id = `pelora-picture-description-${id}`;
    description.className = "pelora-hidden";
    picture.setAttribute("aria-describedby", description.id);
    const live = document.createElement("div");
    live.className = "pelora-hidden";
    live.setAttribute("aria-live", "polite");
    client.append(picture, description, live);
    box.append(client);
    Object.assign(w, { client, canvas, context: canvas.getContext("2d"), picture, description, live });

    // The device pixels the canvas covers; the first size once shown, then
    // every change of size or ratio.
    w.observer = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const device = entry.devicePixelContentBoxSize[0];
        const css = entry.contentBoxSize[0];
        // Device pixels per CSS pixel of the window: the page's ratio, times
        // any zoom of the page's style.
        let ratio = css.inlineSize > 0 ? device.inlineSize / css.inlineSize : devicePixelRatio;
        if (Math.abs(ratio - devicePixelRatio) < 0.01) ratio = devicePixelRatio;
        resized(w, device.inlineSize, device.blockSize, Math.round(ratio * kDefaultDpi));
      }
    });
    watchRatio(w);

    box.addEventListener("keydown", (e) => keyDown(w, e));
    // A press on the client area's background (the canvas) leaves the focus
    // where it is, as on a dialog's own background. The resize grip is the
    // client element's own, and its drag the browser's.
    canvas.addEventListener("mousedown", (e) => e.preventDefault());
    client.addEventListener("contextmenu", (e) => {
      e.preventDefault();
      if (e.target.closest("button")) return;  // the buttons swallow right clicks
      post(kOpenMenu, id, Math.round(e.clientX), Math.round(e.clientY), 0);
    });
    windows.set(id, w);
    document.getElementById("pelora-desktop").append(box);
  }

  function watchRatio(w) {
    // A new ratio (a zoom, another screen) changes the device pixels the
    // canvas covers, which ResizeObserver does not always report by itself:
    // observed anew, it reports the size it finds.
    const query = matchMedia(`(resolution: ${devicePixelRatio}dppx)`);
    query.addEventListener("change", () => {
      if (!windows.has(w.id)) return;
      watchRatio(w);
      w.observer.unobserve(w.canvas);
      w.observer.observe(w.canvas, { box: "device-pixel-content-box" });
    }, { once: true });
  }

  function resized(w, width, height, dpi) {
    if (w.size[0] === width && w.size[1] === height && w.size[2] === dpi) return;
    w.size = [width, height, dpi];
    w.canvas.width = width;
    w.canvas.height = height;
    post(kResize, w.id, width, height, dpi);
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
    }
    Object.assign(element.style, { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` });
    w.client.append(element);
  }

  function show(id, focusFirst) {
    const w = windows.get(id);
    if (w.owner) {
      w.owner.lastFocus = document.activeElement;
      w.owner.box.inert = true;
      // Centred over its owner.
      const o = w.owner.box.getBoundingClientRect();
      w.box.hidden = false;
      const r = w.box.getBoundingClientRect();
      w.box.style.left = `${Math.max(0, Math.round(o.left + (o.width - r.width) / 2))}px`;
      w.box.style.top = `${Math.max(0, Math.round(o.top + (o.height - r.height) / 2))}px`;
    }
    w.box.hidden = false;
    w.observer.observe(w.canvas, { box: "device-pixel-content-box" });
    const first = w.controls.find((c) => c.element.tabIndex >= 0);
    if (focusFirst && first) first.element.focus(); else w.box.focus();
  }

  function close(id) {
    const w = windows.get(id);
    if (!w) return;
    closeMenu(w, false);
    w.observer.disconnect();
    w.box.remove();
    windows.delete(id);
    if (w.owner) {
      w.owner.box.inert = false;
      // The owner's focus where it was.
      (w.owner.lastFocus && w.owner.lastFocus.isConnected ? w.owner.lastFocus : w.owner.box).focus();
    }
  }

  function present(id, heap, rgba, width, height, left, top, right, bottom) {
    const w = windows.get(id);
    if (w.canvas.width !== width || w.canvas.height !== height) return;  // a size already gone
    // The rectangle's pixels, in the canvas's byte order, straight from the
    // module's memory: an ImageData of the rectangle's own size.
    const pixels = new Uint8ClampedArray(heap.buffer, rgba, (right - left) * (bottom - top) * 4);
    w.context.putImageData(new ImageData(pixels, right - left, bottom - top), left, top);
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

  // The picture's news, read out politely wherever the focus is: its new
  // name, then its description.
  function announce(id, name, description) {
    const w = windows.get(id);
    const line = (text) => {
      const p = document.createElement("p");
      p.textContent = text;
      return p;
    };
    w.live.replaceChildren(line(name), line(description));
  }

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

  return { setFontMetrics, nextEvent, measureFont, open, clientSize, addControl, show, close, present, setPicture, announce,
           openMenu, beep, language, setLanguage, ended };
})();
