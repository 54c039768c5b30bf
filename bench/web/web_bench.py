#!/usr/bin/env python3
"""The web build's figures, each beside its like-for-like reference in one run:

  - click to pixels: a click on Render in the page (a render pass, the
    square drawn into the surface, the dirty rectangle put on the canvas)
    against a plain page whose button puts a prepared ImageData of the
    square's size on a canvas of the same size, at device pixel ratios 1
    and 2 in headless Chromium. Timed in the page from the click event's
    time stamp to the end of the putImageData call that brings the square,
    and to the next animation frame after it; the median of many clicks.
  - the render pass: the program's pass and the plain per-pixel one, timed
    by the same program built natively and for WebAssembly with SIMD (under
    node), the two taken in turn several times.
  - the download: the .wasm and .js of each module, gzipped (-9), the font
    apart.

  bench/web/web_bench.py [--clicks N]
      (after cmake --build --preset ci and cmake --build --preset web)
"""

import argparse
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser import Browser, StaticServer, wait_until  # noqa: E402

WEB = os.path.join(ROOT, "build-web", "web")

# Records, in the page, when each click arrives and when a putImageData call
# returns and the frame after it begins.
PROBE = """
window.peloraClicks = [];
document.addEventListener('click', (e) => { window.peloraClicks.push({click: e.timeStamp}); }, true);
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
  put.apply(this, args);
  const last = window.peloraClicks[window.peloraClicks.length - 1];
  if (last && last.put === undefined) {
    last.put = performance.now();
    requestAnimationFrame((frame) => { last.frame = frame; });
  }
};
"""


def click_times(page_url, button_selector, ratio, clicks):
    browser = Browser(ratio, before_load=PROBE)
    try:
        browser.driver.get(page_url)
        wait_until(lambda: browser.js(f"return !!document.querySelector('{button_selector}')"), "the page")
        wait_until(lambda: browser.js("const c = document.querySelector('canvas'); return c.width > 0"), "a canvas")
        x, y = browser.js(f"const r = document.querySelector('{button_selector}').getBoundingClientRect();"
                          " return [r.left + r.width / 2, r.top + r.height / 2]")
        for i in range(clicks):
            for kind in ("mousePressed", "mouseReleased"):
                browser.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                    "type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
            wait_until(lambda: browser.js("const c = window.peloraClicks; return c.length > arguments[0] &&"
                                          " c[arguments[0]].frame !== undefined", i), "the click's frame")
        records = browser.js("return window.peloraClicks")
    finally:
        browser.close()
    records = records[3:]  # the first clicks compile and warm the code
    return (statistics.median(r["put"] - r["click"] for r in records),
            statistics.median(r["frame"] - r["click"] for r in records))


def render_pass(rounds=7):
    """The two programs' lines, taken in turn `rounds` times so that both
    meet the same load, and the median of the rounds' ratios."""
    native_program = [os.path.join(ROOT, "build", "bench", "pelora_render_pass_time")]
    wasm_program = ["node", "--no-experimental-fetch",
                    os.path.join(ROOT, "build-web", "bench", "web", "pelora_render_pass_time.js")]
    run = lambda program: subprocess.run(program, check=True, capture_output=True, text=True).stdout.strip()
    ms = lambda line: float(line.split()[2])
    lines = [(run(native_program), run(wasm_program)) for _ in range(rounds)]
    ratios = sorted(ms(wasm) / ms(native) for native, wasm in lines)
    middle = sorted(lines, key=lambda pair: ms(pair[1]) / ms(pair[0]))[rounds // 2]
    return middle[0], middle[1], ratios


def gzipped(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9, mtime=0))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--clicks", type=int, default=53)
    args = parser.parse_args()

    print("download, gzipped -9 (bytes):")
    for module in ("pelora", "pelora-nosimd"):
        wasm, js = (os.path.join(WEB, module + ext) for ext in (".wasm", ".js"))
        print(f"  {module}: .wasm {gzipped(wasm)} + .js {gzipped(js)} = {gzipped(wasm) + gzipped(js)}"
              f" (raw {os.path.getsize(wasm)} + {os.path.getsize(js)})")
    font = os.path.join(WEB, "fonts", "pelora-dialog-gothic.woff")
    print(f"  font apart: {os.path.getsize(font)} (WOFF)")

    native, wasm, ratios = render_pass()
    print(f"render pass, the round of the median ratio, native: {native}")
    print(f"render pass, the same round, wasm SIMD under node: {wasm}")
    print(f"  wasm / native, {len(ratios)} rounds: median {ratios[len(ratios) // 2]:.2f}x,"
          f" from {ratios[0]:.2f}x to {ratios[-1]:.2f}x")

    with tempfile.TemporaryDirectory(prefix="pelora-bench-") as plain:
        shutil.copy(os.path.join(ROOT, "bench", "web", "plain_page.html"), os.path.join(plain, "index.html"))
        with StaticServer(WEB) as page, StaticServer(plain) as reference:
            for ratio in (1, 2):
                pelora = click_times(page.url(), ".pelora-button:nth-of-type(3)", ratio, args.clicks)
                base = click_times(reference.url(), "button", ratio, args.clicks)
                print(f"click to pixels at ratio {ratio} (median of {args.clicks - 3} clicks, ms):")
                print(f"  page: put {pelora[0]:.2f}, frame {pelora[1]:.2f}")
                print(f"  plain page: put {base[0]:.2f}, frame {base[1]:.2f}")
                print(f"  page / plain page: put {pelora[0] / base[0]:.2f}x, frame {pelora[1] / base[1]:.2f}x")


if __name__ == "__main__":
    main()
