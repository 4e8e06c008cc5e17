// Views of what the engine answered: relations as tables, the steps of a
// run with their evaluation trees, and the comparison with a model answer.

import { el, plural, button } from "./dom.js";

// Control characters (a NUL, a tab in a field) would be invisible in a
// cell; the Unicode control pictures show them.
function visible(field) {
  return String(field).replace(/[\x00-\x1f\x7f]/g, (c) => String.fromCharCode(c === "\x7f" ? 0x2421 : 0x2400 + c.charCodeAt(0)));
}

export function columnsText(relation) {
  const cols = relation.columns.map((c) => `${c.name} ${c.type}`).join(", ");
  return `${relation.name ?? ""}(${cols})`;
}

// A relation as a table: its name and row count in the caption, the first
// rows the engine sent, and how many more there are.
export function relationTable(relation, { title = "" } = {}) {
  const shown = relation.data ?? [];
  const name = relation.name ? `${relation.name}: ` : "";
  const caption = `${title}${name}${plural(relation.rows, "row")}`;
  const head = el("tr", {}, relation.columns.map((c) => el("th", { scope: "col" }, c.name, " ", el("span", { class: "type" }, c.type))));
  const rows = shown.map((row) => el("tr", {}, row.map((field) => el("td", {}, visible(field)))));
  const table = el("table", { class: "relation" }, el("caption", {}, caption), el("thead", {}, head), el("tbody", {}, rows));
  const more = relation.rows - shown.length;
  const note = more > 0 ? el("p", { class: "more" }, `… and ${plural(more, "more row")}, not shown`) : null;
  return el("div", { class: "relation-view" }, table, note);
}

// Rows of a difference, under the columns of the relation they come from.
// They come as data lines; a field holds no comma, so the commas split them.
// Rows given as lists of fields, under `columns`.
function rowsTable(title, columns, rows) {
  return relationTable({ name: "", columns, rows: rows.length, data: rows }, { title });
}

function messageList(marks, extra = []) {
  const items = [
    ...marks.map((m) => el("li", { class: `message ${m.severity}` }, el("strong", {}, m.severity === "error" ? "Error: " : "Warning: "), m.message)),
    ...extra,
  ];
  return items.length ? el("ul", { class: "messages", "aria-label": "Errors and warnings" }, items) : null;
}

function outputBlock(label, text, cls) {
  if (!text) return null;
  return el("div", { class: `output ${cls}` }, el("h4", {}, label), el("pre", { tabindex: 0, "aria-label": label }, text));
}

function children(tree) {
  const kids = tree.map(() => []);
  const roots = [];
  tree.forEach((node, i) => (node.parent >= 0 && node.parent < tree.length ? kids[node.parent].push(i) : roots.push(i)));
  return { kids, roots };
}

// Nodes to show open at first: the root, and the way down to a failure.
function initiallyOpen(tree) {
  const open = new Set();
  tree.forEach((node, i) => {
    if (node.parent < 0) open.add(i);
    if (!node.failed) return;
    for (let j = i; j >= 0 && !open.has(j); j = tree[j].parent) open.add(j);
    open.add(i);
  });
  return open;
}

function nodeSummary(node) {
  const parts = [el("code", { class: "label" }, node.label)];
  if (node.ended && node.columns) parts.push(el("span", { class: "columns" }, columnsText(node)));
  if (node.ended) parts.push(el("span", { class: "count" }, plural(node.rows, "row")));
  if (node.kept) parts.push(el("span", { class: "kept" }, `kept ${node.kept.kept} of ${node.kept.of}`));
  if (node.failed) parts.push(el("span", { class: "badge failed" }, "failed"));
  else if (!node.ended) parts.push(el("span", { class: "badge unfinished" }, "not evaluated"));
  if (node.warnings?.length) parts.push(el("span", { class: "badge warning" }, plural(node.warnings.length, "warning")));
  // Spaces between the parts, for screen readers and for copying.
  return el("summary", {}, parts.flatMap((p, i) => (i ? [" ", p] : [p])));
}

function nodeBody(tree, i, kids, open) {
  const node = tree[i];
  return el(
    "div",
    { class: "node-body" },
    node.error ? el("p", { class: "message error" }, el("strong", {}, "Error: "), node.error) : null,
    node.warnings?.length ? el("ul", { class: "messages" }, node.warnings.map((w) => el("li", { class: "message warning" }, el("strong", {}, "Warning: "), w))) : null,
    node.ended && node.columns ? relationTable(node) : null,
    kids[i].length ? el("div", { class: "node-children" }, kids[i].map((k) => nodeView(tree, k, kids, open))) : null,
  );
}

// A node's rows and operands are drawn when it is first opened: a deep
// query over large relations has many nodes, and most stay closed.
function nodeView(tree, i, kids, open) {
  const node = tree[i];
  const cls = ["node", node.failed && "failed", !node.ended && "unfinished"].filter(Boolean).join(" ");
  const details = el("details", { class: cls, dataset: { node: i, depth: node.depth } }, nodeSummary(node));
  const fill = () => {
    if (details.dataset.drawn) return;
    details.dataset.drawn = "true";
    details.append(nodeBody(tree, i, kids, open));
  };
  details.addEventListener("toggle", () => details.open && fill());
  if (open.has(i)) {
    fill();
    details.open = true;
  }
  return details;
}

