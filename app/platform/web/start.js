// Starts Pelora once the dialog font is there (the dialogs are laid out in
// its metrics; its em, ascent and descent come with the page's script,
// make_page_script.py's PeloraFontMetrics), with the module load.js asked
// for; not at all inside another origin's frame. Registers the service
// worker once started, and shows the ended page with the reason if the
// module aborts.
"use strict";

(async () => {
  if (!PeloraLoad) {
    PeloraFraming.refuse();
    return;
  }
  document.getElementById("pelora-restart").addEventListener("click", () => location.reload());

  // An abort of the module (out of memory, a fault) ends the page with its reason.
  addEventListener("unhandledrejection", (e) => {
    if (e.reason instanceof WebAssembly.RuntimeError) PeloraPage.aborted(e.reason.message);
  });
  addEventListener("error", (e) => {
    if (e.error instanceof WebAssembly.RuntimeError) PeloraPage.aborted(e.error.message);
  });

  // The font loaded is the font measured: document.fonts.ready, which waits
  // for the page's next layout as well, would only hold the start back.
  PeloraPage.setFontMetrics(PeloraFontMetrics);
  const { font, code, loaded } = PeloraLoad;
  await font;
  await loaded;
  const started = createPelora({
    page: PeloraPage,
    onAbort: (what) => PeloraPage.aborted(String(what ?? "")),
    // The module load.js compiled, made with the program's imports.
    instantiateWasm(imports, receive) {
      code.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)));
      return {};
    },
  });
  // The page's own files kept for a start without the network; without the
  // worker (a server that lacks it) the page works as well, online. It is
  // registered once the program has started (its first window painted, or
  // the start failed): its install asks for every file of the page again,
  // which would otherwise compete with the start's own.
  const registerWorker = () => {
    if ("serviceWorker" in navigator) navigator.serviceWorker.register("service-worker.js").catch(() => {});
  };
  started.then(registerWorker, registerWorker);
  await started;
})();
