// The development server against what a browser (or anyone) may send it:
// odd and hostile paths, a huge URL, then good requests still answered;
// the encodings, validators and caching it promises; its command line.
// Usage: node server_test.mjs SITE_DIR
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync, gunzipSync } from "node:zlib";
import { startServer } from "../../tools/web/serve.mjs";

const site = process.argv[2];
const serveScript = join(dirname(fileURLToPath(import.meta.url)), "../../tools/web/serve.mjs");
let passed = 0, failed = 0;
function check(name, ok, detail = "") {
  if (ok) passed++; else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
}

// One raw request (the URL exactly as written, which fetch would tidy up).
function raw(port, target, headers = {}) {
  return new Promise((ok) => {
    const socket = connect(port, "127.0.0.1");
    const chunks = [];
    socket.on("data", (c) => chunks.push(c));
    socket.on("error", () => ok({ status: 0, headers: {}, body: Buffer.alloc(0) }));
    socket.on("close", () => {
      const all = Buffer.concat(chunks);
      const end = all.indexOf("\r\n\r\n");
      const head = all.subarray(0, end < 0 ? all.length : end).toString("latin1").split("\r\n");
      const status = Number((head[0] || "").split(" ")[1] || 0);
      const h = {};
      for (const line of head.slice(1)) {
        const i = line.indexOf(":");
        if (i > 0) h[line.slice(0, i).toLowerCase()] = line.slice(i + 1).trim();
      }
      ok({ status, headers: h, body: end < 0 ? Buffer.alloc(0) : all.subarray(end + 4) });
    });
    const extra = Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join("");
    socket.write(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n${extra}\r\n`);
  });
}

// A small site of its own: a hashed asset, its compressed copies, a page.
const fixture = mkdtempSync(join(tmpdir(), "dalgona-serve-"));
const asset = Buffer.from("x".repeat(4000));
writeFileSync(join(fixture, "game.0123456789ab.js"), asset);
writeFileSync(join(fixture, "game.0123456789ab.js.gz"), (await import("node:zlib")).gzipSync(asset));
writeFileSync(join(fixture, "game.0123456789ab.js.br"), (await import("node:zlib")).brotliCompressSync(asset));
writeFileSync(join(fixture, "index.html"), "<!doctype html><title>t</title>");

const server = await startServer(fixture, { port: 0 });
const port = server.address().port;
try {
  const hostile = [
    ["a doubled slash", "//", [200]],
    ["a broken percent escape", "/%E0%A4%A", [400]],
    ["a bad percent escape", "/%zz", [400]],
    ["a NUL in the path", "/index.html%00.js", [400]],
    ["a path up and out", "/../../../etc/passwd", [404]],
    ["an escaped path up and out", "/%2e%2e/%2e%2e/etc/passwd", [404]],
    ["a backslash path up and out", "/..%5c..%5cetc/passwd", [404]],
    ["the folder above by name", "/..", [404]],
    ["not a path at all", "*", [400]],
    ["a URL of 100 000 characters", "/" + "a".repeat(100000), [431, 400]],
    ["a file that is not there", "/nothing.wasm", [404]],
  ];
  for (const [name, target, statuses] of hostile) {
    const r = await raw(port, target);
    check(`${name} gets ${statuses.join(" or ")}`, statuses.includes(r.status), `status ${r.status}`);
    const after = await raw(port, "/index.html");
    check(`  and the next good request is answered`, after.status === 200, `status ${after.status}`);
  }

  const br = await raw(port, "/game.0123456789ab.js", { "Accept-Encoding": "gzip, deflate, br" });
  check("a browser that takes brotli gets the brotli copy", br.headers["content-encoding"] === "br" &&
        brotliDecompressSync(br.body).equals(asset), `encoding ${br.headers["content-encoding"]}`);
  check("  with its length", Number(br.headers["content-length"]) === br.body.length,
        `${br.headers["content-length"]} vs ${br.body.length}`);
  check("  cached for good under its hashed name", /immutable/.test(br.headers["cache-control"] || "") &&
        /max-age=\d{7,}/.test(br.headers["cache-control"] || ""), br.headers["cache-control"]);
  check("  varying by encoding", /accept-encoding/i.test(br.headers.vary || ""), br.headers.vary);
  const gz = await raw(port, "/game.0123456789ab.js", { "Accept-Encoding": "gzip;q=1, br;q=0" });
  check("br;q=0 gets gzip", gz.headers["content-encoding"] === "gzip" && gunzipSync(gz.body).equals(asset),
        `encoding ${gz.headers["content-encoding"]}`);
  const plain = await raw(port, "/game.0123456789ab.js");
  check("no Accept-Encoding gets the file itself", !plain.headers["content-encoding"] && plain.body.equals(asset),
        `encoding ${plain.headers["content-encoding"]}, ${plain.body.length} bytes`);
  check("each copy has its own ETag", br.headers.etag && gz.headers.etag && plain.headers.etag &&
        new Set([br.headers.etag, gz.headers.etag, plain.headers.etag]).size === 3,
        [br.headers.etag, gz.headers.etag, plain.headers.etag].join(" "));
  const again = await raw(port, "/game.0123456789ab.js", { "Accept-Encoding": "br", "If-None-Match": br.headers.etag });
  check("a repeat with its ETag gets 304 and no body", again.status === 304 && again.body.length === 0,
        `status ${again.status}, ${again.body.length} bytes`);
  const page = await raw(port, "/", { "Accept-Encoding": "br" });
  check("the page is revalidated on every visit", page.status === 200 && page.headers["cache-control"] === "no-cache" &&
        !!page.headers.etag, `${page.status} ${page.headers["cache-control"]}`);

  if (site) {
    const names = readdirSync(site);
    const wasm = names.find((n) => /^dalgona\.[0-9a-f]{12}\.wasm$/.test(n));
    check("the built site has a hashed wasm with gzip and brotli copies",
          wasm && names.includes(wasm + ".br") && names.includes(wasm + ".gz"), wasm || names.join(" "));
    for (const n of names.filter((n) => n.endsWith(".br"))) {
      const same = brotliDecompressSync(readFileSync(join(site, n))).equals(readFileSync(join(site, n.slice(0, -3))));
      if (!same) check(`${n} holds its file`, false);
    }
  }
} finally {
  server.closeAll();
  rmSync(fixture, { recursive: true, force: true });
}

// The command line: a busy port, a missing or bad value, Ctrl-C.
const busy = await startServer(site || ".", { port: 0 });
const busyPort = String(busy.address().port);
const run = (args) => spawnSync(process.execPath, [serveScript, ...args], { encoding: "utf8", timeout: 10000 });
const taken = run([site || ".", "--port", busyPort]);
check("a busy port gets one line that names --port", taken.status === 1 &&
      taken.stderr.trim().split("\n").length === 1 && /--port/.test(taken.stderr) && !/at .*\(/.test(taken.stderr),
      JSON.stringify(taken.stderr));
busy.closeAll();
for (const [name, args] of [["--port without a value", ["--port"]], ["--port with a word", ["--port", "eighty"]],
                            ["--port out of range", ["--port", "70000"]], ["--host without a value", ["--host"]]]) {
  const r = run([site || ".", ...args]);
  check(`${name} is refused with a message`, r.status === 2 && /serve: .*--(port|host)/.test(r.stderr),
        JSON.stringify(r.stderr.split("\n")[0]));
}
const live = spawn(process.execPath, [serveScript, site || ".", "--port", "0", "--host", "127.0.0.1"]);
let said = "";
live.stdout.on("data", (d) => { said += d; });
await new Promise((ok) => { const t = setInterval(() => { if (/Ctrl-C/.test(said)) { clearInterval(t); ok(); } }, 50); });
const shownUrl = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(said);
check("the address to open is printed", !!shownUrl, JSON.stringify(said));
if (shownUrl) check("  and answers", (await raw(Number(shownUrl[1]), "/")).status !== 0);
live.kill("SIGINT");
const code = await new Promise((ok) => live.on("exit", (c) => ok(c)));
check("Ctrl-C stops it and says so", code === 0 && /stopped/.test(said), `exit ${code}, ${JSON.stringify(said)}`);

console.log(`server: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
