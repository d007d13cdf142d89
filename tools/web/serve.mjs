// Serves the browser build (the folder tools/web/package.mjs writes).
// Usage: node serve.mjs DIR [--port N] [--host ADDRESS]
//   --port N        default 8080; 0 picks a free one
//   --host ADDRESS  default 127.0.0.1; 0.0.0.0 lets a phone on the same network open it
// Each file goes out in the best precompressed copy the browser accepts
// (FILE.br, FILE.gz beside it), with an ETag; names with a content hash
// (dalgona.0123abcd.wasm) are cached for good, everything else is revalidated.
// A bad request gets its status and the server keeps serving.
import { createServer } from "node:http";
import { createHash } from "node:crypto";
import { networkInterfaces } from "node:os";
import { readFile, stat } from "node:fs/promises";
import { extname, join, resolve, sep } from "node:path";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png", ".ico": "image/x-icon",
  ".webmanifest": "application/manifest+json", ".json": "application/json",
};
const hashedName = /\.[0-9a-f]{12}\.[a-z]+$/;

// "/a/b%20c" -> "a/b c" inside `base`, or a status for what cannot be served.
export function resolveRequestPath(base, rawUrl) {
  if (typeof rawUrl !== "string" || !rawUrl.startsWith("/")) return { status: 400 };
  let path = rawUrl.split(/[?#]/, 1)[0];
  try {
    path = decodeURIComponent(path);
  } catch {
    return { status: 400 };
  }
  if (path.includes("\0")) return { status: 400 };
  if (path.endsWith("/")) path += "index.html";
  const file = resolve(base, "." + path);
  // Nothing outside the build folder exists as far as a browser can tell.
  if (!file.startsWith(base + sep)) return { status: 404 };
  return { file };
}

// The encodings the request accepts (q=0 refuses one).
function accepted(header) {
  const out = new Set();
  for (const part of String(header || "").split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (name && !(q && Number(q.slice(2)) === 0)) out.add(name);
  }
  return out;
}

export function startServer(dir, { port = 8080, host = "127.0.0.1" } = {}) {
  const base = resolve(dir);
  const etags = new Map();  // file -> {mtimeMs, size, etag}
  let bytesSent = 0;
  const open = new Set();

  async function variant(file, encoding) {
    const path = encoding ? `${file}.${encoding === "br" ? "br" : "gz"}` : file;
    const st = await stat(path);
    if (!st.isFile()) throw new Error("not a file");
    let known = etags.get(path);
    if (!known || known.mtimeMs !== st.mtimeMs || known.size !== st.size) {
      const body = await readFile(path);
      known = { mtimeMs: st.mtimeMs, size: st.size,
                etag: `"${createHash("sha256").update(body).digest("hex").slice(0, 20)}${encoding ? "-" + encoding : ""}"` };
      etags.set(path, known);
    }
    return { path, size: st.size, etag: known.etag, encoding };
  }

  async function answer(req, res) {
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405, { Allow: "GET, HEAD" }).end();
      return;
    }
    const where = resolveRequestPath(base, req.url);
    if (where.status) {
      res.writeHead(where.status, { "Content-Type": "text/plain" }).end(where.status === 400 ? "bad request" : "not found");
      return;
    }
    const accepts = accepted(req.headers["accept-encoding"]);
    let chosen = null;
    for (const enc of ["br", "gzip", null]) {
      if (enc && !accepts.has(enc)) continue;
      try {
        chosen = await variant(where.file, enc);
        break;
      } catch {}
    }
    if (!chosen) {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
      return;
    }
    const headers = {
      "Content-Type": types[extname(where.file)] || "application/octet-stream",
      "Cache-Control": hashedName.test(where.file) ? "public, max-age=31536000, immutable" : "no-cache",
      ETag: chosen.etag,
      Vary: "Accept-Encoding",
    };
    if (chosen.encoding) headers["Content-Encoding"] = chosen.encoding;
    const wanted = String(req.headers["if-none-match"] || "").split(",").map((t) => t.trim().replace(/^W\//, ""));
    if (wanted.includes(chosen.etag)) {
      res.writeHead(304, headers).end();
      return;
    }
    const body = req.method === "HEAD" ? null : await readFile(chosen.path);
    headers["Content-Length"] = body ? body.length : chosen.size;
    res.writeHead(200, headers);
    res.end(body);
  }

  const server = createServer((req, res) => {
    answer(req, res).catch(() => {
      if (!res.headersSent) res.writeHead(500, { "Content-Type": "text/plain" });
      res.end();
    });
  });
  // A request the parser refuses (a huge URL or header, garbage) is answered
  // on its own socket; the server goes on.
  server.on("clientError", (err, socket) => {
    if (socket.writable && !socket.destroyed) {
      socket.end(`HTTP/1.1 ${err.code === "HPE_HEADER_OVERFLOW" ? "431 Request Header Fields Too Large" : "400 Bad Request"}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
    } else {
      socket.destroy();
    }
  });
  server.on("connection", (socket) => {
    open.add(socket);
    socket.on("close", () => { bytesSent += socket.bytesWritten; open.delete(socket); });
  });
  // Bytes written to browsers so far (headers and bodies), for the tests' weighing.
  server.bytesSent = () => bytesSent + [...open].reduce((n, s) => n + s.bytesWritten, 0);
  server.closeAll = () => { for (const s of open) s.destroy(); server.close(); };
  return new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, host, () => { server.off("error", fail); ok(server); });
  });
}

function usage(message) {
  console.error(`serve: ${message}\nusage: node serve.mjs DIR [--port N] [--host ADDRESS]`);
  process.exit(2);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  let dir = null, port = 8080, host = "127.0.0.1";
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i++) {
    const a = args[i];
    if (a === "--port" || a === "--host") {
      const value = args[++i];
      if (value === undefined || value === "") usage(`${a} needs a value`);
      if (a === "--host") host = value;
      else if (!/^\d{1,5}$/.test(value) || Number(value) > 65535) usage(`--port takes a number from 0 to 65535, not "${value}"`);
      else port = Number(value);
    } else if (!a.startsWith("--") && dir === null) {
      dir = a;
    } else {
      usage(`unknown argument "${a}"`);
    }
  }
  if (dir === null) usage("which folder to serve?");
  let server;
  try {
    server = await startServer(dir, { port, host });
  } catch (e) {
    if (e.code === "EADDRINUSE") console.error(`serve: port ${port} on ${host} is already in use; pick another with --port N (0 picks a free one)`);
    else if (e.code === "EADDRNOTAVAIL" || e.code === "ENOTFOUND") console.error(`serve: this machine has no address ${host} (--host)`);
    else if (e.code === "EACCES") console.error(`serve: not allowed to listen on port ${port}; pick another with --port N`);
    else console.error(`serve: cannot listen on ${host}:${port}: ${e.message}`);
    process.exit(1);
  }
  const actual = server.address().port;
  const shown = host === "0.0.0.0" || host === "::"
    ? Object.values(networkInterfaces()).flat().filter((n) => n && n.family === "IPv4").map((n) => n.address)
    : [host.includes(":") ? `[${host}]` : host];
  for (const h of shown) console.log(`Dalgona is served at http://${h}:${actual}/`);
  console.log("Ctrl-C stops it.");
  const stop = () => {
    server.closeAll();
    console.log("\nserve: stopped.");
    process.exit(0);
  };
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}
