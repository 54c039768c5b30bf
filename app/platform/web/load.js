// Asks for every file the start needs, first of the page's script: the
// dialog font, and the module built for WebAssembly's SIMD where the
// browser validates a SIMD and a bulk-memory instruction, else the one
// built without, its code compiled as it streams in and its script run,
// all while the rest of the page's script is read. start.js starts the module with them. Inside
// another origin's frame, where the page does not start, nothing is asked
// for (PeloraLoad is null).
"use strict";

const PeloraLoad = PeloraFraming.byAnotherOrigin() ? null : (() => {
  // A module with a memory and one function, () -> v128, that copies no
  // bytes with bulk memory's memory.copy and returns i8x16.splat of 0: the
  // build with SIMD uses both.
  const simdProbe = Uint8Array.of(
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // "\0asm", version 1
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // type: () -> v128
    0x03, 0x02, 0x01, 0x00,                          // function 0 of type 0
    0x05, 0x03, 0x01, 0x00, 0x01,                    // memory: one, of one page at least
    0x0a, 0x12, 0x01, 0x10, 0x00,                    // code: one body, no locals
    0x41, 0x00, 0x41, 0x00, 0x41, 0x00,              // i32.const 0, three times
    0xfc, 0x0a, 0x00, 0x00,                          // memory.copy
    0x41, 0x00, 0xfd, 0x0f, 0x0b);                   // i32.const 0, i8x16.splat, end
  const build = WebAssembly.validate(simdProbe) ? "pelora" : "pelora-nosimd";
  document.documentElement.dataset.build = build;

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
  document.head.append(script);
  return { font, code, loaded };
})();
