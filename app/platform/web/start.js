// Starts Pelora once the dialog font is there (the dialogs are laid out in
// its metrics; its em, ascent and descent come with the page's script,
// make_page_script.py's PeloraFontMetrics), with the module built for WebAssembly's SIMD where the
// browser validates a SIMD instruction, else the one built without; not at
// all inside another origin's frame. Registers the service worker, and
// shows the ended page with the reason if the module aborts.
"use strict";

(async () => {
  if (PeloraFraming.byAnotherOrigin()) {
    PeloraFraming.refuse();
    return;
  }
  document.getElementById("pelora-restart").addEventListener("click", () => location.reload());
  // The page's own files kept for a start without the network; without the
  // worker (a server that lacks it) the page works as well, online.
  if ("serviceWorker" in navigator) navigator.serviceWorker.register("service-worker.js").catch(() => {});

  // A module with one function, () -> v128, whose body is i8x16.splat of 0.
  const simdProbe = Uint8Array.of(
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // "\0asm", version 1
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // type: () -> v128
    0x03, 0x02, 0x01, 0x00,                          // function 0 of type 0
    0x0a, 0x08, 0x01, 0x06, 0x00,                    // code: one body, no locals
    0x41, 0x00, 0xfd, 0x0f, 0x0b);                   // i32.const 0, i8x16.splat, end
  const build = WebAssembly.validate(simdProbe) ? "pelora" : "pelora-nosimd";
  document.documentElement.dataset.build = build;

  // Every file the start needs is asked for at once; the module is made
  // once the font is there, from its code as it arrives.
  const font = document.fonts.load('12px "Pelora Dialog Gothic"');
  // The module's code is compiled as it streams in, while the font loads
  // (from its bytes where the server does not say application/wasm).
  const code = fetch(`${build}.wasm`).then((response) => WebAssembly.compileStreaming(response.clone())
    .catch(() => response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes))));
  const script = document.createElement("script");
  script.src = `${build}.js`;
  const loaded = new Promise((resolve, reject) => {
    script.onload = resolve;
    script.onerror = reject;
  });
  // An abort of the module (out of memory, a fault) ends the page with its reason.
  addEventListener("unhandledrejection", (e) => {
    if (e.reason instanceof WebAssembly.RuntimeError) PeloraPage.aborted(e.reason.message);
  });
  addEventListener("error", (e) => {
    if (e.error instanceof WebAssembly.RuntimeError) PeloraPage.aborted(e.error.message);
  });
  document.head.append(script);

  // The font loaded is the font measured: document.fonts.ready, which waits
  // for the page's next layout as well, would only hold the start back.
  PeloraPage.setFontMetrics(PeloraFontMetrics);
  await font;
  await loaded;
  await createPelora({
    page: PeloraPage,
    onAbort: (what) => PeloraPage.aborted(String(what ?? "")),
    // The module compiled above, made with the program's imports.
    instantiateWasm(imports, receive) {
      code.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)));
      return {};
    },
  });
})();
