// How the browser version loads over a phone's link: bytes sent and time to
// the first drawn frame, on a first visit (nothing cached) and a repeat
// visit, with Chromium's network and CPU emulation. One JSON line per run.
// Usage: node load_bench.mjs SITE_DIR   (tools/web.sh --bench)
// DALGONA_WEB_LINKS=9Mbps,local runs only the links whose names start so.
import { dropProfile, launch, newProfile, openPage, phone, serveSite, waitForFirstFrame,
         waitForOfflineCopy } from "../../tests/web/harness.mjs";

const site = process.argv[2];
const links = [
  { name: "9Mbps_60ms_cpu4x", kbps: 9000, latency: 60, cpu: 4 },
  { name: "1.6Mbps_150ms_cpu4x", kbps: 1600, latency: 150, cpu: 4 },
  { name: "local", kbps: 0, latency: 0, cpu: 1 },
].filter((l) => !process.env.DALGONA_WEB_LINKS || process.env.DALGONA_WEB_LINKS.split(",").some((w) => l.name.startsWith(w)));

const { server, url } = await serveSite(site);
try {
  for (const link of links) {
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
        await page.goto(url, { waitUntil: "load", timeout: 120000 });
        const firstFrame = await waitForFirstFrame(page, 120000);
        // When each step of the start was reached (ms since the page
        // opened): the page's own (files in, compiled, instantiated, runtime
        // ready) and the game's (main, warm, storage, scene, the first frame
        // run and drawn).
        const steps = await page.evaluate(() => {
          const nav = performance.getEntriesByType("navigation")[0];
          const paint = performance.getEntriesByName("first-contentful-paint")[0];
          return { page: nav.responseEnd, paint: paint ? paint.startTime : -1, ...Module.dalgonaStart };
        });
        const ordered = Object.entries(steps).map(([k, v]) => [k, Math.round(v)]).sort((a, b) => a[1] - b[1]);
        return { first_frame_ms: Math.round(firstFrame), bytes_to_first_frame: server.bytesSent() - before,
                 steps: Object.fromEntries(ordered), before };
      };
      const first = await visit();
      await waitForOfflineCopy(page, 120000);
      await new Promise((r) => setTimeout(r, 1000));
      first.bytes_in_all = server.bytesSent() - first.before;
      delete first.before;
      const repeat = await visit();
      delete repeat.before;
      console.log(JSON.stringify({ name: `load/${link.name}/first_visit`, ...first }));
      console.log(JSON.stringify({ name: `load/${link.name}/repeat_visit`, ...repeat }));
    } finally {
      await browser.close().catch(() => {});
      dropProfile(profile);
    }
  }
} finally {
  server.closeAll();
}
