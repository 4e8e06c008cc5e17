// The raeval page: the engine compiled to WebAssembly, a database editor,
// a statements editor, and views of what each run gives.

import { decodeBytes, encodeText, ByteOffsets, ownBytes } from "./bytes.js";
import { createDatabaseEditor, createStatementsEditor, showMarks, setText, getText } from "./editors.js";
import { Vocabulary } from "./language.js";
import { stepView, runSummary, compareView } from "./render.js";
import { el, button } from "./dom.js";
import { saveBytes, readFileBytes, baseName, fromBase64 } from "./files.js";
import { stateToFragment, stateFromFragment, isStateFragment, packState, unpackState, FRAGMENT_LIMIT } from "./share.js";

const $ = (id) => document.getElementById(id);
const PRELOADED = "sailors.db";
const WORDS_DELAY_MS = 250;

const app = {
  engine: null,
  page: null,
  views: {},
  vocabulary: new Vocabulary(),
  databaseName: PRELOADED,
  runs: 0,
  busy: false,
  wordsTimer: 0,
};

function setStatus(text, kind = "info") {
  const status = $("status");
  status.textContent = text;
  status.dataset.kind = kind;
}

const nextPaint = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

// Embind raises C++ exceptions as numbers or Errors; either way the page
// says that the engine failed rather than stopping.
function engineCall(what, call) {
  try {
    return call();
  } catch (e) {
    throw new Error(`the engine failed while ${what}: ${e?.message ?? e}`);
  }
}

// ---- The database and its words ----

function examples() {
  const data = $("examples-data");
  return data ? JSON.parse(data.textContent) : {};
}

function firstLine(text) {
  const line = text.split("\n", 1)[0];
  return line.replace(/^\uFEFF/, "").replace(/\r$/, "");
}

function refreshWords() {
  clearTimeout(app.wordsTimer);
  app.wordsTimer = 0;
  if (!app.engine) return;
  const bytes = encodeText(getText(app.views.database));
  const words = JSON.parse(engineCall("reading the names of the database", () => app.engine.Page.words(bytes)));
  app.vocabulary.set(words);
}

// Before completing in an editor, the names of the database as it is now.
function flushWords() {
  if (!app.wordsTimer) return;
  try {
    refreshWords();
  } catch (e) {
    setStatus(e.message, "error");
  }
}

function scheduleWords() {
  clearTimeout(app.wordsTimer);
  app.wordsTimer = setTimeout(() => {
    try {
      refreshWords();
    } catch (e) {
      setStatus(e.message, "error");
    }
  }, WORDS_DELAY_MS);
}

function loadDatabase(bytes, name, { quiet = false } = {}) {
  const text = decodeBytes(bytes);
  setText(app.views.database, text);
  setText(app.views.statements, firstLine(text));
  showMarks(app.views.statements, []);
  app.databaseName = name;
  $("database-name").textContent = name;
  refreshWords();
  if (!quiet) setStatus(`Loaded ${name}.`);
}

async function loadDatabaseFile(file) {
  try {
    loadDatabase(await readFileBytes(file), file.name);
    $("examples").value = "";
  } catch (e) {
    setStatus(`Could not open ${file.name}: ${e.message}`, "error");
  }
}

// The query of line 1 of the database becomes `query`, its byte order mark
// and line end kept, as the engine ran it for a plain query: the editor
// shows the file the result came from.
function replaceFirstLine(query) {
  const view = app.views.database;
  const doc = view.state.doc;
  const line = doc.line(1);
  const from = line.from + (line.text.startsWith("\uFEFF") ? 1 : 0);
  const to = Math.max(from, line.to - (line.text.endsWith("\r") ? 1 : 0));
  const changes = [{ from, to, insert: query }];
  // A database of one line gains the line end the engine gave it.
  if (doc.lines === 1) changes.push({ from: line.to, insert: "\n" });
  if (view.state.sliceDoc(from, to) !== query || doc.lines === 1) view.dispatch({ changes });
}

// ---- Running ----

// The query the engine put on line 1: the statement's own text, its lines
// joined by a blank. Taken from the statements rather than from the JSON,
// where bytes that are not UTF-8 are U+FFFD.
function queryOfFileRun(response, statements) {
  const step = response.steps?.[0];
  if (!step) return statements.replace(/\n/g, " ");
  const { from, to } = new ByteOffsets(statements).range(step.start, step.length);
  return statements.slice(from, to).replace(/\n/g, " ");
}

function toEditorMarks(text, marks) {
  const offsets = new ByteOffsets(text);
  return [...marks]
    .filter((m) => Number.isInteger(m.start) && m.start >= 0)
    .sort((a, b) => a.start - b.start)
    .map((m) => ({ ...offsets.range(m.start, Math.max(0, m.length ?? 0)), severity: m.severity, message: m.message }));
}

