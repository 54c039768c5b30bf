// A long press, the touch screen's way to what a right click opens: the
// browser's own (a touch `contextmenu`), or a finger or pen held still for
// kHoldMs, whichever comes first, opens it once. The press that opened it
// then ends with no click and no compatibility mouse events, so nothing
// under the finger acts on its lift. A mouse keeps its right click.
"use strict";

const PeloraTouch = (() => {
  const kHoldMs = 500;
  const kSlop = 10;  // CSS pixels a held finger may wander

  // Calls open(x, y, target) once for each long press on `element`, at the
  // press in CSS pixels of the viewport; open() says whether it opened
  // anything there (a press on a button opens nothing, and then clicks it).
  function onLongPress(element, open) {
    let press = null;  // the finger down now: { x, y, target, timer, opened }
    const stop = () => { if (press) clearTimeout(press.timer); };

    element.addEventListener("pointerdown", (e) => {
      stop();
      press = null;
      if (e.pointerType === "mouse" || !e.isPrimary) return;
      press = { x: e.clientX, y: e.clientY, target: e.target, opened: false };
      const held = press;
      held.timer = setTimeout(() => {
        held.opened = open(held.x, held.y, held.target);
      }, kHoldMs);
    });
    element.addEventListener("pointermove", (e) => {
      if (press && !press.opened && Math.hypot(e.clientX - press.x, e.clientY - press.y) > kSlop) {
        stop();
        press = null;
      }
    });
    for (const kind of ["pointerup", "pointercancel"]) element.addEventListener(kind, stop);
    // The browser's own long press: it opens the menu unless the held
    // finger did already (the page's contextmenu handler does the opening).
    element.addEventListener("contextmenu", (e) => {
      if (!press || e.pointerType === "mouse") return;
      stop();
      if (press.opened) {
        e.preventDefault();
        e.stopImmediatePropagation();
      }
      press.opened = true;
    }, true);
    // The lift of a press that opened the menu: no click, no mouse events.
    element.addEventListener("touchend", (e) => {
      if (press && press.opened && e.touches.length === 0) e.preventDefault();
    }, { passive: false });
  }

  return { onLongPress };
})();
