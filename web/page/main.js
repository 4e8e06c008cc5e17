// The raeval page: the engine compiled to WebAssembly, a database editor,
// a statements editor, and views of what each run gives.

import { decodeBytes, encodeText, ByteOffsets, fromBase64Url } from "./bytes.js";
import { createDatabaseEditor, createStatementsEditor, showMarks, setText, getText } from "./editors.js";
import { Vocabulary } from "./language.js";
import { stepView, runSummary, compareView } from "./render.js";
import { el, button } from "./dom.js";
import { saveBytes, readFileBytes, baseName } from "./files.js";
import {
  stateToFragment,
  stateFromFragment,
  isStateFragment,
  packState,
  unpackState,
  checkStateSize,
  FRAGMENT_LIMIT,
} from "./share.js";

const $ = (id) => document.getElementById(id);
const PRELOADED = "sailors.db";
const WORDS_DELAY_MS = 250;

const app = {
  engine: null,
  page: null,
  views: {},
  vocabulary: new Vocabulary(),
  databaseName: PRELOADED,
  busy: false,
  wordsTimer: 0,
  // The state fragment the page last opened or made: going back or on to
  // it again must not undo the edits made since.
  fragment: "",
};

function setStatus(text, kind = "info") {
  const status = $("status");
  status.textContent = text;
  status.dataset.kind = kind;
}

const nextPaint = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

// Run and compare answer the engine's own failures as JSON. Whatever escapes
// a call all the same is told as the engine failing, rather than stopping
// the page: a C++ exception reaches JavaScript as a WebAssembly.Exception
// (the engine is built with -fwasm-exceptions), which has no message to
// give; a JavaScript error does.
function engineCall(what, call) {
  try {
    return call();
  } catch (e) {
    throw new Error(`the engine failed while ${what}${e instanceof Error ? `: ${e.message}` : ""}`);
  }
}

// ---- The database and its words ----

function examples() {
  return JSON.parse($("examples-data").textContent);
}

const databaseBytes = () => encodeText(getText(app.views.database));

function refreshWords() {
  clearTimeout(app.wordsTimer);
  app.wordsTimer = 0;
  const words = engineCall("reading the names of the database", () => app.engine.Page.words(databaseBytes()));
  app.vocabulary.set(JSON.parse(words));
}

// The names of a database being edited: what goes wrong is told, and the
// editing goes on.
function updateWords() {
  try {
    refreshWords();
  } catch (e) {
    setStatus(e.message, "error");
  }
}

// Before completing in an editor, the names of the database as it is now.
function flushWords() {
  if (app.wordsTimer) updateWords();
}

function scheduleWords() {
  clearTimeout(app.wordsTimer);
  app.wordsTimer = setTimeout(updateWords, WORDS_DELAY_MS);
}

function loadDatabase(bytes, name, { quiet = false } = {}) {
  const text = decodeBytes(bytes);
  setText(app.views.database, text);
  setText(app.views.statements, decodeBytes(app.engine.Page.queryLine(bytes)));
  showMarks(app.views.statements, []);
  app.databaseName = name;
  $("database-name").textContent = name;
  refreshWords();
  if (!quiet) setStatus(`Loaded ${name}.`);
}

// Loads what `read` gives as the database `name`, or says why it cannot.
async function openDatabase(name, read, options) {
  try {
    loadDatabase(await read(), name, options);
  } catch (e) {
    setStatus(`Could not open ${name}: ${e.message}`, "error");
  }
}

const loadDatabaseFile = (file) => openDatabase(file.name, () => readFileBytes(file));

// ---- Running ----

// The limits of the fields, for the next run or check; the engine says
// what is wrong with them.
function applyLimits() {
  const limit = (id) => Number($(id).value);
  const set = () => app.page.setLimits(limit("row-limit"), limit("column-limit"));
  const problem = engineCall("setting the limits", set) ||
    engineCall("setting the operators", () => app.page.setOperators($("operators").value));
  if (problem) throw new Error(problem);
}

function toEditorMarks(text, marks) {
  const offsets = new ByteOffsets(text);
  return [...marks]
    .sort((a, b) => a.start - b.start)
    .map((m) => ({ ...offsets.range(m.start, m.length), severity: m.severity, message: m.message }));
}

