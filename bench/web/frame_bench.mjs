// How smoothly the browser version draws while a finger carves: frames a
// second and the slowest frames, on a DPR-3 phone and the same phone at DPR 1,
// in headless Chromium (software WebGL unless DALGONA_CHROMIUM_GL says
// otherwise). One JSON line per screen: fps, frame gaps, and the main
// thread's time a frame in the game's frame and in issuing its drawing (what
// is left of a frame's gap is the GPU's, or waiting), and what a frame asks
// the GPU to draw (calls, and the logical screens of pixels they cover).
// Usage: node frame_bench.mjs SITE_DIR   (tools/web.sh --bench)
import { dropProfile, launch, newProfile, openPage, phone, serveSite, sleep,
         waitForFirstFrame } from "../../tests/web/harness.mjs";

const site = process.argv[2];
const screens = [
  { name: "phone_dpr3", viewport: phone },
  { name: "phone_dpr1", viewport: { ...phone, deviceScaleFactor: 1 } },
];
const seconds = 4;

const { server, url } = await serveSite(site);
try {
  for (const screen of screens) {
    const profile = newProfile();
    const browser = await launch(profile);
    try {
      const { page } = await openPage(browser, screen.viewport);
      await page.goto(url, { waitUntil: "load" });
      await waitForFirstFrame(page);
      await sleep(1500);
      const box = await page.$eval("#canvas", (c) => { const r = c.getBoundingClientRect();
                                                      return { x: r.left, y: r.top, w: r.width, h: r.height }; });
      const canvas = await page.$eval("#canvas", (c) => `${c.width}x${c.height}`);
      let [x, y] = [box.x + 0.5 * box.w, box.y + (1 - 1000 / 1920) * box.h];
      await page.touchscreen.touchStart(x, y);
      await sleep(600);
      // Frame times from the page's own animation frames while the stroke runs.
      await page.evaluate(() => {
        window.frameTimes = [];
        const tick = (t) => { window.frameTimes.push(t); if (!window.stopFrames) requestAnimationFrame(tick); };
        requestAnimationFrame(tick);
      });
      const before = await page.evaluate(() => window.dalgona.dump().frame);
      // Builds older than the cost counters give none.
      const costsOf = () => page.evaluate(() => (window.dalgona.frameCosts ? window.dalgona.frameCosts() : null));
      const costsBefore = await costsOf();
      const started = Date.now();
      // A slow circle round the candy's middle, a move every 16 ms.
      for (let i = 0; Date.now() - started < seconds * 1000; i++) {
        const a = i * 0.02;
        await page.touchscreen.touchMove(x + Math.cos(a) * box.w * 0.15, y + Math.sin(a) * box.w * 0.15);
        await sleep(16);
      }
      const elapsed = (Date.now() - started) / 1000;
      const after = await page.evaluate(() => { window.stopFrames = true; return window.dalgona.dump(); });
      const costs = await costsOf();
      const perFrame = (k) => (costs ? Math.round(((costs[k] - costsBefore[k]) / Math.max(1, costs.frames - costsBefore.frames)) * 10) / 10
                                     : null);
      await page.touchscreen.touchEnd();
      const times = await page.evaluate(() => window.frameTimes);
      const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
      const at = (q) => Math.round(gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))] * 10) / 10;
      const attributes = await page.evaluate(() => {
        const gl = Module.canvas.getContext("webgl2") || Module.canvas.getContext("webgl");
        return gl ? gl.getContextAttributes() : null;
      });
      console.log(JSON.stringify({
        name: `frames/${screen.name}`, canvas, fps: Math.round(((after.frame - before) / elapsed) * 10) / 10,
        median_ms: at(0.5), p95_ms: at(0.95), slowest_ms: at(1),
        game_ms: perFrame("run_ms"), draw_calls_ms: perFrame("draw_ms"), calls_frame: perFrame("calls"),
        screens_frame: perFrame("screens"), carved: after.Damage > 0 || after.Line < 100,
        context: attributes && Object.entries(attributes).filter(([, v]) => v === true).map(([k]) => k).join(","),
      }));
    } finally {
      await browser.close().catch(() => {});
      dropProfile(profile);
    }
  }
} finally {
  server.closeAll();
}
