// How the browser version loads over a phone's link: bytes sent and time to
// the first drawn frame, on a first visit (nothing cached) and a repeat
// visit, with Chromium's network and CPU emulation. One JSON line per visit,
// then the median and the worst of each.
// Usage: node load_bench.mjs SITE_DIR [SITE_DIR...]   (tools/web.sh --bench)
// Several sites (say an old build and a new one) take turns, run by run, so
// each sees the same machine load. DALGONA_WEB_RUNS=N runs each N times;
// DALGONA_WEB_LINKS=9Mbps,local runs only the links whose names start so.
import { loadavg } from "node:os";
import { dropProfile, launch, newProfile, openPage, phone, serveSite, waitForFirstFrame,
         waitForOfflineCopy } from "../../tests/web/harness.mjs";

const sites = process.argv.slice(2);
if (!sites.length) {
  console.error("usage: node load_bench.mjs SITE_DIR [SITE_DIR...]");
  process.exit(2);
}
const runs = Math.max(1, Number(process.env.DALGONA_WEB_RUNS || 1));
const links = [
  { name: "9Mbps_60ms_cpu4x", kbps: 9000, latency: 60, cpu: 4 },
  { name: "1.6Mbps_150ms_cpu4x", kbps: 1600, latency: 150, cpu: 4 },
  { name: "local", kbps: 0, latency: 0, cpu: 1 },
].filter((l) => !process.env.DALGONA_WEB_LINKS || process.env.DALGONA_WEB_LINKS.split(",").some((w) => l.name.startsWith(w)));

// A first visit, then a reload once the offline copy is made.
async function visits(served, link) {
  const { server, url } = served;
  const profile = newProfile();
  const browser = await launch(profile);
  try {
    const { page } = await openPage(browser, phone);
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    if (link.kbps) {
      await cdp.send("Network.emulateNetworkConditions", {
        offline: false, latency: link.latency,
        downloadThroughput: (link.kbps * 1000) / 8, uploadThroughput: (link.kbps * 1000) / 8 });
    }
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: link.cpu });
    const visit = async () => {
      const before = server.bytesSent();
      const load = loadavg()[0];
      await page.goto(url, { waitUntil: "load", timeout: 120000 });
      const firstFrame = await waitForFirstFrame(page, 120000);
      // When each step of the start was reached (ms since the page opened):
      // the page's own (files in, compiled, instantiated, runtime ready) and
      // the game's (main, warm, storage, scene, the first frame run and drawn).
      const steps = await page.evaluate(() => {
        const nav = performance.getEntriesByType("navigation")[0];
        const paint = performance.getEntriesByName("first-contentful-paint")[0];
        return { page: nav.responseEnd, paint: paint ? paint.startTime : -1, ...Module.dalgonaStart };
      });
      const ordered = Object.entries(steps).map(([k, v]) => [k, Math.round(v)]).sort((a, b) => a[1] - b[1]);
      return { first_frame_ms: Math.round(firstFrame), bytes_to_first_frame: server.bytesSent() - before,
               load: Math.round(load * 10) / 10, steps: Object.fromEntries(ordered), before };
    };
    const first = await visit();
    await waitForOfflineCopy(page, 120000);
    await new Promise((r) => setTimeout(r, 1000));
    first.bytes_in_all = server.bytesSent() - first.before;
    delete first.before;
    const repeat = await visit();
    delete repeat.before;
    return { first, repeat };
  } finally {
    await browser.close().catch(() => {});
    dropProfile(profile);
  }
}

const served = [];
try {
  for (const site of sites) served.push(await serveSite(site));
  const seen = new Map();  // "link site visit" -> [ms...]
  const note = (key, v) => { if (!seen.has(key)) seen.set(key, { ms: [], load: [] }); seen.get(key).ms.push(v.first_frame_ms); seen.get(key).load.push(v.load); };
  for (const link of links) {
    for (let run = 0; run < runs; run++) {
      for (let s = 0; s < sites.length; s++) {
        const { first, repeat } = await visits(served[s], link);
        const site = sites.length > 1 ? { site: sites[s] } : {};
        console.log(JSON.stringify({ name: `load/${link.name}/first_visit`, ...site, ...first }));
        console.log(JSON.stringify({ name: `load/${link.name}/repeat_visit`, ...site, ...repeat }));
        note(`${link.name} ${sites[s]} first_visit`, first);
        note(`${link.name} ${sites[s]} repeat_visit`, repeat);
      }
    }
  }
  if (runs > 1 || sites.length > 1) {
    for (const [key, { ms, load }] of seen) {
      const sorted = [...ms].sort((a, b) => a - b);
      console.log(JSON.stringify({ name: `summary/${key}`, runs: ms, median_ms: sorted[Math.floor(sorted.length / 2)],
                                   worst_ms: sorted[sorted.length - 1], load: `${Math.min(...load)}-${Math.max(...load)}` }));
    }
  }
} finally {
  for (const s of served) s.server.closeAll();
}
