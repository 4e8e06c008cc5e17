// The page end to end: the built raeval.html opened from file:// in
// Chromium, driven through its editors, buttons and file pickers, with the
// real WebAssembly engine inside it.
//
//   RAEVAL_PAGE=build/web/raeval.html node --test web/tests/page.test.mjs
//
// CHROMIUM names the browser (else `chromium` on PATH); RAEVAL_SCREENSHOT,
// when set, is where a picture of the page after a run is written.

import { describe, test, before, after } from "node:test";
import assert from "node:assert/strict";
import { access, mkdtemp, readFile, rm, writeFile, constants } from "node:fs/promises";
import os from "node:os";
import { randomBytes } from "node:crypto";
import { deflateRawSync } from "node:zlib";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";
import { decodeBytes, encodeText, ByteOffsets } from "../page/bytes.js";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const examplesDir = path.join(repo, "examples");
const pagePath = path.resolve(process.env.RAEVAL_PAGE ?? path.join(repo, "build/web/raeval.html"));
const pageUrl = pathToFileURL(pagePath).href;

const SAILORS_QUERY = "project(select(Sailors, GT(rating, 7)), sname, rating)";
const SAILORS_RESULT = [
  ["Andy", "8"],
  ["Horatio", "9"],
  ["Lubber", "8"],
  ["Rusty", "10"],
  ["Zorba", "10"],
];
const RED_BOAT_MODEL =
  "project(select(product(select(product(Sailors, rename(Reserves, R(rsid, rbid, day))), EQ(sid, rsid)), " +
  "select(Boats, EQ(color, red))), EQ(rbid, bid)), sname)";
const RED_BOAT_ANSWER =
  "project(select(product(Sailors, rename(select(Reserves, EQ(bid, 102)), R(rsid, rbid, day))), EQ(sid, rsid)), sname)";

const example = (name) => readFile(path.join(examplesDir, name));
const bytesOf = (s) => Buffer.from(s, "latin1"); // one byte per char, for fixtures with raw bytes

// The state file a page writes: the magic line, then each field's 4-byte
// big-endian length and bytes. Written here from its description, so that
// a page that wrote something else would not read these.
function packedState({ database, statements = "", model = "" }) {
  const field = (text) => {
    const bytes = Buffer.from(text, "utf8");
    const length = Buffer.alloc(4);
    length.writeUInt32BE(bytes.length);
    return [length, bytes];
  };
  return Buffer.concat([Buffer.from("raeval state 1\n"), ...[database, statements, model].flatMap(field)]);
}

const stateFragment = (state) => `#s=${deflateRawSync(packedState(state)).toString("base64url")}`;

// A relation of `count` numbers from 0, as a block of a database file.
const numbers = (name, column, count) => `${name}(${column} int)\n${[...Array(count).keys()].join("\n")}\n`;
// A product of A and B, 2000 × 10 rows, passes the row limit of 10000;
// C passes a column limit of 1.
const LIMITS_DATABASE = `product(A, B)\n${numbers("A", "a", 2000)}\n${numbers("B", "b", 10)}\nC(c int, d int)\n1,2\n`;

// ---- The byte <-> text mapping, on its own ----

describe("bytes and editor text", () => {
  test("well-formed UTF-8 decodes as UTF-8, and other bytes as U+DC80 + byte", () => {
    assert.equal(decodeBytes(Buffer.from("Zoé 😀 ∑", "utf8")), "Zoé 😀 ∑");
    assert.equal(decodeBytes(bytesOf("a\x00b\r\n")), "a\u0000b\r\n");
    assert.equal(decodeBytes(bytesOf("caf\xe9")), "caf\udce9");
    // Overlong, surrogate, past U+10FFFF, truncated, lone continuation.
    assert.equal(decodeBytes(bytesOf("\xc0\xaf")), "\udcc0\udcaf");
    assert.equal(decodeBytes(bytesOf("\xed\xa0\x80")), "\udced\udca0\udc80");
    assert.equal(decodeBytes(bytesOf("\xf4\x90\x80\x80")), "\udcf4\udc90\udc80\udc80");
    assert.equal(decodeBytes(bytesOf("\xe2\x82x")), "\udce2\udc82x");
    assert.equal(decodeBytes(bytesOf("\x80")), "\udc80");
  });

  test("any byte sequence comes back exactly", () => {
    let seed = 12345;
    const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 8) / 2 ** 24;
    // Bytes drawn mostly from those that start or continue sequences, so
    // that valid, invalid and cut sequences all occur.
    const pool = [
      0x00, 0x0d, 0x0a, 0x41, 0x7f, 0x80, 0x8f, 0x9f, 0xa0, 0xbf,
      0xc0, 0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff,
    ];
    for (let n = 0; n < 5000; n++) {
      const pick = () => pool[Math.floor(random() * pool.length)];
      const bytes = Uint8Array.from({ length: Math.floor(random() * 16) }, pick);
      assert.deepEqual(encodeText(decodeBytes(bytes)), bytes, `bytes ${[...bytes]}`);
    }
    const everyByte = Uint8Array.from({ length: 256 }, (_, i) => i);
    assert.deepEqual(encodeText(decodeBytes(everyByte)), everyByte);
  });

  test("a low surrogate of a real pair is not taken for an escaped byte", () => {
    const text = "\ud800\udc80"; // U+10080
    assert.deepEqual([...encodeText(text)], [0xf0, 0x90, 0x82, 0x80]);
    assert.equal(decodeBytes(encodeText(text)), text);
  });

  test("byte offsets convert to string indices", () => {
    const text = "aé€😀\udce9z"; // 1 + 2 + 3 + 4 + 1 + 1 bytes
    const offsets = new ByteOffsets(text);
    assert.deepEqual(
      [0, 1, 3, 6, 10, 11].map((b) => offsets.toIndex(b)),
      [0, 1, 2, 3, 5, 6],
    );
    assert.deepEqual(new ByteOffsets(text).range(3, 4), { from: 2, to: 3 });
    assert.deepEqual(offsets.range(6, 5), { from: 3, to: 6 }); // asked out of order
  });
});