export function treeView(tree) {
  if (!tree?.length) return null;
  const { kids, roots } = children(tree);
  const open = initiallyOpen(tree);
  return el(
    "div",
    { class: "tree", role: "group", "aria-label": "Evaluation tree: open a node to see its rows and operands" },
    el("h4", {}, "Evaluation"),
    roots.map((r) => nodeView(tree, r, kids, open)),
  );
}

function stepHeading(step, index) {
  const state = step.ok ? el("span", { class: "badge ok" }, "ok") : el("span", { class: "badge failed" }, "failed");
  const what = step.kind === "assign" ? `Step ${index + 1}: ${step.name} =` : `Step ${index + 1}`;
  return el("header", {}, el("h3", {}, what), state, el("pre", { class: "statement" }, el("code", {}, step.text)));
}

// One statement's outcome. `actions` offers the downloads of its result.
export function stepView(step, index, actions) {
  const downloads = [];
  if (step.result) downloads.push(button("Download result as CSV", () => actions.csv(index), { class: "download-csv" }));
  if (actions.resultFile) downloads.push(button("Download result file", actions.resultFile, { class: "download-result-file" }));
  return el(
    "section",
    { class: `step ${step.ok ? "ok" : "failed"}`, dataset: { step: index, kind: step.kind }, "aria-label": `Step ${index + 1}` },
    stepHeading(step, index),
    messageList(step.marks ?? []),
    step.result ? relationTable(step.result, { title: "Result — " }) : null,
    downloads.length ? el("div", { class: "actions" }, downloads) : null,
    outputBlock("Standard output", step.stdout, "stdout"),
    outputBlock("Standard error", step.stderr, "stderr"),
    treeView(step.tree),
  );
}

// The run as a whole: its mode and status, and what it printed that no
// step holds.
export function runSummary(response) {
  const steps = response.steps ?? [];
  const failed = steps.filter((s) => !s.ok).length;
  const text = steps.length
    ? `${plural(steps.length, "statement")} run${failed ? `, ${failed} failed` : ""}; exit status ${response.status}`
    : "There was nothing to run: write a query in the statements editor.";
  const stepOut = steps.map((s) => s.stdout ?? "").join("");
  const stepErr = steps.map((s) => s.stderr ?? "").join("");
  return el(
    "div",
    { class: "run-summary" },
    el("p", {}, text),
    response.stdout !== stepOut ? outputBlock("Standard output of the run", response.stdout, "stdout") : null,
    response.stderr !== stepErr ? outputBlock("Standard error of the run", response.stderr, "stderr") : null,
  );
}

function verdict(result) {
  if (result.state === "same") {
    const n = result.expected ? `: both give ${plural(result.expected.rows, "row")}` : "";
    return el("p", { class: "verdict same" }, el("strong", {}, "same"), n);
  }
  if (result.state === "differ") return el("p", { class: "verdict differ" }, el("strong", {}, "differ"), ": the answer and the model answer give different results");
  return el("p", { class: "verdict error" }, el("strong", {}, "error"), ": one of the queries could not be evaluated");
}

function differences(result) {
  const parts = [];
  if (result.columnsDiffer && result.expected && result.actual) {
    parts.push(el("p", { class: "columns-differ" }, `The columns differ: the model answer gives ${columnsText(result.expected)}, the answer ${columnsText(result.actual)}.`));
  }
  // Results that differ are both there: the missing rows are the model's, the extra the answer's.
  if (result.missing.length) parts.push(el("div", { class: "missing" }, rowsTable("Missing from the answer — ", result.expected.columns, result.missing)));
  if (result.extra.length) parts.push(el("div", { class: "extra" }, rowsTable("Extra in the answer — ", result.actual.columns, result.extra)));
  return parts;
}

function counterexampleView(cx, download) {
  return el(
    "section",
    { class: "counterexample", "aria-label": "Counterexample" },
    el("h4", {}, "Counterexample: the smallest database found on which they differ"),
    el("pre", { class: "counterexample-database", tabindex: 0, "aria-label": "Counterexample database" }, cx.database),
    el("div", { class: "side-by-side" }, relationTable(cx.expected, { title: "Model answer gives — " }), relationTable(cx.actual, { title: "Answer gives — " })),
    el("div", { class: "actions" }, button("Download counterexample database", download, { id: "download-counterexample" })),
  );
}

export function compareView(result, { downloadCounterexample }) {
  const marks = [...(result.modelMarks ?? []).map((m) => ({ ...m, where: "model answer" })), ...(result.answerMarks ?? []).map((m) => ({ ...m, where: "answer" }))];
  const list = marks.length
    ? el("ul", { class: "messages" }, marks.map((m) => el("li", { class: `message ${m.severity}` }, el("strong", {}, `${m.severity === "error" ? "Error" : "Warning"} in the ${m.where}: `), m.message)))
    : null;
  return [
    verdict(result),
    list,
    ...(result.state === "differ" ? differences(result) : []),
    result.counterexample ? counterexampleView(result.counterexample, downloadCounterexample) : null,
    result.text ? outputBlock("What raeval diff says", result.text, "diff-text") : null,
  ].filter(Boolean);
}
