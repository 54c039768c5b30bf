#!/usr/bin/env python3
"""The web build's figures, each beside its like-for-like reference in one run:

  - page load and click to pixels, in rounds that take turns (--rounds, 10),
    each round loading the page and then the reference in a new headless
    Chromium (an empty cache each time) at device pixel ratios 1 and 2. The
    reference is a plain page: a canvas of the dialog's client area that
    puts a prepared ImageData of the square's size on it as it loads, and
    a button that puts it again on a click. The load is timed from the
    navigation's start to the end of the first putImageData call, the
    page's first frame; a click on Render in the page (a render pass, the
    square drawn into the surface, the rectangle put on the canvas) from
    the click event's time stamp to the end of the putImageData call that
    brings the square, and to the next animation frame after it, the
    median of a round's clicks. For the clicks, each page is loaded again
    from a server that sends both the same headers, which make them
    cross-origin isolated, so that the page's clock ticks in 5 us rather
    than 100 us. Printed: each series' median
    of the rounds, and the ratio of the medians, page / plain page.
  - the render pass: the program's pass and the plain per-pixel one, timed
    by the same program built natively and for WebAssembly with SIMD (under
    node), the two taken in turn several times.
  - the download: the .wasm and .js of each module, gzipped (-9), the font
    apart.

  bench/web/web_bench.py [--rounds N] [--clicks N]
      (after cmake --build --preset ci and cmake --build --preset web; the
      Render button's caption comes from the ci build's facts module,
      build/tests/facts/pelora_facts.py)
"""

import argparse
import gzip
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "build", "tests", "facts"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import pelora_facts  # noqa: E402
from bench_report import load_average, report  # noqa: E402
from browser import Browser, StaticServer, wait_until  # noqa: E402
from display import control_rect, dialog_client  # noqa: E402
from pelora_facts import IDC_RENDER, RENDER_DIALOG  # noqa: E402

WEB = os.path.join(ROOT, "build-web", "web")

# Both pages served cross-origin isolated for their clicks, so that their
# clocks (the click event's time stamp and performance.now()) tick in 5 us
# rather than the 100 us of a page that is not: the same headers for both.
ISOLATED = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}

# Records, in the page, when the first putImageData call returns, when each
# click arrives and when a putImageData call returns and the frame after it
# begins.
PROBE = """
window.peloraClicks = [];
window.peloraFirstPut = undefined;
document.addEventListener('click', (e) => { window.peloraClicks.push({click: e.timeStamp}); }, true);
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
  put.apply(this, args);
  if (window.peloraFirstPut === undefined) window.peloraFirstPut = performance.now();
  const last = window.peloraClicks[window.peloraClicks.length - 1];
  if (last && last.put === undefined) {
    last.put = performance.now();
    requestAnimationFrame((frame) => { last.frame = frame; });
  }
};
"""


def page_times(servers, button_text, ratio, clicks):
    """The page's load to its first frame, and the medians of click to put
    and click to frame on its button with that text, in ms. The load from
    servers[0], as any server sends the page; the clicks from servers[1],
    the same files cross-origin isolated (the browser starts such a page in
    a process of its own after the first response, which would add that
    start to the load)."""
    browser = Browser(ratio, "en-US", before_load=PROBE)
    find = "const b = [...document.querySelectorAll('button')].find(b => b.textContent === arguments[0]);"
    try:
        browser.driver.get(servers[0].url())
        wait_until(lambda: browser.js("return window.peloraFirstPut !== undefined"), "the first frame")
        load = browser.js("return window.peloraFirstPut")
        browser.driver.get(servers[1].url())
        wait_until(lambda: browser.js(f"{find} return !!b && window.peloraFirstPut !== undefined", button_text),
                   "the page, isolated")
        if not browser.js("return crossOriginIsolated"):
            raise AssertionError(f"{servers[1].url()} is not cross-origin isolated: its clock is coarser")
        x, y = browser.js(f"{find} const r = b.getBoundingClientRect();"
                          " return [r.left + r.width / 2, r.top + r.height / 2]", button_text)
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
    return (load, statistics.median(r["put"] - r["click"] for r in records),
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


def plain_page(folder):
    """Writes the plain page into folder as index.html, with the dialog's
    client area, the Render button's place and the margins filled in."""
    render = RENDER_DIALOG.control(IDC_RENDER)
    values = dict(zip(("CLIENT_WIDTH", "CLIENT_HEIGHT"), dialog_client(RENDER_DIALOG)))
    values.update(zip(("BUTTON_LEFT", "BUTTON_TOP", "BUTTON_WIDTH", "BUTTON_HEIGHT"), control_rect(render)))
    values["RENDER"] = render.text
    for name in ("DEFAULT_DPI", "MARGIN_LEFT", "MARGIN_TOP", "MARGIN_RIGHT", "MARGIN_BOTTOM"):
        values[name] = getattr(pelora_facts, name)
    with open(os.path.join(ROOT, "bench", "web", "plain_page.html"), encoding="utf-8") as f:
        page = f.read()
    for name, value in values.items():
        page = page.replace(f"@{name}@", str(value))
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)


def gzipped(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9, mtime=0))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=10, help="rounds of the two pages in turns (10)")
    parser.add_argument("--clicks", type=int, default=23, help="clicks a round, the first three not counted (23)")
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

    print(f"load average before the pages: {load_average()}")
    render = RENDER_DIALOG.control(IDC_RENDER).text
    with tempfile.TemporaryDirectory(prefix="pelora-bench-") as plain:
        plain_page(plain)
        with StaticServer(WEB) as page, StaticServer(WEB, ISOLATED) as page_isolated, \
                StaticServer(plain) as reference, StaticServer(plain, ISOLATED) as reference_isolated:
            for ratio in (1, 2):
                series = {"page": [], "plain page": []}
                for _ in range(args.rounds):
                    series["page"].append(page_times((page, page_isolated), render, ratio, args.clicks))
                    series["plain page"].append(page_times((reference, reference_isolated), render, ratio,
                                                           args.clicks))
                print(f"ratio {ratio}, {args.rounds} rounds in turns, {args.clicks - 3} clicks a round (ms):")
                for i, measure in enumerate(("page load to first frame", "click to put", "click to frame")):
                    report(f"  {measure}", [t[i] for t in series["page"]], "plain page",
                           [t[i] for t in series["plain page"]])
    print(f"load average at the end: {load_average()}")


if __name__ == "__main__":
    main()
