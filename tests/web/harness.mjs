// What the browser test and the load benchmark share: the packaged site on
// a local server that counts the bytes it sends, headless Chromium with a
// profile that outlives one browser (so a killed browser can come back), and
// phone-shaped pages.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { startServer } from "../../tools/web/serve.mjs";

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try { return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim(); } catch {}
  }
  throw new Error("no chromium on PATH (set CHROMIUM)");
}

export async function serveSite(site) {
  const server = await startServer(site, { port: 0 });
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

export function newProfile() { return mkdtempSync(join(tmpdir(), "dalgona-chromium-")); }
export function dropProfile(dir) { rmSync(dir, { recursive: true, force: true }); }

// Sound is left to the page's own autoplay rules: no flag lets it start
// without a touch.
export async function launch(profile) {
  // Software WebGL and compositing, asked for by name: what a machine without
  // a GPU has (DALGONA_CHROMIUM_GL replaces these flags).
  const args = [...(process.env.DALGONA_CHROMIUM_GL ? process.env.DALGONA_CHROMIUM_GL.split(" ") : ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]), "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-default-apps",
                "--disable-features=Translate,MediaRouter,OptimizationHints"];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir: profile });
}

export const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const mobileAgent = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36";

// A page shaped like `viewport`, its console and script errors collected.
export async function openPage(browser, viewport = phone) {
  const page = await browser.newPage();
  const log = { console: [], errors: [] };
  page.on("console", (m) => log.console.push({ type: m.type(), text: m.text(), url: m.location()?.url || "" }));
  page.on("pageerror", (e) => log.errors.push(String(e)));
  if (viewport.isMobile) await page.emulate({ userAgent: mobileAgent, viewport });
  else await page.setViewport(viewport);
  // DALGONA_WEB_SLOWDOWN=N runs the page's CPU N times slower: a loaded
  // machine, or a slow phone, without loading the machine.
  const slowdown = Number(process.env.DALGONA_WEB_SLOWDOWN || 1);
  if (slowdown > 1) await (await page.createCDPSession()).send("Emulation.setCPUThrottlingRate", { rate: slowdown });
  return { page, log };
}

export async function waitForFirstFrame(page, timeout = 60000) {
  await page.waitForFunction(() => window.dalgona && (window.dalgona.failed ||
                                   (window.dalgona.ready && window.dalgona.firstFrameMs() > 0)), { timeout });
  const failed = await page.evaluate(() => window.dalgona.failed);
  if (failed) throw new Error("the page says: " + failed);
  return page.evaluate(() => window.dalgona.firstFrameMs());
}

// Once the offline worker has cached this build.
export async function waitForOfflineCopy(page, timeout = 30000) {
  await page.waitForFunction(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    if (!reg || !reg.active) return false;
    const names = await caches.keys();
    return names.some((n) => n.startsWith("dalgona-"));
  }, { timeout, polling: 200 });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
