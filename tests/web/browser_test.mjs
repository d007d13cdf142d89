// Plays the packaged browser build in headless Chromium as a phone player
// would: a DPR-3 touch phone, sound left to the browser's autoplay rules.
// Carves with a finger, clears a stage, changes settings quickly and reloads,
// kills the browser and comes back, installs, goes offline, turns the phone.
// Prints "N passed, N failed" and the weights it saw.
// Usage: node browser_test.mjs SITE_DIR [SCREENSHOT.png]
import { join } from "node:path";
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dropProfile, launch, newProfile, openPage, phone, serveSite, sleep, waitForFirstFrame,
         waitForOfflineCopy } from "./harness.mjs";

const site = process.argv[2];
const shotFile = process.argv[3] || join(site, "..", "browser_test.png");
let passed = 0, failed = 0;
function check(name, ok, detail = "") {
  if (ok) passed++; else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
}
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;

// Served from a copy, so a "new build" can be put in its place later.
const served = mkdtempSync(join(tmpdir(), "dalgona-site-"));
cpSync(site, served, { recursive: true });
const { server, url } = await serveSite(served);
const profile = newProfile();
let browser = await launch(profile);
const pages = [];  // every page opened, for the console check at the end
const open = async (viewport) => { const p = await openPage(browser, viewport); pages.push(p); return p; };
// Records what the game asks the phone to feel, then lets it through.
const countVibrations = (page) => page.evaluateOnNewDocument(() => {
  window.vibrations = [];
  const real = navigator.vibrate ? navigator.vibrate.bind(navigator) : null;
  navigator.vibrate = (pattern) => { window.vibrations.push(pattern); return real ? real(pattern) : true; };
});
const dump = (page) => page.evaluate(() => window.dalgona.dump());
const command = (page, line) => page.evaluate((l) => window.dalgona.command(l), line);
// A loaded machine runs the page's frames late and few: every check waits
// for the state it needs, as long as this, never for a set time.
const patience = 90000;
const shownOf = (d) => JSON.stringify(d && d.Shown);

// Polls the game's state until `ready` holds; an error names what was awaited
// and what the game showed last.
async function waitForState(page, what, ready) {
  const until = Date.now() + patience;
  for (;;) {
    const d = await dump(page);
    if (ready(d)) return d;
    if (Date.now() > until)
      throw new Error(`waited ${patience / 1000} s for ${what}; the game shows ${shownOf(d)}, ` +
                      `GameLife ${d.GameLife}, TouchFlag ${d.TouchFlag}, Result "${d.Result}"`);
    await sleep(50);
  }
}
// The same for a condition the page itself answers (`test` runs in the page).
const waitInPage = (page, what, test, arg) =>
  page.waitForFunction(test, { timeout: patience, polling: 20 }, arg)
    .catch((e) => { throw new Error(`waited ${patience / 1000} s for ${what}: ${e.message}`); });
// Until the game has drawn a frame after this moment.
async function nextFrame(page) {
  const at = await page.evaluate(() => window.dalgona.frameCosts().frames);
  await waitInPage(page, "a frame to be drawn", (f) => window.dalgona.frameCosts().frames > f, at);
}
// Until CONTROL can be pressed, then presses it; a refused tap throws.
async function tapWhenShown(page, control) {
  await waitInPage(page, `${control} to be shown`, (c) => JSON.parse(window.dalgona.command("controls")).controls.includes(c), control);
  const reply = await command(page, "tap " + control);
  if (reply.trim()) throw new Error(`tap ${control} was refused: ${reply.trim()}`);
}
// Only the play screen's own controls (and the options, which sit beside them).
const noPopup = (d) => d.Shown.every((s) => /^(Hud|GameSystem|OptionUI)(\/|$)/.test(s));
// A stage waiting for its first touch, nothing over it.
const waiting = (d) => d.GameLife === true && d.TouchFlag === false && noPopup(d);