// ---- The page in Chromium ----

async function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(path.delimiter).filter(Boolean)) {
    const candidate = path.join(dir, "chromium");
    try {
      await access(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error("no Chromium: set CHROMIUM or put chromium on PATH");
}

describe("the page", () => {
  let browser;
  let cdp;
  let tmp;
  const requests = []; // anything but file:, data: and blob:
  const pageErrors = [];
  const openPages = [];

  before(async () => {
    await access(pagePath).catch(() => {
      throw new Error(`no page at ${pagePath}: build it (cmake --workflow --preset web) or set RAEVAL_PAGE`);
    });
    tmp = await mkdtemp(path.join(os.tmpdir(), "raeval-page-test-"));
    const args = [
      "--headless=new",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      `--user-data-dir=${path.join(tmp, "profile")}`,
    ];
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    const executablePath = await chromiumPath();
    const defaultViewport = { width: 1280, height: 900 };
    browser = await puppeteer.launch({ executablePath, headless: true, args, defaultViewport });
    cdp = await browser.target().createCDPSession();
  });

  after(async () => {
    await browser?.close();
    if (tmp) await rm(tmp, { recursive: true, force: true });
  });

  async function openPage(url = pageUrl) {
    const page = await browser.newPage();
    page.setDefaultTimeout(10_000);
    openPages.push(page);
    page.on("request", (r) => {
      if (!/^(file|data|blob):/.test(r.url())) requests.push(r.url());
    });
    page.on("pageerror", (e) => pageErrors.push(e.message));
    // A request the page's own policy blocks is still one it tried to make.
    await page.evaluateOnNewDocument(() => {
      window.__violations = [];
      const record = (e) => window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`);
      document.addEventListener("securitypolicyviolation", record);
    });
    await page.goto(url);
    await page.waitForFunction(() => document.body?.dataset.ready, { timeout: 30_000 });
    const ready = await page.$eval("body", (b) => b.dataset.ready);
    assert.equal(ready, "true", await page.$eval("#status", (s) => s.textContent));
    return page;
  }

  const editorText = (page, editor) => page.evaluate((e) => window.raeval.text(e), editor);
  const editorBytes = async (page, editor) =>
    Uint8Array.from(await page.evaluate((e) => window.raeval.bytes(e), editor));

  const EDITORS = { database: "#database-editor", statements: "#statements-editor", model: "#model" };

  // Types into an editor as a person would: select all, then the keys.
  // Escape before each Enter closes a completion list that would take it.
  async function typeInto(page, editor, text) {
    await page.click(`${EDITORS[editor]} .cm-content`);
    await page.keyboard.down("Control");
    await page.keyboard.press("a");
    await page.keyboard.up("Control");
    await page.keyboard.press("Backspace");
    for (const [i, line] of text.split("\n").entries()) {
      if (i > 0) {
        await page.keyboard.press("Escape");
        await page.keyboard.press("Enter");
      }
      await page.keyboard.type(line);
    }
    await page.keyboard.press("Escape");
    assert.equal(await editorText(page, editor), text);
  }

  async function pressWithControl(page, key) {
    await page.keyboard.down("Control");
    await page.keyboard.press(key);
    await page.keyboard.up("Control");
  }

  async function runWithKeyboard(page) {
    const before = Number(await page.$eval("#results", (r) => r.dataset.runs));
    await page.focus("#statements-editor .cm-content");
    await pressWithControl(page, "Enter");
    await page.waitForFunction((n) => Number(document.querySelector("#results").dataset.runs) > n, {}, before);
  }

  async function checkWithButton(page) {
    const before = Number(await page.$eval("#diff", (d) => d.dataset.checks));
    await page.click("#check");
    await page.waitForFunction((n) => Number(document.querySelector("#diff").dataset.checks) > n, {}, before);
    return page.$eval("#diff", (d) => d.dataset.state);
  }

  async function openExample(page, name) {
    await page.select("#examples", name);
    await page.click("#open-example");
    await page.waitForFunction((n) => document.querySelector("#database-name").textContent === n, {}, name);
  }

  // Types `value` into the number field `selector`, over what it held.
  async function setField(page, selector, value) {
    await page.focus(selector);
    await pressWithControl(page, "a");
    await page.keyboard.type(String(value));
    assert.equal(await page.$eval(selector, (i) => i.value), String(value));
  }

  const tableRows = (handle) =>
    handle.$$eval("tbody tr", (trs) => trs.map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent)));
  const tableHeads = (handle) =>
    handle.$$eval("thead th", (ths) => ths.map((th) => `${th.getAttribute("scope")}:${th.textContent}`));
  const text = (handle, selector) => handle.$eval(selector, (e) => e.textContent);
  const firstLine = (s) => s.split("\n")[0];

  // Runs `trigger` and returns the file it downloads, name and bytes.
  async function download(trigger) {
    const dir = await mkdtemp(path.join(tmp, "download-"));
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir, eventsEnabled: true });
    let begun;
    let timer;
    const onBegin = (e) => (begun = e);
    let onProgress;
    const done = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error("no download within 10 s")), 10_000);
      onProgress = (e) => {
        if (!begun || e.guid !== begun.guid || e.state === "inProgress") return;
        if (e.state === "completed") resolve();
        else reject(new Error(`download ${e.state}`));
      };
    });
    done.catch(() => {}); // awaited below; this only keeps an early failure from going unhandled
    cdp.on("Browser.downloadWillBegin", onBegin);
    cdp.on("Browser.downloadProgress", onProgress);
    try {
      await trigger();
      await done;
    } finally {
      clearTimeout(timer);
      cdp.off("Browser.downloadWillBegin", onBegin);
      cdp.off("Browser.downloadProgress", onProgress);
    }
    const name = begun.suggestedFilename;
    return { name, bytes: new Uint8Array(await readFile(path.join(dir, name))) };
  }

  async function writeFixture(name, bytes) {
    const dir = await mkdtemp(path.join(tmp, "fixture-"));
    const file = path.join(dir, name);
    await writeFile(file, bytes);
    return file;
  }

  async function openThroughPicker(page, file, input = "#file-input") {
    const handle = await page.$(input);
    await handle.uploadFile(file);
  }

  describe("a plain query", () => {
    let page;
    before(async () => {
      page = await openPage();
    });

    test("the page starts on sailors.db, its query in the statements editor", async () => {
      const sailors = await example("sailors.db");
      assert.deepEqual(await editorBytes(page, "database"), new Uint8Array(sailors));
      assert.equal(await editorText(page, "statements"), SAILORS_QUERY);
      assert.equal(await page.$eval("#examples", (s) => s.value), "sailors.db");
      const marks = await page.evaluate(() => performance.getEntriesByName("raeval-ready", "mark").length);
      assert.equal(marks, 1);
      assert.match(await text(page, "#status"), /Ctrl-Enter runs the statements; in the model answer, it checks/);
    });

    test("operators, connectives and comparisons are coloured as keywords, names are not", async () => {
      const colours = await page.evaluate(() => {
        const line = document.querySelector("#statements-editor .cm-line");
        const colourOf = (word) => {
          const span = [...line.querySelectorAll("span")].find((s) => s.textContent === word);
          return span ? getComputedStyle(span).color : getComputedStyle(line).color;
        };
        const words = ["project", "select", "GT", "Sailors", "rating"];
        return { plain: getComputedStyle(line).color, words: words.map(colourOf) };
      });
      const [project, select, gt, sailors, rating] = colours.words;
      assert.equal(project, select);
      assert.notEqual(project, colours.plain);
      assert.notEqual(gt, colours.plain);
      assert.equal(sailors, colours.plain);
      assert.equal(rating, colours.plain);
    });

    test("completion offers the database's relations and columns, and follows its changes", async () => {
      await typeInto(page, "statements", "");
      await page.keyboard.type("Sai");
      await page.waitForSelector(".cm-tooltip-autocomplete");
      assert.ok((await text(page, ".cm-tooltip-autocomplete")).includes("Sailors"));
      await page.keyboard.press("Escape");
      await page.keyboard.type("lors, rat");
      const offersRating = () => document.querySelector(".cm-tooltip-autocomplete")?.textContent.includes("rating");
      await page.waitForFunction(offersRating);
      await page.keyboard.press("Escape");

      // A relation added to the database is offered once the words refresh.
      await page.click("#database-editor .cm-content");
      await pressWithControl(page, "End");
      await page.keyboard.type("\nZebra(stripes int)\n1\n");
      await typeInto(page, "statements", "");
      await page.keyboard.type("Zeb");
      const offered = () => document.querySelector(".cm-tooltip-autocomplete")?.textContent.includes("Zebra");
      await page.waitForFunction(offered, { timeout: 5000 });
      await page.keyboard.press("Escape");
    });

    test("a typed query runs as line 1 of the file it replaces", async () => {
      await openExample(page, "sailors-join.db");
      assert.notEqual(firstLine(await editorText(page, "database")), SAILORS_QUERY);
      await typeInto(page, "statements", SAILORS_QUERY);
      await runWithKeyboard(page);

      const step = await page.$("#results .step");
      assert.deepEqual(await tableRows(await step.$(":scope > .relation-view")), SAILORS_RESULT);
      const heads = await tableHeads(await step.$(":scope > .relation-view"));
      assert.deepEqual(heads, ["col:sname char(20)", "col:rating int"]);
      assert.match(await text(step, ":scope > .relation-view caption"), /\b5 rows\b/);
      assert.equal(await step.$(".cm-mark, .message.error"), null);
      // The database editor shows the file the result came from.
      const database = await editorText(page, "database");
      const join = (await example("sailors-join.db")).toString("utf8");
      assert.equal(database, [SAILORS_QUERY, ...join.split("\n").slice(1)].join("\n"));
      assert.equal(await page.evaluate(() => performance.getEntriesByName("raeval-drawn", "mark").length), 1);
    });

    test("the result downloads as CSV", async () => {
      const csv = await download(() => page.click("#results .step .download-csv"));
      const rows = SAILORS_RESULT.map((r) => r.join(",")).join("\n");
      assert.equal(Buffer.from(csv.bytes).toString("utf8"), `sname,rating\n${rows}\n`);
      assert.equal(csv.name, "sailors-join-step1.csv");
    });

    test("the result file downloads: the file run, then the result block", async () => {
      const result = await download(() => page.click("#results .step .download-result-file"));
      const database = await editorText(page, "database");
      const block = `(sname char(20), rating int)\n${SAILORS_RESULT.map((r) => r.join(",")).join("\n")}\n`;
      const copy = database.endsWith("\n") ? database : `${database}\n`;
      assert.equal(Buffer.from(result.bytes).toString("utf8"), `${copy}\n${block}\n`);
    });

    test("the tree opens node by node, with the rows of each node", async () => {
      const tree = await page.$("#results .step .tree");
      const summaryOf = (node) => node.$eval(":scope > summary", (s) => s.textContent);
      const root = await tree.$("details[data-depth='0']");
      assert.equal(await root.evaluate((d) => d.open), true);
      assert.match(await summaryOf(root), /^project\(…, sname, rating\) \(sname char\(20\), rating int\) 5 rows$/);

      // The select node is closed; opened from the keyboard, its rows and
      // its operand show.
      const select = await tree.$("details[data-depth='1']");
      assert.match(await summaryOf(select), /^select\(.*5 rows.*kept 5 of 10/);
      assert.equal(await select.evaluate((d) => d.open), false);
      const rowsVisible = (d) =>
        d.querySelector(":scope > .node-body > .relation-view table")?.checkVisibility() ?? false;
      assert.equal(await select.evaluate(rowsVisible), false);
      assert.equal(await tree.$("details[data-depth='2']"), null);
      await select.$eval(":scope > summary", (s) => s.focus());
      await page.keyboard.press("Enter");
      await page.waitForFunction(rowsVisible, {}, select);
      assert.match(await summaryOf(await tree.$("details[data-depth='2']")), /^Sailors.*10 rows/);
      const rows = await tableRows(await select.$(":scope > .node-body > .relation-view"));
      assert.deepEqual(rows[0], ["31", "Lubber", "8", "55"]);
      assert.ok(rows.every((r) => Number(r[2]) > 7));
      // The table says whose rows it holds, the node's own words.
      const caption = await select.$eval(":scope > .node-body > .relation-view caption", (c) => c.textContent);
      const label = await select.$eval(":scope > summary .label", (c) => c.textContent);
      assert.match(label, /^select\(/);
      assert.equal(caption, `Node ${label} — 5 rows`);

      if (process.env.RAEVAL_SCREENSHOT) {
        await page.$eval("#database-editor .cm-scroller", (s) => s.scrollTo(0, 0));
        await page.screenshot({ path: process.env.RAEVAL_SCREENSHOT, fullPage: true });
      }
    });

    test("a query over several lines becomes one line 1, its lines joined by a blank", async () => {
      const other = await openPage();
      await typeInto(other, "statements", "project(Boats,\n  color)");
      await runWithKeyboard(other);
      const rows = await tableRows(await other.$("#results .step > .relation-view"));
      assert.deepEqual(rows, [["blue"], ["green"], ["red"]]);
      assert.equal(firstLine(await editorText(other, "database")), "project(Boats,   color)");
    });

    test("an example opens with its button, not on being chosen, and opens again over edits", async () => {
      const other = await openPage();
      const sailors = new Uint8Array(await example("sailors.db"));
      const join = new Uint8Array(await example("sailors-join.db"));
      await other.select("#examples", "sailors-join.db");
      assert.deepEqual(await editorBytes(other, "database"), sailors);
      await other.click("#open-example");
      await other.waitForFunction(() => document.querySelector("#database-name").textContent === "sailors-join.db");
      assert.deepEqual(await editorBytes(other, "database"), join);

      await other.click("#database-editor .cm-content");
      await other.keyboard.type("edited ");
      assert.notDeepEqual(await editorBytes(other, "database"), join);
      await other.click("#open-example");
      await other.waitForFunction(() => !window.raeval.text("database").includes("edited "));
      assert.deepEqual(await editorBytes(other, "database"), join);
    });
  });

  describe("errors and warnings", () => {
    let page;
    before(async () => {
      page = await openPage();
    });

    test("an unknown relation is an error, marked where it is written", async () => {
      const query = "project(select(Sailor, GT(rating, 7)), sname, rating)";
      const database = await editorBytes(page, "database");
      await typeInto(page, "statements", query);
      await page.click("#run");
      await page.waitForSelector("#results[data-runs='1']");
      const step = await page.$("#results .step");
      assert.equal(await step.evaluate((s) => s.classList.contains("failed")), true);
      const message = /relation "Sailor" is not in the database file; did you mean "Sailors"\?/;
      assert.match(await text(step, ".message.error"), message);
      const mark = await page.$("#statements-editor .cm-mark-error");
      assert.equal(await mark.evaluate((m) => m.textContent), "Sailor");
      assert.match(await mark.evaluate((m) => m.title), /did you mean "Sailors"/);
      assert.match(await text(page, "#status"), /failed/);
      // A run that failed leaves the database as it was.
      assert.deepEqual(await editorBytes(page, "database"), database);
    });

    test("an error at an empty place still marks the character there", async () => {
      await typeInto(page, "statements", "project(Sailors, )");
      await runWithKeyboard(page);
      const mark = await page.$("#statements-editor .cm-mark-error");
      assert.equal(await mark.evaluate((m) => m.textContent), " ");
      assert.match(await mark.evaluate((m) => m.title), /column name is empty/);
    });

    test("marks fall on the right characters after text that is not ASCII", async () => {
      await typeInto(page, "statements", "Près = select(Boats, EQ(color, 'rouge—vif'))\nproject(Säilors, sid)");
      await runWithKeyboard(page);
      const steps = await page.$$("#results .step");
      assert.equal(steps.length, 2);
      assert.equal(await steps[0].evaluate((s) => s.dataset.kind), "assign");
      assert.equal(await steps[1].evaluate((s) => s.classList.contains("failed")), true);
      assert.equal(await page.$eval("#statements-editor .cm-mark-error", (m) => m.textContent), "Säilors");
    });

    test("the marks are listed under the editor, by line and column, for screen readers", async () => {
      await typeInto(page, "statements", "Près = select(Boats, EQ(color, 'rouge—vif'))\nproject(Säilors, sid)");
      await runWithKeyboard(page);
      const items = await page.$$eval("#statements-marks li", (lis) => lis.map((li) => li.textContent));
      assert.equal(items.length, 1, items.join("\n"));
      assert.match(items[0], /^Error, line 2, column 9: relation "Säilors" is not in the database file/);
      const describedBy = await page.$eval("#statements-editor .cm-content", (c) => c.getAttribute("aria-describedby"));
      assert.equal(describedBy, "statements-marks");
      assert.equal(await page.$eval("#statements-marks", (l) => l.getAttribute("aria-live")), "polite");

      // A run without marks empties the list.
      await typeInto(page, "statements", "project(Boats, bid)");
      await runWithKeyboard(page);
      assert.equal(await page.$$eval("#statements-marks li", (lis) => lis.length), 0);
    });

    test("a warning is shown beside the query and marked in it, and the run goes on", async () => {
      await typeInto(page, "statements", "project(select(Sailors, GT(ratng, 7)), sname, rating)");
      await runWithKeyboard(page);
      const step = await page.$("#results .step");
      assert.equal(await step.evaluate((s) => s.classList.contains("ok")), true);
      assert.match(await text(step, ".message.warning"), /names no column of its relation.*did you mean "rating"/s);
      const marks = "#statements-editor .cm-mark-warning";
      const marked = await page.$$eval(marks, (ms) => ms.map((m) => m.textContent).join(""));
      assert.match(marked, /ratng/);
      assert.match(await text(step, ":scope > .relation-view caption"), /\b0 rows\b/);
      assert.match(await text(page, "#status"), /1 warning/);
    });

    test("a node that fails is shown failed in the tree, opened", async () => {
      await typeInto(page, "statements", "project(select(Sailors, GT(rating, 7)), sname, ratings)");
      await runWithKeyboard(page);
      const failed = await page.$$eval("#results .tree details.failed", (ds) =>
        ds.map((d) => [
          d.open,
          d.querySelector("summary").textContent,
          d.querySelector(".node-body > .messages > .message.error")?.textContent,
        ]),
      );
      assert.equal(failed.length, 1);
      const [open, summary, error] = failed[0];
      assert.equal(open, true);
      assert.match(summary, /^project\(.*failed/);
      assert.match(error, /ratings/);
    });
  });

  describe("line 1 of the database", () => {
    test("a query run over a header line goes before it, undoably, and a failed run changes nothing", async () => {
      const header = "T(a int)\n1\n2\n";
      const page = await openPage();
      await openThroughPicker(page, await writeFixture("header.db", header));
      await page.waitForFunction(() => document.querySelector("#database-name").textContent === "header.db");
      // A database of relations alone has no query to start from.
      assert.equal(await editorText(page, "statements"), "");
      await typeInto(page, "statements", "project(T, a)");
      await runWithKeyboard(page);
      assert.deepEqual(await tableRows(await page.$("#results .step > .relation-view")), [["1"], ["2"]]);
      assert.equal(await editorText(page, "database"), `project(T, a)\n${header}`);

      // One undo in the database editor gives back the file as it was.
      await page.focus("#database-editor .cm-content");
      await pressWithControl(page, "z");
      assert.equal(await editorText(page, "database"), header);

      await typeInto(page, "statements", "project(T, b)");
      await runWithKeyboard(page);
      assert.equal(await page.$eval("#results .step", (s) => s.classList.contains("failed")), true);
      assert.equal(await editorText(page, "database"), header);
    });
  });

  describe("limits", () => {
    let page;
    before(async () => {
      page = await openPage(`${pageUrl}${stateFragment({ database: LIMITS_DATABASE, statements: "product(A, B)" })}`);
    });

    test("a product past the row limit fails, and runs once the limit is raised in the page", async () => {
      assert.equal(await page.$eval("#row-limit", (i) => i.value), "10000");
      assert.equal(await page.$eval("#column-limit", (i) => i.value), "50");
      await runWithKeyboard(page);
      const error = await text(page, "#results .step .message.error");
      assert.match(error, /more than 10000.*--row-limit/s);
      assert.match(error, /In the page, the limit is set in the “Row limit” field/);

      await setField(page, "#row-limit", 20000);
      await runWithKeyboard(page);
      const step = await page.$("#results .step");
      assert.equal(await step.evaluate((s) => s.classList.contains("ok")), true);
      assert.match(await text(step, ":scope > .relation-view caption"), /\b20000 rows\b/);
    });

    test("the column limit of the page holds when the database is read", async () => {
      await setField(page, "#column-limit", 1);
      // As the program does, a run reads the relations its query names.
      await typeInto(page, "statements", "project(C, c)");
      await runWithKeyboard(page);
      const step = await page.$("#results .step");
      assert.equal(await step.evaluate((s) => s.classList.contains("failed")), true);
      const said = await step.evaluate((s) => s.textContent);
      assert.match(said, /"C" has more than 1 columns.*--column-limit/s);
      assert.match(said, /the limit is set in the “Column limit” field/);
    });

    test("a limit out of range is said, and nothing runs", async () => {
      await setField(page, "#column-limit", 50);
      await typeInto(page, "statements", "project(B, b)");
      await runWithKeyboard(page);
      // Neither 0 nor a fraction is a limit.
      for (const value of [0, 2.5]) {
        await setField(page, "#row-limit", value);
        await runWithKeyboard(page);
        assert.equal(await page.$("#results .step"), null);
        assert.match(await text(page, "#results .message.error"), /^the row limit is a whole number from 1 to \d+/);
        assert.equal(await page.$eval("#status", (s) => s.dataset.kind), "error");
      }
    });

    test("the SQL button shows the query as raeval sql writes it, or why it cannot", async () => {
      await setField(page, "#row-limit", 10000);
      await typeInto(page, "statements", "project(B, b)");
      await page.click("#sql");
      const script = await text(page, "#results pre.sql");
      assert.match(script, /^CREATE TABLE "B"/);
      assert.match(script, /\nSELECT DISTINCT t1\."f0" AS "b"\nFROM "B" AS t1\nORDER BY 1;\n$/);
      await typeInto(page, "statements", "X = B");
      await page.click("#sql");
      assert.match(await text(page, "#results pre.message.error"), /^raeval: error: the query is written as SQL as one query: write it without named steps/);
    });

    test("the operators field holds queries to a course's operators, as --operators does", async () => {
      await setField(page, "#row-limit", 10000);
      await setField(page, "#operators", "core");
      await typeInto(page, "statements", "intersect(B, B)");
      await runWithKeyboard(page);
      assert.match(await text(page, "#results .step .message.error"),
        /the operator intersect is not among this course's operators \(core: /);
      await setField(page, "#operators", "core,intersect");
      await runWithKeyboard(page);
      const step = await page.$("#results .step");
      assert.equal(await step.evaluate((s) => s.classList.contains("ok")), true);
      await setField(page, "#operators", "core,merge");
      await runWithKeyboard(page);
      assert.match(await text(page, "#results .message.error"), /^the operators field takes core, all/);
      await setField(page, "#operators", "all");
    });

    test("a difference of more rows than are shown says how many more", async () => {
      await setField(page, "#row-limit", 10000);
      await typeInto(page, "statements", "select(A, LT(a, 0))");
      await typeInto(page, "model", "A");
      assert.equal(await checkWithButton(page), "differ");
      const missing = await page.$("#diff .missing");
      assert.equal((await tableRows(missing)).length, 1000);
      assert.match(await text(missing, "caption"), /\b2000 rows\b/);
      assert.equal(await text(missing, ".more"), "… and 1000 more rows, not shown");
    });
  });

  describe("named steps", () => {
    test("a named result is a relation for the statements after it", async () => {
      const page = await openPage();
      const database = await editorText(page, "database");
      await typeInto(page, "statements", "Red = select(Boats, EQ(color, red))\nproject(Red, bid)");
      await runWithKeyboard(page);
      const steps = await page.$$("#results .step");
      assert.equal(steps.length, 2);
      assert.match(await text(steps[0], "h3"), /Red =/);
      assert.deepEqual(await tableRows(await steps[0].$(":scope > .relation-view")), [
        ["102", "Interlake", "red"],
        ["104", "Marine", "red"],
      ]);
      assert.deepEqual(await tableRows(await steps[1].$(":scope > .relation-view")), [["102"], ["104"]]);
      // The table is drawn, not printed as well.
      assert.equal(await steps[1].$(".output.stdout"), null);
      // Statements are no file run: line 1 stays.
      assert.equal(await editorText(page, "database"), database);

      // The tree of the second step reads Red; opened, it shows Red's rows.
      const red = await steps[1].$(".tree details[data-depth='1']");
      assert.match(await red.$eval("summary", (s) => s.textContent), /^Red\b.*2 rows/);
      await red.$eval(":scope > summary", (s) => s.click());
      await red.waitForSelector(":scope > .node-body > .relation-view");
      assert.deepEqual(await tableRows(await red.$(":scope > .node-body > .relation-view")), [
        ["102", "Interlake", "red"],
        ["104", "Marine", "red"],
      ]);
    });

    test("the statements after \\q are not run, nor shown", async () => {
      const page = await openPage();
      await typeInto(page, "statements", "project(Boats, bid)\n\\q\nAfter = project(Boats, bid)");
      await runWithKeyboard(page);
      const kinds = await page.$$eval("#results .step", (ss) => ss.map((s) => s.dataset.kind));
      assert.deepEqual(kinds, ["query", "command"]);
      assert.doesNotMatch(await text(page, "#results"), /After/);
    });

    test("the marks of a named step fall on its query, after NAME =", async () => {
      const page = await openPage();
      await typeInto(page, "statements", "Red = select(Boats, EQ(color, Red))\nBlue =  project(Boat, bid)");
      await runWithKeyboard(page);
      assert.equal(await page.$eval("#statements-editor .cm-mark-warning", (m) => m.textContent), "Red");
      assert.equal(await page.$eval("#statements-editor .cm-mark-error", (m) => m.textContent), "Boat");
    });
  });

  describe("checking an answer", () => {
    let page;
    before(async () => {
      page = await openPage();
    });

    test("an answer that differs has its missing rows and a counterexample", async () => {
      await openExample(page, "sailors-check.db");
      await typeInto(page, "statements", RED_BOAT_ANSWER);
      await typeInto(page, "model", RED_BOAT_MODEL);
      assert.equal(await checkWithButton(page), "differ");
      assert.match(await text(page, "#diff .verdict"), /^differ/);
      assert.deepEqual(await tableRows(await page.$("#diff .missing")), [["Rusty"]]);
      assert.equal(await page.$("#diff .extra"), null);

      const database = await text(page, "#diff .counterexample-database");
      assert.equal(firstLine(database), RED_BOAT_ANSWER);
      assert.match(database, /^22,102,10\/10\/98$/m);
      const [model, answer] = await page.$$("#diff .counterexample .side-by-side .relation-view");
      assert.deepEqual(await tableRows(model), []);
      assert.deepEqual(await tableRows(answer), [["Dustin"]]);

      const file = await download(() => page.click("#download-counterexample"));
      assert.equal(Buffer.from(file.bytes).toString("utf8"), database);
    });

    test("the same answer is the same, and a broken model answer is an error", async () => {
      await openExample(page, "sailors.db");
      await typeInto(page, "statements", RED_BOAT_ANSWER);
      await typeInto(page, "model", RED_BOAT_MODEL);
      assert.equal(await checkWithButton(page), "same");
      assert.match(await text(page, "#diff .verdict"), /^same: both give 3 rows/);

      await typeInto(page, "model", "project(Boat, bid)");
      assert.equal(await checkWithButton(page), "error");
      assert.match(await text(page, "#diff"), /"Boat"/);
      assert.equal(await page.$eval("#model .cm-mark-error", (m) => m.textContent), "Boat");
      const listed = await page.$$eval("#model-marks li", (lis) => lis.map((li) => li.textContent));
      assert.deepEqual(listed.map((t) => t.split(":")[0]), ["Error, line 1, column 9"]);
    });

    test("a query over several lines is one query, checked as it is run; several statements are not", async () => {
      await typeInto(page, "statements", "project(Boats,\n  color)");
      await typeInto(page, "model", "project(Boats, color)");
      assert.equal(await checkWithButton(page), "same");

      // A place on the second line is marked there, in either editor.
      await typeInto(page, "statements", "project(Boats,\n  colour)");
      assert.equal(await checkWithButton(page), "error");
      assert.equal(await page.$eval("#statements-editor .cm-mark-error", (m) => m.textContent), "colour");
      const listed = await page.$$eval("#statements-marks li", (lis) => lis.map((li) => li.textContent));
      assert.deepEqual(listed.map((t) => t.split(":")[0]), ["Error, line 2, column 3"]);
      await typeInto(page, "model", "project(Boats,\n  bidd)");
      await typeInto(page, "statements", "project(Boats, color)");
      assert.equal(await checkWithButton(page), "error");
      assert.equal(await page.$eval("#model .cm-mark-error", (m) => m.textContent), "bidd");

      await typeInto(page, "model", "Red = select(Boats, EQ(color, red))\nproject(Red, color)");
      assert.equal(await checkWithButton(page), "error");
      assert.match(await text(page, "#diff"), /the model answer is compared as one query/);
    });
  });

  describe("files and shared state", () => {
    // NUL, Latin-1 é, a lone CR, an overlong form and a CRLF line end: all
    // must survive the editor.
    const awkward = bytesOf(
      "project(T, a)\r\nT(a char(9), b int)\nx\x00y,1\ncaf\xe9,2\nlone\rcr,3\n\xc0\xaf,4\n\xf0\x9f\x98\x80,5\n",
    );

    test("a file opened through the picker is saved back byte for byte", async () => {
      const page = await openPage();
      await openThroughPicker(page, await writeFixture("awkward.db", awkward));
      await page.waitForFunction(() => document.querySelector("#database-name").textContent === "awkward.db");
      assert.deepEqual(await editorBytes(page, "database"), new Uint8Array(awkward));
      assert.equal(await editorText(page, "statements"), "project(T, a)");

      const saved = await download(() => page.click("#save-database"));
      assert.equal(saved.name, "awkward.db");
      assert.deepEqual(saved.bytes, new Uint8Array(awkward));

      await runWithKeyboard(page);
      const cells = (await tableRows(await page.$("#results .step > .relation-view"))).flat();
      assert.ok(cells.includes("x\u2400y"), `cells: ${cells}`);
      assert.ok(cells.includes("lone\u240dcr"), `cells: ${cells}`);
      assert.ok(cells.includes("😀"), `cells: ${cells}`);
      // The tree's rows are the same fields, drawn the same way.
      const root = await page.$("#results .tree details[data-depth='0'] > .node-body > .relation-view");
      assert.deepEqual((await tableRows(root)).flat(), cells);
      // The query left as it was, the file it ran as is the file opened, the
      // CRLF line end of line 1 kept.
      assert.deepEqual(await editorBytes(page, "database"), new Uint8Array(awkward));
    });

    test("a file dropped on the database editor opens", async () => {
      const page = await openPage();
      await page.evaluate((bytes) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(bytes)], "dropped.db"));
        const target = document.querySelector("#database-editor .cm-content");
        const event = (type) => new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true });
        target.dispatchEvent(event("dragover"));
        target.dispatchEvent(event("drop"));
      }, [...awkward]);
      await page.waitForFunction(() => document.querySelector("#database-name").textContent === "dropped.db");
      assert.deepEqual(await editorBytes(page, "database"), new Uint8Array(awkward));
    });

    test("a shared link opens the same database, statements and model answer", async () => {
      const page = await openPage();
      await openThroughPicker(page, await writeFixture("awkward.db", awkward));
      await page.waitForFunction(() => document.querySelector("#database-name").textContent === "awkward.db");
      await typeInto(page, "statements", "Both = select(T, GT(b, 1))\nproject(Both, a)");
      await typeInto(page, "model", "project(select(T, GT(b, 1)), a)");
      await page.click("#share");
      await page.waitForFunction(() => document.querySelector("#share-link").value !== "");
      const link = await page.$eval("#share-link", (i) => i.value);
      assert.ok(link.startsWith(`${pageUrl}#s=`), link);
      assert.match(link.slice(pageUrl.length + 3), /^[A-Za-z0-9_-]+$/);
      assert.equal(await page.evaluate(() => location.hash), link.slice(pageUrl.length));

      const opened = await openPage(link);
      assert.deepEqual(await editorBytes(opened, "database"), new Uint8Array(awkward));
      assert.equal(await editorText(opened, "statements"), "Both = select(T, GT(b, 1))\nproject(Both, a)");
      assert.equal(await editorText(opened, "model"), "project(select(T, GT(b, 1)), a)");
    });

    test("a state too long for a link is saved as a file and opened again", async () => {
      // Random hex digits compress to half at best, so the link would pass 32 KB.
      const rows = randomBytes(40_000).toString("hex").match(/.{32}/g);
      const big = Buffer.from(`project(Big, n)\nBig(n char(32))\n${rows.join("\n")}\ncaf\xe9\n`, "latin1");
      const page = await openPage();
      await openThroughPicker(page, await writeFixture("big.db", big));
      await page.waitForFunction(() => document.querySelector("#database-name").textContent === "big.db");
      await page.click("#share");
      await page.waitForSelector("#download-state");
      assert.match(await text(page, "#share-message"), /32 KB.*not carried safely/s);
      assert.equal(await page.$eval("#share-link", (i) => i.value), "");
      assert.equal(await page.evaluate(() => location.hash), "");

      const state = await download(() => page.click("#download-state"));
      const other = await openPage();
      await openThroughPicker(other, await writeFixture(state.name, state.bytes), "#state-input");
      await other.waitForFunction(() => window.raeval.text("statements") === "project(Big, n)");
      assert.deepEqual(await editorBytes(other, "database"), new Uint8Array(big));
    });

    // 65 MB of state: the database field says it holds 0x03e00000 bytes.
    const hugeState = () =>
      Buffer.concat([Buffer.from("raeval state 1\n"), Buffer.from([0x03, 0xe0, 0x00, 0x00]), Buffer.alloc(65 << 20)]);

    test("a link whose state would inflate past what a tab holds is refused", async () => {
      // In a link of about 90 KB: anyone can send one.
      const fragment = deflateRawSync(hugeState(), { level: 9 }).toString("base64url");
      const page = await openPage(`${pageUrl}#s=${fragment}`);
      assert.match(await text(page, "#status"), /could not be read \(the state holds more than 64 MB\)/);
      assert.equal(await editorText(page, "statements"), SAILORS_QUERY);
    });

    test("a state file too large, or with bytes after its fields, is refused and changes nothing", async () => {
      const page = await openPage();
      const sailors = new Uint8Array(await example("sailors.db"));
      const trailing = Buffer.concat([packedState({ database: "T(a int)\n1\n", statements: "T" }), Buffer.from("x")]);
      const opened = async (name, bytes) => {
        await openThroughPicker(page, await writeFixture(name, bytes), "#state-input");
        await page.waitForFunction((n) => document.querySelector("#status").textContent.includes(n), {}, name);
        return text(page, "#status");
      };
      assert.match(await opened("trailing.raeval-state", trailing), /the state has bytes after its fields/);
      assert.match(await opened("huge.raeval-state", hugeState()), /the state holds more than 64 MB/);
      assert.deepEqual(await editorBytes(page, "database"), sailors);
      assert.equal(await editorText(page, "statements"), SAILORS_QUERY);
    });

    test("going back after the skip link keeps the edits made over a shared state", async () => {
      const page = await openPage();
      const shared = stateFragment({ database: "T(a int)\n1\n", statements: "project(T, a)" });
      await page.evaluate((f) => (location.hash = f), shared);
      await page.waitForFunction(() => window.raeval.text("statements") === "project(T, a)");
      await typeInto(page, "statements", "select(T, EQ(a, 1))");

      // The skip link takes the focus to the statements, the address as it was.
      await page.focus("#skip-link");
      await page.keyboard.press("Enter");
      assert.equal(await page.evaluate(() => document.activeElement.closest("#statements-editor") !== null), true);
      assert.equal(await page.evaluate(() => location.hash), shared);

      const hashBecomes = (hash) => page.waitForFunction((h) => location.hash === h, {}, hash);
      await page.evaluate(() => history.back());
      await hashBecomes("");
      await page.evaluate(() => history.forward());
      await hashBecomes(shared);
      // A link that cannot be read leaves the page as it is too.
      await page.evaluate(() => (location.hash = "#s=*"));
      const leftAsItWas = () =>
        /could not be read .*the page is left as it was/.test(document.querySelector("#status").textContent);
      await page.waitForFunction(leftAsItWas);
      // Whatever the steps before might have reopened has had the time to.
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal(await editorText(page, "statements"), "select(T, EQ(a, 1))");
    });
  });

  describe("keyboard and screen readers", () => {
    let page;
    before(async () => {
      page = await openPage();
    });

    test("Tab leaves the statements editor for the Run button, and the editor's focus ring shows", async () => {
      await page.focus("#statements-editor .cm-content");
      const ring = await page.$eval("#statements-editor", (e) => {
        const style = getComputedStyle(e);
        return { outline: `${style.outlineStyle} ${style.outlineWidth}`, offset: style.outlineOffset };
      });
      assert.deepEqual(ring, { outline: "solid 3px", offset: "2px" });
      await page.keyboard.press("Tab");
      assert.equal(await page.evaluate(() => document.activeElement.id), "run");
      assert.equal(await editorText(page, "statements"), SAILORS_QUERY);
    });

    test("each step's downloads name the step, and a long statement scrolls in its box", async () => {
      const long = `Red = ${"select(".repeat(40)}Boats${", EQ(color, red))".repeat(40)}`;
      await typeInto(page, "statements", `${long}\nproject(Red, bid)`);
      await runWithKeyboard(page);
      const buttons = "#results .step .actions button";
      const labels = await page.$$eval(buttons, (bs) => bs.map((b) => b.getAttribute("aria-label")));
      assert.deepEqual(labels, ["Download the result of step 1 as CSV", "Download the result of step 2 as CSV"]);
      const box = await page.$eval("#results .step .statement", (p) => ({
        shown: p.clientHeight,
        whole: p.scrollHeight,
        scrolls: getComputedStyle(p).overflowY,
      }));
      assert.ok(box.shown < box.whole, JSON.stringify(box));
      assert.equal(box.scrolls, "auto");
    });

    test("a node not evaluated reads at a contrast of 4.5:1 at least", async () => {
      await typeInto(page, "statements", "union(project(Boats, bidd), project(Boats, bid))");
      await runWithKeyboard(page);
      const unfinished = await page.$("#results .tree details.unfinished > summary");
      assert.ok(unfinished, "no node was left unevaluated");
      const { ratio, opacity } = await unfinished.evaluate((summary) => {
        // Relative luminance, as WCAG defines it.
        const linear = (v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
        const luminance = (colour) => {
          const [r, g, b] = colour.match(/\d+(\.\d+)?/g).slice(0, 3).map((v) => linear(Number(v) / 255));
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        let background = "rgba(0, 0, 0, 0)";
        let opacity = 1;
        for (let e = summary; e; e = e.parentElement) {
          const style = getComputedStyle(e);
          opacity *= Number(style.opacity);
          if (background === "rgba(0, 0, 0, 0)") background = style.backgroundColor;
        }
        const both = [luminance(background), luminance(getComputedStyle(summary.querySelector(".label")).color)];
        return { ratio: (Math.max(...both) + 0.05) / (Math.min(...both) + 0.05), opacity };
      });
      assert.equal(opacity, 1);
      assert.ok(ratio >= 4.5, `contrast ${ratio.toFixed(2)}:1`);
    });
  });

  test("no page made a network request, hit its security policy, or threw", async () => {
    const open = openPages.filter((p) => !p.isClosed());
    const violations = (await Promise.all(open.map((p) => p.evaluate(() => window.__violations)))).flat();
    assert.deepEqual(requests, []);
    assert.deepEqual(violations, []);
    assert.deepEqual(pageErrors, []);
  });
});
