#!/usr/bin/env node
// Builds the page as one self-contained HTML file:
//   node web/build.mjs --engine PATH/raeval-engine.js --out PATH/raeval.html
// The page's HTML gets its style sheet, the engine (an emscripten
// SINGLE_FILE build, the wasm inside it as base64), the example databases
// and the bundle of web/page/main.js inlined, so that it works opened from
// file:// and needs nothing else.

import { readFile, writeFile, readdir, mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import * as esbuild from "esbuild";

const webDir = path.dirname(fileURLToPath(import.meta.url));
const pageDir = path.join(webDir, "page");
const examplesDir = path.join(webDir, "..", "examples");

function usage(message) {
  console.error(`build.mjs: ${message}`);
  console.error("usage: node web/build.mjs --engine PATH/raeval-engine.js --out PATH/raeval.html");
  process.exit(2);
}

function options() {
  let values;
  try {
    const known = { engine: { type: "string" }, out: { type: "string" } };
    ({ values } = parseArgs({ options: known, strict: true }));
  } catch (e) {
    usage(e.message);
  }
  if (!values.engine) usage("--engine is missing");
  if (!values.out) usage("--out is missing");
  return values;
}

async function bundle() {
  const result = await esbuild.build({
    entryPoints: [path.join(pageDir, "main.js")],
    bundle: true,
    minify: true,
    format: "iife",
    target: "es2020",
    charset: "utf8",
    legalComments: "none",
    write: false,
    logLevel: "warning",
  });
  return result.outputFiles[0].text;
}

// The example databases, so that any byte of them comes through, in the
// base64url the page reads its links in.
async function examples() {
  const names = (await readdir(examplesDir)).filter((n) => n.endsWith(".db")).sort();
  const encoded = async (name) => (await readFile(path.join(examplesDir, name))).toString("base64url");
  return Object.fromEntries(await Promise.all(names.map(async (n) => [n, await encoded(n)])));
}

// Inside <script>, "</script" would end the element and "<!--" would
// change how the HTML parser reads up to the next "</script". Both only
// occur inside string, template or regular expression literals, where the
// escaped forms mean the same characters.
function scriptSafe(js) {
  return js.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\x21--");
}

function inline(html, marker, content) {
  const placeholder = `<!-- raeval:${marker} -->`;
  if (!html.includes(placeholder)) throw new Error(`web/page/index.html has no ${placeholder}`);
  // A function replacer: the engine and the bundle hold "$&" and the like.
  return html.replace(placeholder, () => content);
}

async function main() {
  const { engine: enginePath, out } = options();
  const [html, css, engine, js, dbs] = await Promise.all([
    readFile(path.join(pageDir, "index.html"), "utf8"),
    readFile(path.join(pageDir, "style.css"), "utf8"),
    readFile(enginePath, "utf8").catch((e) => usage(`cannot read the engine ${enginePath}: ${e.message}`)),
    bundle(),
    examples(),
  ]);
  const examplesJson = JSON.stringify(dbs).replace(/</g, "\\u003c");
  let page = html;
  page = inline(page, "style", `<style>\n${css.replace(/<\/(style)/gi, "<\\/$1")}</style>`);
  page = inline(page, "engine", `<script>\n${scriptSafe(engine)}\n</script>`);
  page = inline(page, "examples", `<script type="application/json" id="examples-data">${examplesJson}</script>`);
  page = inline(page, "bundle", `<script>\n${scriptSafe(js)}\n</script>`);
  await mkdir(path.dirname(path.resolve(out)), { recursive: true });
  await writeFile(out, page);
  const kb = (n) => `${Math.round(n / 1024)} KB`;
  const parts = `engine ${kb(engine.length)}, page script ${kb(js.length)}, ${Object.keys(dbs).length} examples`;
  console.log(`wrote ${out}: ${kb(Buffer.byteLength(page))} (${parts})`);
}

main().catch((e) => {
  console.error(`build.mjs: ${e.message}`);
  process.exit(1);
});
