// Whether the page is inside a frame of another origin's page, where
// another site could lay it under its own and have clicks land on it
// unseen. The server asks browsers not to frame the page at all (docs/web.md);
// this is the page's own check, for a server that does not. A frame of the
// page's own origin is no such risk.
"use strict";

const PeloraFraming = (() => {
  function byAnotherOrigin() {
    for (let w = window; w !== w.parent; w = w.parent) {
      try {
        if (w.parent.location.origin !== location.origin) return true;
      } catch (crossOrigin) {
        return true;  // another origin's window hides its location
      }
    }
    return false;
  }

  // The page's notice instead of the program, in the browser's language,
  // with a way to open the page on its own.
  const kTexts = {
    ja: { refused: "Pelora は他のサイトの中では動きません。", open: "Pelora を開く" },
    en: { refused: "Pelora does not run inside another site's page.", open: "Open Pelora" },
  };

  function refuse() {
    const texts = navigator.language.toLowerCase().startsWith("ja") ? kTexts.ja : kTexts.en;
    const notice = document.getElementById("pelora-framed");
    notice.querySelector("p").textContent = texts.refused;
    const link = notice.querySelector("a");
    link.textContent = texts.open;
    link.href = location.href;
    document.getElementById("pelora-desktop").hidden = true;
    notice.hidden = false;
  }

  return { byAnotherOrigin, refuse };
})();