// A finger on the middle of the candy, held while the needle sinks, then a
// slow stroke: the same path a player's touch takes.
async function carve(page) {
  const box = await page.$eval("#canvas", (c) => { const r = c.getBoundingClientRect();
                                                  return { x: r.left, y: r.top, w: r.width, h: r.height }; });
  let [x, y] = [box.x + 0.5 * box.w, box.y + (1 - 1000 / 1920) * box.h];
  const started = Date.now();
  const before = await dump(page);
  await page.touchscreen.touchStart(x, y);
  await waitForState(page, "the needle to sink under the finger", (d) => d.Needle && d.Needle.height <= 0);
  // One step of the finger every two frames (a slow, careful stroke),
  // however long a frame takes.
  for (let i = 0; i < 40; i++) {
    x += 2; y += 1;
    await page.touchscreen.touchMove(x, y);
    await nextFrame(page);
    await nextFrame(page);
  }
  const during = await dump(page);
  await page.touchscreen.touchEnd();
  return { before, during, after: await dump(page), fps: (during.frame - before.frame) / ((Date.now() - started) / 1000) };
}

// Back to a stage waiting for its first touch: a carve by hand may have
// cracked the candy (the fail screen comes up once the crack has played),
// finished it (the clear screen), or left it under way (started again).
async function toPlayScreen(page) {
  await waitForState(page, "the play screen, a popup, or a stage under way", (d) => waiting(d) ||
                     d.Shown.some((s) => /^(FailPopup|ClearPopup)$/.test(s)) || (d.GameLife === true && noPopup(d)));
  let d = await dump(page);
  if (d.Shown.includes("FailPopup")) await tapWhenShown(page, "FailPopup/RetryObj");
  else if (d.Shown.includes("ClearPopup")) await tapWhenShown(page, "ClearPopup/NextObj");
  else if (!waiting(d)) {
    const reply = await command(page, "stage " + d.Index);
    if (reply.trim()) throw new Error(`stage ${d.Index} was refused: ${reply.trim()}`);
  }
  return waitForState(page, "a stage waiting for its first touch", waiting);
}

// Stage 1 played to its end by the driver from a fresh start; resolves with
// the state once the clear screen has paid the gems.
async function clearFirstStage(page) {
  const before = await toPlayScreen(page);
  for (const line of ["stage 0", "autoplay"]) {
    const reply = await command(page, line);
    if (reply.trim()) throw new Error(`${line} answered ${reply.trim()}`);
  }
  return waitForState(page, "the clear screen to pay gems", (d) => d.Record.Gem > before.Record.Gem);
}

// Once the game stands still it stops drawing: two screenshots with only
// frames not drawn between them (the canvas left as it was), and how many.
async function keptCanvas(page) {
  const costs = () => page.evaluate(() => window.dalgona.frameCosts());
  const kept = (n) => waitInPage(page, `${n} frames not drawn`, (k) => window.dalgona.frameCosts().kept >= k, n);
  for (let tries = 0; tries < 20; tries++) {
    const a = await costs();
    await kept(a.kept + 10);
    const first = await page.screenshot();
    await kept((await costs()).kept + 10);
    const second = await page.screenshot();
    const b = await costs();
    if (b.frames - a.frames === b.kept - a.kept) return { first, second, kept: b.kept - a.kept };
  }
  return null;
}

// Two settings changed 150 ms apart, as a quick player does; resolves once
// the page says both are in storage, with how long that took after the second.
async function twoQuickChanges(page) {
  await toPlayScreen(page);
  const shown = await dump(page);
  const taps = [];
  if (!shown.Screens?.OptionUI?.open) taps.push(await command(page, "tap Hud/OptionBtn"));
  taps.push(await command(page, "tap OptionUI/SoundBtn"));
  await sleep(150);
  taps.push(await command(page, "tap OptionUI/VibrationBtn"));
  // A tap the game could not take answers with a JSON line saying why.
  if (taps.some((t) => t.trim()))
    throw new Error("a settings tap was refused: " + taps.join(" ") + "; shown: " + JSON.stringify(shown.Shown));
  const t0 = Date.now();
  await waitInPage(page, "both changes to be in storage", () => window.dalgona.synced());
  return Date.now() - t0;
}
const flags = (d) => ({ sound: d.Record.SoundMuteFlag, vibration: d.Record.VibMuteFlag });

