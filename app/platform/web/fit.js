// Keeps the page's windows within its viewport. A window whose own extent
// (where it first shows, at its template's size) does not fit the viewport
// is shown maximised, as a desktop shows a window on a screen too small for
// it: over the whole viewport, its title bar kept and its client area what
// remains. It follows every change of the viewport (a rotation, the
// on-screen keyboard, a split screen) and is restored where the viewport
// holds it again. An owned window stays centred over its owner.
"use strict";

const PeloraFit = (() => {
  const followed = new Set();

  function viewport() {
    const page = document.documentElement;
    return [page.clientWidth, page.clientHeight];
  }

  function centre(f) {
    if (!f.owner) return;
    const o = f.owner.getBoundingClientRect();
    f.box.style.left = `${Math.max(0, Math.round(o.left + (o.width - f.box.offsetWidth) / 2))}px`;
    f.box.style.top = `${Math.max(0, Math.round(o.top + (o.height - f.box.offsetHeight) / 2))}px`;
  }

  function fit(f) {
    const [width, height] = viewport();
    f.box.classList.toggle("pelora-maximised", f.need[0] > width || f.need[1] > height);
    centre(f);
  }

  function refit() {
    // Owners first: an owned window is centred over its owner's new place.
    for (const f of followed) fit(f);
  }

  // Follows a window from its first showing; `owner` is its owner's box,
  // or null. The window's need: its extent at its own size, with the
  // margin it keeps from the page's corner (an owned window: its size).
  function follow(box, owner) {
    const f = { box, owner, need: [0, 0] };
    centre(f);
    f.need = owner ? [box.offsetWidth, box.offsetHeight]
                   : [box.offsetLeft + box.offsetWidth, box.offsetTop + box.offsetHeight];
    followed.add(f);
    fit(f);
  }

  function forget(box) {
    for (const f of followed) if (f.box === box) followed.delete(f);
  }

  addEventListener("resize", refit);
  return { follow, forget };
})();