function drawRun(response) {
  const base = baseName(app.databaseName);
  const resultFile = response.mode === "file" ? app.page.resultFile() : new Uint8Array(0);
  const actions = {
    csv: (i) => saveBytes(`${base}-step${i + 1}.csv`, app.page.resultText(i, "csv"), "text/csv"),
    resultFile: resultFile.length ? () => saveBytes(`${base}-result.db`, resultFile) : null,
  };
  const steps = response.steps.map((s, i) => stepView(s, i, actions));
  $("results").replaceChildren(runSummary(response), ...steps);
}

// Each view counts what it has drawn (data-runs, data-checks), so that
// whoever waits on it sees when the next one is there.
function countDrawn(view, key) {
  view.dataset[key] = String(Number(view.dataset[key]) + 1);
}

function describeRun({ steps, status }) {
  const failed = steps.filter((s) => !s.ok).length;
  const warnings = steps.flatMap((s) => s.marks).filter((m) => m.severity === "warning").length;
  const parts = [`Ran ${steps.length} statement${steps.length === 1 ? "" : "s"}`];
  if (failed) parts.push(`${failed} failed`);
  else if (status) parts.push(`exit status ${status}`);
  if (warnings) parts.push(`${warnings} warning${warnings === 1 ? "" : "s"}`);
  return `${parts.join(", ")}.`;
}

// A file run that succeeded ran the database with the query on its line 1:
// the editor shows that file, and one undo gives back the one before.
function showRanFile(response) {
  if (response.mode !== "file" || response.status !== 0) return;
  setText(app.views.database, decodeBytes(app.page.ranFile()));
}

async function run() {
  if (app.busy) return;
  app.busy = true;
  const results = $("results");
  results.setAttribute("aria-busy", "true");
  setStatus("Running…");
  await nextPaint();
  try {
    applyLimits();
    const statements = getText(app.views.statements);
    const ran = () => app.page.run(databaseBytes(), encodeText(statements), app.databaseName);
    const response = JSON.parse(engineCall("running the statements", ran));
    showRanFile(response);
    showMarks(app.views.statements, toEditorMarks(statements, response.steps.flatMap((s) => s.marks)));
    drawRun(response);
    setStatus(describeRun(response), response.status === 0 ? "ok" : "error");
  } catch (e) {
    results.replaceChildren(el("p", { class: "message error" }, e.message));
    setStatus(e.message, "error");
  } finally {
    app.busy = false;
    results.removeAttribute("aria-busy");
    countDrawn(results, "runs");
    performance.mark("raeval-drawn");
  }
}

// ---- Checking an answer ----

function check() {
  const diff = $("diff");
  try {
    applyLimits();
    const model = getText(app.views.model);
    const answer = getText(app.views.statements);
    const compared = () => app.page.compare(databaseBytes(), encodeText(model), encodeText(answer), app.databaseName);
    const result = JSON.parse(engineCall("comparing the answer", compared));
    const counterexample = app.page.counterexampleFile();
    // A comparison that stops before evaluating (a database that cannot be
    // read, several statements, the engine failing) gives no marks.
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
  } finally {
    countDrawn(diff, "checks");
  }
}

// ---- Sharing ----

