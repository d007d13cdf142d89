// Plays the browser build in headless Chromium on a phone-sized page with
// touch: carves with a finger, reads the game's state back, reloads and
// checks the save survived. Prints "N passed, N failed" and the page's
// figures (start, frames per second while carving, weight).
// Usage: node browser_test.mjs BUILD_DIR [SCREENSHOT.png]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import puppeteer from "puppeteer-core";
import { startServer } from "../../tools/web/serve.mjs";

const buildDir = process.argv[2];
const shotFile = process.argv[3] || join(buildDir, "browser_test.png");
let passed = 0, failed = 0;
function check(name, ok, detail = "") {
  if (ok) passed++; else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try { return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim(); } catch {}
  }
  throw new Error("no chromium on PATH (set CHROMIUM)");
}

const server = await startServer(buildDir, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = mkdtempSync(join(tmpdir(), "dalgona-chromium-"));
const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"];
// Chromium refuses to start as root with its sandbox on.
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
                                         userDataDir: profile });
try {
  const page = await browser.newPage();
  const errors = [];
  const consoleLines = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => consoleLines.push(m.text()));
  process.on("exit", () => { if (failed) console.log("page console:\n  " + consoleLines.slice(-30).join("\n  ")); });
  await page.emulate({
    userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile",
    viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  });
  const waitForGame = async () => {
    await page.waitForFunction(() => window.dalgona && window.dalgona.ready &&
                                     window.dalgona.command("dump").length > 0, { timeout: 20000 });
  };
  const dump = () => page.evaluate(() => window.dalgona.dump());

  const opened = Date.now();
  await page.goto(url, { waitUntil: "load" });
  await waitForGame();
  const loadMs = Date.now() - opened;
  const firstFrameMs = await page.evaluate(() => window.dalgona.firstFrameMs());
  const before = await dump();
  check("the game starts on a stage waiting for the first touch", before.TouchFlag === false && before.GameLife === true,
        `TouchFlag ${before.TouchFlag}, GameLife ${before.GameLife}`);

  // A finger on the middle of the candy, held while the needle sinks, then a
  // slow stroke: the same path a player's touch takes.
  const box = await page.$eval("#canvas", (c) => { const r = c.getBoundingClientRect();
                                                  return { x: r.left, y: r.top, w: r.width, h: r.height }; });
  const at = (sx, sy) => [box.x + (sx / 1080) * box.w, box.y + (1 - sy / 1920) * box.h];
  let [x, y] = at(540, 1000);
  const frameAtStart = before.frame;
  const carveStart = Date.now();
  await page.touchscreen.touchStart(x, y);
  await new Promise((r) => setTimeout(r, 600));
  for (let i = 0; i < 40; i++) {
    x += 2; y += 1;
    await page.touchscreen.touchMove(x, y);
    await new Promise((r) => setTimeout(r, 25));
  }
  const during = await dump();
  await page.touchscreen.touchEnd();
  const carveSeconds = (Date.now() - carveStart) / 1000;
  const fps = (during.frame - frameAtStart) / carveSeconds;
  const after = await dump();
  check("the first touch starts the countdown", after.TouchFlag === true && after.GameTime < before.GameTime,
        `GameTime ${before.GameTime} -> ${after.GameTime}, Timer ${after.Timer}`);
  check("the needle sank under the finger", during.Needle.height < before.Needle.height,
        `height ${before.Needle.height} -> ${during.Needle.height}`);
  check("the touch carved the candy", after.Damage > before.Damage || after.Line < before.Line,
        `Damage ${after.Damage}, Line ${after.Line}`);
  await page.screenshot({ path: shotFile });
  check("a screenshot of the carved candy is taken", statSync(shotFile).size > 10000, shotFile);

  // Clear the stage (the bot plays through the same pointer path), then
  // reload: the gems it paid must come back from the browser's storage.
  await page.evaluate(() => { window.dalgona.command("stage 0"); window.dalgona.command("autoplay");
                              window.dalgona.command("seconds 3"); });
  const cleared = await dump();
  check("the clear screen pays gems", cleared.Record.Gem > before.Record.Gem,
        `Gem ${before.Record.Gem} -> ${cleared.Record.Gem}`);
  await new Promise((r) => setTimeout(r, 1500));  // the storage sync is asynchronous
  await page.reload({ waitUntil: "load" });
  await waitForGame();
  const reloaded = await dump();
  check("the record survives a reload", reloaded.Record.Gem === cleared.Record.Gem,
        `Gem after reload ${reloaded.Record.Gem}, before ${cleared.Record.Gem}`);
  check("no script error on the page", errors.length === 0, errors.join(" | "));
  // What the game logs as failed (a step that threw, a thread the page cannot
  // start) would go unseen by a player; here it fails the test.
  const failures = [...consoleLines, ...(reloaded.Log || []), ...(cleared.Log || [])]
    .filter((l) => /fail|error/i.test(String(l)) && !/Failed to load resource/.test(String(l)));
  check("the game logged no failure", failures.length === 0, failures.slice(0, 3).join(" | "));

  const weight = (f) => { const b = readFileSync(join(buildDir, f)); return [b.length, gzipSync(b).length]; };
  const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
  const parts = ["dalgona.wasm", "dalgona.js", "dalgona.data", "index.html"].map((f) => [f, ...weight(f)]);
  console.log(`figures: load to game ready ${loadMs} ms; first frame at ${firstFrameMs.toFixed(0)} ms; ` +
              `${fps.toFixed(1)} frames per second while carving`);
  console.log("weight: " + parts.map(([f, raw, gz]) => `${f} ${kb(raw)} (${kb(gz)} gzipped)`).join(", ") +
              `; total ${kb(parts.reduce((s, p) => s + p[2], 0))} gzipped`);
} catch (e) {
  check("the browser test ran to the end", false, String(e && e.stack || e));
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
