// Views of what the engine answered: relations as tables, the steps of a
// run with their evaluation trees, and the comparison with a model answer.

import { el, plural, button } from "./dom.js";

// Control characters (a NUL, a tab in a field) would be invisible in a
// cell; the Unicode control pictures show them.
function visible(field) {
  const picture = (c) => String.fromCharCode(c === "\x7f" ? 0x2421 : 0x2400 + c.charCodeAt(0));
  return String(field).replace(/[\x00-\x1f\x7f]/g, picture);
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
  const heading = (c) => el("th", { scope: "col" }, c.name, " ", el("span", { class: "type" }, c.type));
  const head = el("tr", {}, relation.columns.map(heading));
  const rows = shown.map((row) => el("tr", {}, row.map((field) => el("td", {}, visible(field)))));
  const parts = [el("caption", {}, caption), el("thead", {}, head), el("tbody", {}, rows)];
  const table = el("table", { class: "relation" }, parts);
  const more = relation.rows - shown.length;
  const note = more > 0 ? el("p", { class: "more" }, `… and ${plural(more, "more row")}, not shown`) : null;
  return el("div", { class: "relation-view" }, table, note);
}

// The program's messages name its options; in the page the same limits are
// the fields of the database panel.
const LIMIT_FIELDS = [
  ["--row-limit", "Row limit"],
  ["--column-limit", "Column limit"],
];

function limitNote(message, tag = "span") {
  const fields = LIMIT_FIELDS.filter(([option]) => message.includes(option)).map(([, field]) => `“${field}”`);
  if (!fields.length) return null;
  const which = fields.length > 1 ? `${fields.join(" and ")} fields` : `${fields[0]} field`;
  return el(tag, { class: "limit-note" }, ` In the page, the limit is set in the ${which}, under the database.`);
}

// An error or a warning as an item of a list of messages; `where` says
// where it points ("in the answer", ", line 2, column 5").
export function messageItem(severity, message, where = "") {
  const kind = severity === "error" ? "Error" : "Warning";
  return el("li", { class: `message ${severity}` }, el("strong", {}, `${kind}${where}: `), message, limitNote(message));
}

function messageList(items) {
  return items.length ? el("ul", { class: "messages", "aria-label": "Errors and warnings" }, items) : null;
}

function outputBlock(label, text, cls) {
  if (!text) return null;
  const block = el("pre", { tabindex: 0, "aria-label": label }, text);
  return el("div", { class: `output ${cls}` }, el("h4", {}, label), block, limitNote(text, "p"));
}

function children(tree) {
  const kids = tree.map(() => []);
  const roots = [];
  tree.forEach((node, i) => (node.parent >= 0 ? kids[node.parent] : roots).push(i));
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
  if (node.warnings.length) parts.push(el("span", { class: "badge warning" }, plural(node.warnings.length, "warning")));
  // Spaces between the parts, for screen readers and for copying.
  return el("summary", {}, parts.flatMap((p, i) => (i ? [" ", p] : [p])));
}