function currentState() {
  return {
    database: databaseBytes(),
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

function offerStateFile(state, length) {
  $("share-link").value = "";
  // A link made earlier no longer holds this state.
  if (location.hash) history.replaceState(null, "", location.pathname + location.search);
  const kb = Math.ceil(length / 1024);
  $("share-message").textContent =
    `As a link this state would be ${kb} KB long, more than ${FRAGMENT_LIMIT / 1024} KB: links that long are ` +
    "not carried safely by browsers and mail. Save it as a state file instead, and load it back with " +
    "“Open state file”.";
  const name = `${baseName(app.databaseName)}.raeval-state`;
  const save = button("Download state file", () => saveBytes(name, packState(state)), { id: "download-state" });
  $("share-actions").append(save);
  save.focus();
  setStatus("The state is too long for a link; download it as a file.");
}

async function offerLink(fragment) {
  const link = $("share-link");
  const url = `${location.href.split("#")[0]}${fragment}`;
  app.fragment = fragment;
  history.replaceState(null, "", fragment);
  link.value = url;
  const copied = await copyToClipboard(url);
  const holds = "it holds the whole state, in the link itself.";
  const where = copied ? "The link is copied to the clipboard" : "Copy the link below";
  $("share-message").textContent = `${where}; ${holds}`;
  link.focus();
  link.select();
  setStatus(copied ? "Link copied." : "Link made.");
}

async function share() {
  $("share-actions").replaceChildren();
  const state = currentState();
  const fragment = await stateToFragment(state);
  if (fragment.length > FRAGMENT_LIMIT) offerStateFile(state, fragment.length);
  else await offerLink(fragment);
}

async function openStateFile(file) {
  try {
    checkStateSize(file.size);
    applyState(unpackState(await readFileBytes(file)), file.name);
    setStatus(`Opened the state file ${file.name}.`);
  } catch (e) {
    setStatus(`Could not open ${file.name}: ${e.message}`, "error");
  }
}

// What became of the link's state: "restored", "absent", or "unreadable"
// (the status says why, and `otherwise` what the page shows instead).
async function restoreFromFragment(otherwise) {
  const hash = location.hash;
  if (!isStateFragment(hash)) return "absent";
  try {
    applyState(await stateFromFragment(hash), "a shared link");
    app.fragment = hash;
    setStatus("Opened the state of a shared link.");
    return "restored";
  } catch (e) {
    setStatus(`The link's state could not be read (${e.message}); ${otherwise}.`, "error");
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
  const statementsEditor = (parent, label, onRun, marksList) => {
    const completion = app.vocabulary.source;
    const view = createStatementsEditor(parent, { label, keywords, onRun, completion, marksList });
    view.contentDOM.addEventListener("focus", flushWords);
    return view;
  };
  app.views.statements = statementsEditor($("statements-editor"), "Statements", run, $("statements-marks"));
  app.views.model = statementsEditor($("model"), "Model answer", check, $("model-marks"));
}

// The menu chooses an example and the button opens it, so that going
// through the menu by keyboard opens nothing, and an example opens again
// over the edits made to it.
function fillExamples(all) {
  const menu = $("examples");
  menu.replaceChildren(...Object.keys(all).sort().map((name) => el("option", { value: name }, name)));
  $("open-example").addEventListener("click", () => openExample(all, menu.value));
}

const openExample = (all, name, options) => openDatabase(name, () => fromBase64Url(all[name]), options);

function pickFile(input, open) {
  input.addEventListener("change", () => {
    const file = input.files?.[0];
    input.value = "";
    if (file) open(file);
  });
}

// The skip link moves the focus without touching the address: a fragment
// there would be a step back to the shared state.
function skipToStatements(event) {
  event.preventDefault();
  app.views.statements.focus();
}

// The query as SQLite's script, as raeval sql writes it, in place of the
// results.
function showSql() {
  const results = $("results");
  try {
    applyLimits();
    const statements = getText(app.views.statements);
    const made = () => app.page.sql(databaseBytes(), encodeText(statements), app.databaseName);
    const response = JSON.parse(engineCall("translating the query", made));
    const ok = response.state === "ok";
    results.replaceChildren(
      el("p", { class: "hint" }, ok ? "The query as SQL for SQLite, as raeval sql writes it:" : ""),
      el("pre", { class: ok ? "sql" : "message error" }, response.text),
    );
    setStatus(ok ? "SQL written" : "no SQL for this query", ok ? "ok" : "error");
  } catch (e) {
    results.replaceChildren(el("p", { class: "message error" }, e.message));
    setStatus(e.message, "error");
  }
}

function wireControls() {
  $("run").addEventListener("click", run);
  $("sql").addEventListener("click", showSql);
  $("check").addEventListener("click", check);
  const shareOrSay = () => share().catch((e) => setStatus(`Could not make the link: ${e.message}`, "error"));
  $("share").addEventListener("click", shareOrSay);
  $("open-database").addEventListener("click", () => $("file-input").click());
  $("open-state").addEventListener("click", () => $("state-input").click());
  pickFile($("file-input"), loadDatabaseFile);
  pickFile($("state-input"), openStateFile);
  $("save-database").addEventListener("click", () => saveBytes(app.databaseName, databaseBytes()));
  $("skip-link").addEventListener("click", skipToStatements);
  window.addEventListener("hashchange", () => {
    if (location.hash !== app.fragment) restoreFromFragment("the page is left as it was");
  });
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
  const all = examples();
  fillExamples(all);
  wireControls();
  const restored = await restoreFromFragment("the example database is loaded instead");
  if (restored !== "restored") {
    $("examples").value = PRELOADED;
    await openExample(all, PRELOADED, { quiet: restored === "unreadable" });
  }
  document.body.dataset.ready = "true";
  performance.mark("raeval-ready");
  // Why a link could not be opened matters more than being ready.
  if (restored !== "unreadable") {
    setStatus("Ready. Ctrl-Enter runs the statements; in the model answer, it checks the answer.");
  }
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