function drawRun(response, resultFile) {
  const base = baseName(app.databaseName);
  const fileRun = response.mode === "file" && resultFile.length > 0;
  const actions = {
    csv: (i) => saveBytes(`${base}-step${i + 1}.csv`, ownBytes(app.page.resultText(i, "csv")), "text/csv"),
    resultFile: fileRun ? () => saveBytes(`${base}-result.db`, resultFile) : null,
  };
  const steps = response.steps ?? [];
  $("results").replaceChildren(runSummary(response), ...steps.map((s, i) => stepView(s, i, actions)));
}

function finishDrawing(results) {
  app.runs += 1;
  results.dataset.runs = String(app.runs);
  performance.mark("raeval-drawn");
}

function describeRun(response) {
  const steps = response.steps ?? [];
  const failed = steps.filter((s) => !s.ok).length;
  const warnings = steps.flatMap((s) => s.marks ?? []).filter((m) => m.severity === "warning").length;
  const parts = [`Ran ${steps.length} statement${steps.length === 1 ? "" : "s"}`];
  if (failed) parts.push(`${failed} failed`);
  if (warnings) parts.push(`${warnings} warning${warnings === 1 ? "" : "s"}`);
  return `${parts.join(", ")}.`;
}

async function run() {
  if (!app.page || app.busy) return;
  app.busy = true;
  $("results").setAttribute("aria-busy", "true");
  setStatus("Running…");
  await nextPaint();
  try {
    const statements = getText(app.views.statements);
    const database = encodeText(getText(app.views.database));
    const response = JSON.parse(engineCall("running the statements", () => app.page.run(database, encodeText(statements), app.databaseName)));
    const resultFile = response.mode === "file" ? ownBytes(app.page.resultFile()) : new Uint8Array(0);
    if (response.mode === "file") replaceFirstLine(queryOfFileRun(response, statements));
    showMarks(app.views.statements, toEditorMarks(statements, (response.steps ?? []).flatMap((s) => s.marks ?? [])));
    drawRun(response, resultFile);
    setStatus(describeRun(response), response.steps?.every((s) => s.ok) ? "ok" : "error");
  } catch (e) {
    $("results").replaceChildren(el("p", { class: "message error" }, e.message));
    setStatus(e.message, "error");
  } finally {
    app.busy = false;
    $("results").removeAttribute("aria-busy");
    finishDrawing($("results"));
  }
}

// ---- Checking an answer ----

function check() {
  if (!app.page) return;
  const diff = $("diff");
  try {
    const model = getText(app.views.model);
    const answer = getText(app.views.statements);
    const database = encodeText(getText(app.views.database));
    const result = JSON.parse(engineCall("comparing the answer", () => app.page.compare(database, encodeText(model), encodeText(answer), app.databaseName)));
    const counterexample = ownBytes(app.page.counterexampleFile());
    showMarks(app.views.model, toEditorMarks(model, result.modelMarks ?? []));
    showMarks(app.views.statements, toEditorMarks(answer, result.answerMarks ?? []));
    const download = () => saveBytes(`${baseName(app.databaseName)}-counterexample.db`, counterexample);
    diff.dataset.state = result.state;
    diff.replaceChildren(...compareView(result, { downloadCounterexample: download }));
    setStatus(`Checked the answer: ${result.state}.`, result.state === "same" ? "ok" : "error");
  } catch (e) {
    diff.dataset.state = "error";
    diff.replaceChildren(el("p", { class: "message error" }, e.message));
    setStatus(e.message, "error");
  }
}

// ---- Sharing ----

function currentState() {
  return {
    database: encodeText(getText(app.views.database)),
    statements: encodeText(getText(app.views.statements)),
    model: encodeText(getText(app.views.model)),
  };
}

function applyState(state, source) {
  setText(app.views.database, decodeBytes(state.database));
  setText(app.views.statements, decodeBytes(state.statements));
  setText(app.views.model, decodeBytes(state.model));
  app.databaseName = "database.db";
  $("database-name").textContent = `from ${source}`;
  $("examples").value = "";
  refreshWords();
}

