// Turns the browser build into the site that is served: content-hashed names
// for what never changes (so browsers keep it for good), the page, the web
// app manifest, the icons (painted by the game's art), the offline worker,
// and a gzip and a brotli copy beside every file that shrinks.
// Usage: node package.mjs BUILD_APP_DIR SITE_DIR
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { brotliCompress, constants, gzip } from "node:zlib";

const [appDir, siteDir] = process.argv.slice(2);
if (!appDir || !siteDir) {
  console.error("usage: node package.mjs BUILD_APP_DIR SITE_DIR");
  process.exit(2);
}
const webSource = join(dirname(fileURLToPath(import.meta.url)), "../../app/web");
// The page's colours: the caramel on the dark plate of the loading screen.
const background = "#1c1410";

const hashOf = (bytes) => createHash("sha256").update(bytes).digest("hex").slice(0, 12);
const hashedName = (name, bytes) => `${basename(name, extname(name))}.${hashOf(bytes)}${extname(name)}`;

rmSync(siteDir, { recursive: true, force: true });
mkdirSync(siteDir, { recursive: true });
const put = (name, bytes) => { writeFileSync(join(siteDir, name), bytes); return name; };

// The game itself.
const files = {};
for (const name of ["dalgona.js", "dalgona.wasm"]) {
  const bytes = readFileSync(join(appDir, name));
  files[name] = { url: put(hashedName(name, bytes), bytes), size: bytes.length };
}

// Icons, and a favicon.ico holding the small one (an ICO may carry a PNG).
const paintDir = mkdtempSync(join(tmpdir(), "dalgona-icons-"));
execFileSync(process.execPath, [join(appDir, "dalgona_icons.js"), paintDir], { stdio: "inherit" });
const icons = {};
for (const name of readdirSync(paintDir)) {
  const bytes = readFileSync(join(paintDir, name));
  icons[name] = put(hashedName(name, bytes), bytes);
}
rmSync(paintDir, { recursive: true, force: true });
const small = readFileSync(join(siteDir, icons["icon-32.png"]));
const ico = Buffer.alloc(22);
ico.writeUInt16LE(1, 2);            // an icon file
ico.writeUInt16LE(1, 4);            // one picture
ico.writeUInt8(32, 6);              // 32 x 32
ico.writeUInt8(32, 7);
ico.writeUInt16LE(1, 10);           // planes
ico.writeUInt16LE(32, 12);          // bits per pixel
ico.writeUInt32LE(small.length, 14);
ico.writeUInt32LE(22, 18);          // where the PNG starts
put("favicon.ico", Buffer.concat([ico, small]));

const manifest = {
  name: "Dalgona",
  short_name: "Dalgona",
  description: "Carve the pressed shape out of the honeycomb candy before the time runs out.",
  start_url: "./",
  scope: "./",
  display: "standalone",
  orientation: "portrait",
  background_color: background,
  theme_color: background,
  icons: [
    { src: icons["icon-192.png"], sizes: "192x192", type: "image/png", purpose: "any" },
    { src: icons["icon-512.png"], sizes: "512x512", type: "image/png", purpose: "any" },
    { src: icons["icon-maskable-512.png"], sizes: "512x512", type: "image/png", purpose: "maskable" },
  ],
};
put("manifest.webmanifest", JSON.stringify(manifest, null, 1) + "\n");

const fill = (text, values) => text.replace(/__([A-Z0-9]+)__/g, (all, key) => {
  if (!(key in values)) throw new Error(`package: nothing to put in for ${all}`);
  return values[key];
});
const page = fill(readFileSync(join(webSource, "index.html"), "utf8"), {
  JS: files["dalgona.js"].url,
  WASM: files["dalgona.wasm"].url,
  FILES: JSON.stringify({ wasm: files["dalgona.wasm"] }),
  ICON180: icons["icon-180.png"],
  ICON32: icons["icon-32.png"],
  BACKGROUND: background,
});
put("index.html", page);

// The worker's version is the build's: any change to what it caches makes a
// new worker, and with it a new cache.
const shell = ["./", files["dalgona.js"].url, files["dalgona.wasm"].url, "manifest.webmanifest", "favicon.ico"];
const version = hashOf(Buffer.from(page + JSON.stringify(manifest) + shell.join("\n")));
put("sw.js", fill(readFileSync(join(webSource, "sw.js"), "utf8"), { VERSION: version, SHELL: JSON.stringify(shell) }));

// Precompressed copies, kept only where they are smaller.
const squeeze = async (name) => {
  const bytes = readFileSync(join(siteDir, name));
  const [gz, br] = await Promise.all([
    promisify(gzip)(bytes, { level: 9 }),
    promisify(brotliCompress)(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11,
                                                 [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } }),
  ]);
  if (gz.length < bytes.length) writeFileSync(join(siteDir, name + ".gz"), gz);
  if (br.length < bytes.length) writeFileSync(join(siteDir, name + ".br"), br);
  return [name, bytes.length, gz.length, br.length];
};
const squeezed = await Promise.all(readdirSync(siteDir).filter((n) => !n.endsWith(".png") && n !== "favicon.ico").map(squeeze));
const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
const total = squeezed.reduce((s, [, , , br]) => s + br, 0);
console.log(`web: packaged ${siteDir} (brotli: ${squeezed.map(([n, , , br]) => `${n} ${kb(br)}`).join(", ")}; ${kb(total)} in all)`);