try {
  // ---- first visit: loads, draws sharp, sounds only after a touch, carves
  let { page, log } = await open(phone);
  await countVibrations(page);
  const sentBefore = server.bytesSent();
  await page.goto(url, { waitUntil: "load" });
  const firstFrame = await waitForFirstFrame(page);
  const sentAtFirstFrame = server.bytesSent() - sentBefore;
  const start = await dump(page);
  check("the game starts on a stage waiting for the first touch", start.TouchFlag === false && start.GameLife === true,
        `TouchFlag ${start.TouchFlag}, GameLife ${start.GameLife}`);
  check("the loading screen is gone once the game draws",
        await page.$eval("#loading", (e) => getComputedStyle(e).display === "none"));
  const canvas = await page.$eval("#canvas", (c) => ({ w: c.width, h: c.height, cw: c.getBoundingClientRect().width,
                                                      ch: c.getBoundingClientRect().height, dpr: devicePixelRatio }));
  check("the canvas's backing store is its CSS size times the pixel ratio (3)",
        canvas.dpr === 3 && Math.abs(canvas.w - canvas.cw * 3) <= 1 && Math.abs(canvas.h - canvas.ch * 3) <= 1,
        `${canvas.w}x${canvas.h} pixels for ${canvas.cw.toFixed(1)}x${canvas.ch.toFixed(1)} CSS at DPR ${canvas.dpr}`);
  check("sound waits for the first touch", (await page.evaluate(() => window.dalgona.audioState())) === "suspended",
        await page.evaluate(() => window.dalgona.audioState()));

  const stroke = await carve(page);
  check("the first touch starts the countdown", stroke.after.TouchFlag === true && stroke.after.GameTime < stroke.before.GameTime,
        `GameTime ${stroke.before.GameTime} -> ${stroke.after.GameTime}`);
  check("the needle sank under the finger", stroke.during.Needle.height < stroke.before.Needle.height,
        `height ${stroke.before.Needle.height} -> ${stroke.during.Needle.height}`);
  check("the touch carved the candy", stroke.after.Damage > stroke.before.Damage || stroke.after.Line < stroke.before.Line,
        `Damage ${stroke.after.Damage}, Line ${stroke.after.Line}`);
  let sound = "none";
  try {
    await waitInPage(page, "sound to run", () => window.dalgona.audioState() === "running");
    const playedAt = await page.evaluate(() => Module.dalgonaAudio.played);
    const t0 = Date.now();
    await waitInPage(page, "the worklet to play 10000 samples", (p) => Module.dalgonaAudio.played - p > 10000, playedAt);
    sound = `running, ${(await page.evaluate(() => Module.dalgonaAudio.played)) - playedAt} samples played in ${Date.now() - t0} ms`;
  } catch (e) { sound = `${await page.evaluate(() => window.dalgona.audioState())} (${e.message})`; }
  check("sound runs after the first touch, through the worklet", /^running, \d+ samples/.test(sound), sound);
  const buzzed = await page.evaluate(() => window.vibrations.length);
  check("carving vibrates the phone", buzzed > 0, `${buzzed} calls to navigator.vibrate`);
  await page.screenshot({ path: shotFile });
  check("a screenshot of the carved candy is taken", statSync(shotFile).size > 10000, shotFile);

  const cleared = await clearFirstStage(page);
  check("the clear screen pays gems", cleared.Record.Gem > start.Record.Gem, `Gem ${start.Record.Gem} -> ${cleared.Record.Gem}`);
  // The clear screen once its stars are in: not drawn again, still shown.
  const still = await keptCanvas(page);
  if (still) writeFileSync(shotFile.replace(/\.png$/, "") + "-still.png", still.first);
  check("a still screen is not drawn again, and the canvas keeps showing it",
        still && still.first.length > 10000 && still.first.equals(still.second),
        still ? `${still.kept} frames not drawn; screenshots of ${kb(still.first.length)} and ${kb(still.second.length)}, ` +
                `${still.first.equals(still.second) ? "the same" : "different"}` : "every frame was drawn");
  // NEXT shows once the clear screen's stars have come in.
  await tapWhenShown(page, "ClearPopup/NextObj");
  const next = await waitForState(page, "NEXT to open the next stage", (d) => waiting(d) && d.Index === 1);
  check("NEXT leaves the clear screen", waiting(next) && next.Index === 1, `stage ${next.Index + 1}, ${shownOf(next)}`);

  // ---- installable, and cached for offline play
  // The worker is active once it has cached every file of the build.
  await waitForOfflineCopy(page, patience);
  const firstVisit = server.bytesSent() - sentBefore;
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  check("Chromium finds the page installable", installabilityErrors.length === 0,
        installabilityErrors.map((e) => e.errorId).join(", ") || "no errors");
  check("the first visit transfers at most 1.2 MB in all", firstVisit <= 1.2e6,
        `${kb(sentAtFirstFrame)} before the first frame, ${kb(firstVisit)} with the offline copy`);

  // ---- two quick changes, then a reload: both kept
  const syncMs = await twoQuickChanges(page);
  const changed = flags(await dump(page));
  check("two changes 150 ms apart reach storage quickly", syncMs <= 1000, `in storage ${syncMs} ms after the second`);
  await page.reload({ waitUntil: "load" });
  await waitForFirstFrame(page);
  const reloaded = await dump(page);
  check("both changes survive a reload", changed.sound === true && changed.vibration === true &&
        JSON.stringify(flags(reloaded)) === JSON.stringify(changed), JSON.stringify(flags(reloaded)));
  check("the record survives a reload", reloaded.Record.Gem === cleared.Record.Gem, `Gem ${reloaded.Record.Gem}`);
  const quietStroke = await carve(page);
  check("with vibration off, carving never vibrates", quietStroke.after.Damage > 0 &&
        (await page.evaluate(() => window.vibrations.length)) === 0,
        `${await page.evaluate(() => window.vibrations.length)} calls`);

  // ---- two quick changes, then the browser killed a second later: both kept
  await twoQuickChanges(page);
  const beforeKill = flags(await dump(page));
  await sleep(1000);
  browser.process().kill("SIGKILL");
  await new Promise((r) => browser.process().exitCode !== null ? r() : browser.process().once("exit", r));
  browser = await launch(profile);
  ({ page, log } = await open(phone));
  await page.goto(url, { waitUntil: "load" });
  await waitForFirstFrame(page);
  const revived = await dump(page);
  check("both changes survive a killed browser", beforeKill.sound === false && beforeKill.vibration === false &&
        JSON.stringify(flags(revived)) === JSON.stringify(beforeKill), JSON.stringify(flags(revived)));

  // ---- a repeat visit: the page revalidated, everything else from the cache
  const sentRepeat = server.bytesSent();
  await page.reload({ waitUntil: "load" });
  const repeatFrame = await waitForFirstFrame(page);
  const repeatBytes = server.bytesSent() - sentRepeat;
  check("a repeat visit transfers at most 10 KB before the first frame", repeatBytes <= 10240,
        `${kb(repeatBytes)}, first frame at ${repeatFrame.toFixed(0)} ms`);
  // The candy's two discs and its stage's three layers were kept by the
  // visits before (other stages' layers may be kept too).
  const kept = await page.evaluate(() => [window.dalgona.picturesRead, window.dalgona.picturesUsed]);
  check("a repeat visit draws the candy from pictures kept by the last one", kept[1] >= 5,
        `${kept[0]} read, ${kept[1]} used`);
  // Where the page can start no worker, it reads the kept pictures itself.
  const noWorker = await page.evaluateOnNewDocument(() => { delete window.Worker; });
  await page.reload({ waitUntil: "load" });
  await waitForFirstFrame(page);
  const keptHere = await page.evaluate(() => [typeof Worker, window.dalgona.picturesRead, window.dalgona.picturesUsed]);
  await page.removeScriptToEvaluateOnNewDocument(noWorker.identifier);
  check("without workers the page reads the kept pictures itself", keptHere[0] === "undefined" && keptHere[2] >= 5,
        `Worker ${keptHere[0]}, ${keptHere[1]} read, ${keptHere[2]} used`);
  // Kept pictures that are not what they say (a damaged store): the game
  // starts all the same and paints them.
  const damagedCount = await page.evaluate(async () => {
    const db = await new Promise((ok, no) => { const o = indexedDB.open("dalgona-pictures", 1); o.onsuccess = () => ok(o.result); o.onerror = no; });
    const t = db.transaction("pictures", "readwrite"), store = t.objectStore("pictures");
    const keys = await new Promise((ok) => { const q = store.getAllKeys(); q.onsuccess = () => ok(q.result); });
    const values = await new Promise((ok) => { const q = store.getAll(); q.onsuccess = () => ok(q.result); });
    // Too few bytes, no pixels at all, and the right bytes said to be of
    // another size: flipped to a strip, or a width that is not whole.
    const damage = [(v) => ({ w: 4, h: 4, bytes: new Blob([new Uint8Array(10)]) }),
                    (v) => ({ w: 3, h: 3, bytes: "not a picture" }),
                    (v) => ({ w: v.w * 2, h: v.h / 2, bytes: v.bytes }),
                    (v) => ({ w: v.w * v.h / 4096, h: 4096, bytes: v.bytes })];
    keys.forEach((k, i) => store.put(damage[i % damage.length](values[i]), k));
    await new Promise((ok) => { t.oncomplete = ok; });
    db.close();
    return keys.length;
  });
  await page.reload({ waitUntil: "load" });
  await waitForFirstFrame(page);
  const damaged = await dump(page);
  const damagedUsed = await page.evaluate(() => window.dalgona.picturesUsed);
  check("damaged kept pictures are painted again", damagedCount >= 5 && damaged.GameLife === true && damagedUsed === 0,
        `${damagedCount} damaged, ${damagedUsed} used, GameLife ${damaged.GameLife}`);

  // ---- offline: the page plays and keeps progress
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: "load" });
  await waitForFirstFrame(page);
  const offline = await dump(page);
  check("with the network off a reload plays", offline.GameLife === true && offline.Record.Gem === cleared.Record.Gem,
        `Gem ${offline.Record.Gem}, GameLife ${offline.GameLife}`);
  const offlineCleared = await clearFirstStage(page);
  await waitInPage(page, "the offline progress to be in storage", () => window.dalgona.synced());
  await page.reload({ waitUntil: "load" });
  await waitForFirstFrame(page);
  const offlineKept = await dump(page);
  check("progress made offline is kept", offlineCleared.Record.Gem > cleared.Record.Gem &&
        offlineKept.Record.Gem === offlineCleared.Record.Gem, `Gem ${offlineCleared.Record.Gem} -> ${offlineKept.Record.Gem}`);
  await page.setOfflineMode(false);

  // ---- a new build: its worker takes over and only its cache is left
  const oldCaches = await page.evaluate(() => caches.keys());
  const nextVersion = "0123456789ab";
  for (const n of readdirSync(served)) if (/^(index\.html|sw\.js)\.(br|gz)$/.test(n)) rmSync(join(served, n));
  writeFileSync(join(served, "sw.js"), readFileSync(join(served, "sw.js"), "utf8").replace(/const VERSION = "[^"]*"/, `const VERSION = "${nextVersion}"`));
  writeFileSync(join(served, "index.html"), readFileSync(join(served, "index.html"), "utf8") + "<!-- the next build -->\n");
  await page.reload({ waitUntil: "load" });
  await waitForFirstFrame(page);
  let swapped = [];
  try {
    await page.waitForFunction(async (v) => { const k = await caches.keys(); return k.length === 1 && k[0] === "dalgona-" + v; },
                               { timeout: patience, polling: 200 }, nextVersion);
    swapped = await page.evaluate(() => caches.keys());
    await page.reload({ waitUntil: "load" });
    await waitForFirstFrame(page);
  } catch { swapped = await page.evaluate(() => caches.keys()); }
  // (A comment after </html> is the document's own last child.)
  const newPage = await page.evaluate(() => [...document.childNodes].some((n) => n.nodeType === Node.COMMENT_NODE &&
                                                                           n.data.includes("the next build")));
  check("a new build replaces the old cache", swapped.length === 1 && swapped[0] === "dalgona-" + nextVersion && newPage &&
        !oldCaches.includes(swapped[0]), `${oldCaches.join(",")} -> ${swapped.join(",")}, new page shown: ${newPage}`);

  // ---- a phone held sideways shows the turn card; a desktop window does not
  const sideways = await open({ ...phone, width: 844, height: 390 });
  await sideways.page.goto(url, { waitUntil: "load" });
  await waitForFirstFrame(sideways.page);
  const card = await sideways.page.$eval("#turn", (e) => ({ shown: getComputedStyle(e).display !== "none", text: e.innerText }));
  check("a landscape phone shows the turn card", card.shown && /Turn your phone upright/.test(card.text), JSON.stringify(card));
  // Turned upright, the game draws at the canvas's new size.
  await sideways.page.setViewport(phone);
  const followed = await sideways.page.waitForFunction(() => {
    const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
    return r.width < r.height && Math.abs(c.width - r.width * devicePixelRatio) <= 1 && Math.abs(c.height - r.height * devicePixelRatio) <= 1;
  }, { timeout: patience, polling: 50 }).then(() => true, () => false);
  const turned = await sideways.page.$eval("#canvas", (c) => `${c.width}x${c.height} pixels for ${c.getBoundingClientRect().width.toFixed(1)}x${c.getBoundingClientRect().height.toFixed(1)} CSS`);
  check("turned upright, the canvas's backing store follows its new size", followed, turned);
  const desk = await open({ width: 1280, height: 720, deviceScaleFactor: 1 });
  await desk.page.goto(url, { waitUntil: "load" });
  await waitForFirstFrame(desk.page);
  check("a desktop window only letterboxes", await desk.page.$eval("#turn", (e) => getComputedStyle(e).display === "none"));

  // ---- what cannot load says so in words
  const broken = join(profile, "broken-site");
  cpSync(site, broken, { recursive: true });
  for (const n of readdirSync(broken)) if (/\.wasm/.test(n)) rmSync(join(broken, n));
  const brokenServer = await serveSite(broken);
  const missing = await openPage(browser, phone);
  await missing.page.goto(brokenServer.url, { waitUntil: "load" });
  await waitInPage(missing.page, "the page to say it failed", () => window.dalgona.failed);
  const missingText = await missing.page.$eval("#loading", (e) => getComputedStyle(e).display !== "none" && e.innerText);
  check("a missing file is named on the loading screen", /dalgona\.[0-9a-f]{12}\.wasm is missing/.test(missingText || ""),
        JSON.stringify(missingText));
  await missing.page.close();
  brokenServer.server.closeAll();
  const old = await openPage(browser, phone);
  await old.page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
  await old.page.goto(url, { waitUntil: "load" });
  const oldText = await old.page.$eval("#loading", (e) => e.innerText);
  check("a browser without WebAssembly is told so", /has no WebAssembly/.test(oldText), JSON.stringify(oldText));
  await old.page.close();

  const refused = await openPage(browser, phone);
  await refused.page.evaluateOnNewDocument(() => { Object.defineProperty(window, "indexedDB", { get: () => undefined }); });
  await refused.page.goto(url, { waitUntil: "load" });
  await waitForFirstFrame(refused.page);
  const refusedNotice = await refused.page.$eval("#notice", (e) => getComputedStyle(e).display !== "none" && e.innerText);
  const refusedGame = await dump(refused.page);
  check("storage refused: the game plays and the page says progress will not be kept",
        /will be lost/.test(refusedNotice || "") && refusedGame.GameLife === true, JSON.stringify(refusedNotice));
  await refused.page.close();

  // ---- nothing the page said was a warning or an error
  const noisy = pages.flatMap((p) => p.log.console.filter((m) => m.type === "warning" || m.type === "error" ||
                                                                 m.type === "warn"));
  check("the console has no warning or error from the page", noisy.length === 0,
        noisy.slice(0, 4).map((m) => `${m.type}: ${m.text}`).join(" | "));
  const thrown = pages.flatMap((p) => p.log.errors);
  check("no script error on the page", thrown.length === 0, thrown.join(" | "));
  const gameLog = [...(reloaded.Log || []), ...(revived.Log || []), ...(offlineKept.Log || [])]
    .filter((l) => /fail|error/i.test(String(l)));
  check("the game logged no failure", gameLog.length === 0, gameLog.slice(0, 3).join(" | "));

  console.log(`figures: first frame at ${firstFrame.toFixed(0)} ms (repeat ${repeatFrame.toFixed(0)} ms); ` +
              `${stroke.fps.toFixed(1)} frames per second while carving; saved to storage ${syncMs} ms after a change; ` +
              `transferred ${kb(sentAtFirstFrame)} to the first frame, ${kb(firstVisit)} on the first visit, ` +
              `${kb(repeatBytes)} on a repeat visit`);
  if (failed) for (const p of pages) console.log("page console:\n  " + p.log.console.slice(-20).map((m) => `${m.type}: ${m.text}`).join("\n  "));
} catch (e) {
  check("the browser test ran to the end", false, String((e && e.stack) || e));
  for (const p of pages) console.log("page console:\n  " + p.log.console.slice(-20).map((m) => `${m.type}: ${m.text}`).join("\n  "));
} finally {
  await browser.close().catch(() => {});
  server.closeAll();
  dropProfile(profile);
  rmSync(served, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