function nodeBody(tree, i, kids, open) {
  const node = tree[i];
  const messages = [
    ...(node.error ? [messageItem("error", node.error)] : []),
    ...node.warnings.map((w) => messageItem("warning", w)),
  ];
  return el(
    "div",
    { class: "node-body" },
    messageList(messages),
    node.ended && node.columns ? relationTable(node, { title: `Node ${node.label} — ` }) : null,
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

function stepHeading(step, number) {
  const state = step.ok ? el("span", { class: "badge ok" }, "ok") : el("span", { class: "badge failed" }, "failed");
  const what = step.kind === "assign" ? `Step ${number}: ${step.name} =` : `Step ${number}`;
  // A long statement scrolls in its box, which the keyboard scrolls too.
  const box = { class: "statement", tabindex: 0, "aria-label": `Statement of step ${number}` };
  const statement = el("pre", box, step.text);
  return el("header", {}, el("h3", {}, what), state, statement);
}

function stepDownloads(step, index, actions) {
  const number = index + 1;
  const downloads = [];
  if (step.result) {
    const label = `Download the result of step ${number} as CSV`;
    const attrs = { class: "download-csv", "aria-label": label };
    downloads.push(button("Download result as CSV", () => actions.csv(index), attrs));
  }
  if (actions.resultFile) {
    const label = `Download the result file of step ${number}`;
    const attrs = { class: "download-result-file", "aria-label": label };
    downloads.push(button("Download result file", actions.resultFile, attrs));
  }
  return downloads.length ? el("div", { class: "actions" }, downloads) : null;
}

// One statement's outcome. `actions` offers the downloads of its result.
export function stepView(step, index, actions) {
  const number = index + 1;
  return el(
    "section",
    {
      class: `step ${step.ok ? "ok" : "failed"}`,
      dataset: { step: index, kind: step.kind },
      "aria-label": `Step ${number}`,
    },
    stepHeading(step, number),
    messageList(step.marks.map((m) => messageItem(m.severity, m.message))),
    step.result ? relationTable(step.result, { title: "Result — " }) : null,
    stepDownloads(step, index, actions),
    outputBlock("Standard output", step.stdout, "stdout"),
    outputBlock("Standard error", step.stderr, "stderr"),
    treeView(step.tree),
  );
}

// The run as a whole: its mode and status, and what it printed that no
// step holds.
export function runSummary(response) {
  const { steps } = response;
  const failed = steps.filter((s) => !s.ok).length;
  const ran = `${plural(steps.length, "statement")} run${failed ? `, ${failed} failed` : ""}`;
  const text = `${ran}; exit status ${response.status}`;
  const stepOut = steps.map((s) => s.stdout).join("");
  const stepErr = steps.map((s) => s.stderr).join("");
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
  if (result.state === "differ") {
    const why = ": the answer and the model answer give different results";
    return el("p", { class: "verdict differ" }, el("strong", {}, "differ"), why);
  }
  return el("p", { class: "verdict error" }, el("strong", {}, "error"), ": one of the queries could not be evaluated");
}

// Rows of a difference, the first of `count`, under the columns of the
// relation they come from.
function rowsTable(title, columns, rows, count) {
  return relationTable({ name: "", columns, rows: count, data: rows }, { title });
}

function differences(result) {
  const parts = [];
  const { expected, actual } = result;
  if (result.columnsDiffer) {
    const both = `the model answer gives ${columnsText(expected)}, the answer ${columnsText(actual)}`;
    parts.push(el("p", { class: "columns-differ" }, `The columns differ: ${both}.`));
  }
  // Results that differ are both there: the missing rows are the model's, the extra the answer's.
  if (result.missingCount) {
    const table = rowsTable("Missing from the answer — ", expected.columns, result.missing, result.missingCount);
    parts.push(el("div", { class: "missing" }, table));
  }
  if (result.extraCount) {
    const table = rowsTable("Extra in the answer — ", actual.columns, result.extra, result.extraCount);
    parts.push(el("div", { class: "extra" }, table));
  }
  return parts;
}

function counterexampleView(cx, download) {
  const database = { class: "counterexample-database", tabindex: 0, "aria-label": "Counterexample database" };
  return el(
    "section",
    { class: "counterexample", "aria-label": "Counterexample" },
    el("h4", {}, "Counterexample: the smallest database found on which they differ"),
    el("pre", database, cx.database),
    el(
      "div",
      { class: "side-by-side" },
      relationTable(cx.expected, { title: "Model answer gives — " }),
      relationTable(cx.actual, { title: "Answer gives — " }),
    ),
    el(
      "div",
      { class: "actions" },
      button("Download counterexample database", download, { id: "download-counterexample" }),
    ),
  );
}

export function compareView(result, { downloadCounterexample }) {
  const marks = (list, where) => (list ?? []).map((m) => messageItem(m.severity, m.message, ` in the ${where}`));
  return [
    verdict(result),
    messageList([...marks(result.modelMarks, "model answer"), ...marks(result.answerMarks, "answer")]),
    ...(result.state === "differ" ? differences(result) : []),
    result.counterexample ? counterexampleView(result.counterexample, downloadCounterexample) : null,
    result.text ? outputBlock("What raeval diff says", result.text, "diff-text") : null,
  ].filter(Boolean);
}