async function copyToClipboard(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

async function share() {
  const message = $("share-message");
  const link = $("share-link");
  const extra = $("share-actions");
  extra.replaceChildren();
  const state = currentState();
  const fragment = await stateToFragment(state);
  if (fragment.length > FRAGMENT_LIMIT) {
    link.value = "";
    // A link made earlier no longer holds this state.
    if (location.hash) history.replaceState(null, "", location.pathname + location.search);
    const kb = Math.ceil(fragment.length / 1024);
    message.textContent =
      `As a link this state would be ${kb} KB long, more than ${FRAGMENT_LIMIT / 1024} KB: links that long are not carried safely ` +
      "by browsers and mail. Save it as a state file instead, and load it back with “Open state file”.";
    const save = button("Download state file", () => saveBytes(`${baseName(app.databaseName)}.raeval-state`, packState(state)), { id: "download-state" });
    extra.append(save);
    save.focus();
    setStatus("The state is too long for a link; download it as a file.");
    return;
  }
  const url = `${location.href.split("#")[0]}${fragment}`;
  history.replaceState(null, "", fragment);
  link.value = url;
  const copied = await copyToClipboard(url);
  message.textContent = copied ? "The link is copied to the clipboard; it holds the whole state, in the link itself." : "Copy the link below; it holds the whole state, in the link itself.";
  link.focus();
  link.select();
  setStatus(copied ? "Link copied." : "Link made.");
}

async function openStateFile(file) {
  try {
    applyState(unpackState(await readFileBytes(file)), file.name);
    setStatus(`Opened the state file ${file.name}.`);
  } catch (e) {
    setStatus(`Could not open ${file.name}: ${e.message}`, "error");
  }
}

// What became of the link's state: "restored", "absent", or "unreadable"
// (the status says why).
async function restoreFromFragment() {
  if (!isStateFragment(location.hash)) return "absent";
  try {
    applyState(await stateFromFragment(location.hash), "a shared link");
    setStatus("Opened the state of a shared link.");
    return "restored";
  } catch (e) {
    setStatus(`The link's state could not be read (${e.message}); the example database is loaded instead.`, "error");
    return "unreadable";
  }
}

// ---- Setting up ----

function createEditors(keywords) {
  app.views.database = createDatabaseEditor($("database-editor"), {
    onRun: run,
    onChange: scheduleWords,
    onDropFile: loadDatabaseFile,
  });
  app.views.statements = createStatementsEditor($("statements-editor"), {
    label: "Statements",
    keywords,
    onRun: run,
    completion: app.vocabulary.source,
    tabIndents: true,
  });
  app.views.statements.contentDOM.addEventListener("focus", flushWords);
  app.views.model = createStatementsEditor($("model"), {
    label: "Model answer",
    keywords,
    onRun: check,
    completion: app.vocabulary.source,
  });
  app.views.model.contentDOM.addEventListener("focus", flushWords);
}

function fillExamples() {
  const menu = $("examples");
  const all = examples();
  menu.replaceChildren(
    el("option", { value: "" }, "Choose an example…"),
    ...Object.keys(all)
      .sort()
      .map((name) => el("option", { value: name }, name)),
  );
  menu.addEventListener("change", () => {
    if (menu.value) loadDatabase(fromBase64(all[menu.value]), menu.value);
  });
  return all;
}

function pickFile(input, open) {
  input.addEventListener("change", () => {
    const file = input.files?.[0];
    input.value = "";
    if (file) open(file);
  });
}

function wireControls() {
  $("run").addEventListener("click", run);
  $("check").addEventListener("click", check);
  $("share").addEventListener("click", () => share().catch((e) => setStatus(`Could not make the link: ${e.message}`, "error")));
  $("open-database").addEventListener("click", () => $("file-input").click());
  $("open-state").addEventListener("click", () => $("state-input").click());
  pickFile($("file-input"), loadDatabaseFile);
  pickFile($("state-input"), openStateFile);
  $("save-database").addEventListener("click", () => saveBytes(app.databaseName, encodeText(getText(app.views.database))));
  window.addEventListener("hashchange", () => restoreFromFragment());
}

async function loadEngine() {
  if (typeof createRaevalEngine !== "function") throw new Error("the engine is missing from this page");
  app.engine = await createRaevalEngine();
  app.page = new app.engine.Page();
}

async function start() {
  setStatus("Loading the engine…");
  await loadEngine();
  // The keywords are the engine's own, whatever the database holds.
  createEditors(JSON.parse(app.engine.Page.words(new Uint8Array(0))));
  const all = fillExamples();
  wireControls();
  const restored = await restoreFromFragment();
  if (restored !== "restored") {
    if (all[PRELOADED]) {
      loadDatabase(fromBase64(all[PRELOADED]), PRELOADED, { quiet: restored === "unreadable" });
      $("examples").value = PRELOADED;
    } else refreshWords();
  }
  document.body.dataset.ready = "true";
  performance.mark("raeval-ready");
  // Why a link could not be opened matters more than being ready.
  if (restored !== "unreadable") setStatus("Ready. Ctrl-Enter in an editor runs the statements.");
}

const ready = start().catch((e) => {
  document.body.dataset.ready = "failed";
  setStatus(`The page could not start: ${e.message}`, "error");
  throw e;
});

// For tests and the console: reading what the editors hold, byte for byte.
window.raeval = {
  ready,
  text: (editor) => getText(app.views[editor]),
  bytes: (editor) => Array.from(encodeText(getText(app.views[editor]))),
};
