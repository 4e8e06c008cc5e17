// The three editors: the database file, the statements, the model answer.

import { EditorState, StateEffect, StateField, Prec } from "@codemirror/state";
import {
  EditorView,
  Decoration,
  WidgetType,
  keymap,
  lineNumbers,
  highlightActiveLine,
  highlightActiveLineGutter,
  highlightSpecialChars,
  drawSelection,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { bracketMatching } from "@codemirror/language";
import { autocompletion } from "@codemirror/autocomplete";
import { statementsLanguage, statementsHighlighting } from "./language.js";
import { messageItem } from "./render.js";

// Marks of errors and warnings, each {from, to, severity, message} in
// string indices; they follow the text as it is edited.
const setMarks = StateEffect.define();

class PointWidget extends WidgetType {
  constructor(severity, message) {
    super();
    this.severity = severity;
    this.message = message;
  }
  eq(other) {
    return other.severity === this.severity && other.message === this.message;
  }
  toDOM() {
    const span = document.createElement("span");
    span.className = `cm-mark-point cm-mark-${this.severity}`;
    span.title = this.message;
    span.setAttribute("aria-label", `${this.severity}: ${this.message}`);
    span.textContent = "\u200b";
    return span;
  }
}

function markDecoration(mark) {
  const attributes = { title: mark.message, "data-message": mark.message };
  return Decoration.mark({ class: `cm-mark cm-mark-${mark.severity}`, attributes });
}

// An empty place (a missing ")" at the end, say) still shows: it covers
// the character there when there is one on the line, else it is a widget.
function buildMarks(doc, marks) {
  const ranges = [];
  for (const m of marks) {
    let { from, to } = m;
    from = Math.min(Math.max(0, from), doc.length);
    to = Math.min(Math.max(from, to), doc.length);
    if (to === from && from < doc.length && doc.sliceString(from, from + 1) !== "\n") to = from + 1;
    const point = () => Decoration.widget({ widget: new PointWidget(m.severity, m.message), side: 1 });
    const deco = to > from ? markDecoration(m) : point();
    ranges.push(deco.range(from, to > from ? to : undefined));
  }
  return Decoration.set(ranges, true);
}

const marksField = StateField.define({
  create: () => Decoration.none,
  update(value, tr) {
    value = value.map(tr.changes);
    for (const e of tr.effects) if (e.is(setMarks)) value = buildMarks(tr.state.doc, e.value);
    return value;
  },
  provide: (f) => EditorView.decorations.from(f),
});

export function showMarks(view, marks) {
  view.dispatch({ effects: setMarks.of(marks) });
}

// Where a mark begins, as a person counts: lines and characters from 1.
function placeOf(doc, position) {
  const line = doc.lineAt(position);
  const column = [...line.text.slice(0, position - line.from)].length + 1;
  return `, line ${line.number}, column ${column}`;
}

// The marks as a list under the editor, for those who cannot see them in
// the text: the editor names the list as what describes it, and the list
// tells its changes as they come.
function marksListing(list) {
  return [
    EditorView.contentAttributes.of({ "aria-describedby": list.id }),
    EditorView.updateListener.of((update) => {
      for (const tr of update.transactions) {
        for (const e of tr.effects) {
          if (!e.is(setMarks)) continue;
          const item = (m) => messageItem(m.severity, m.message, placeOf(tr.state.doc, m.from));
          list.replaceChildren(...e.value.map(item));
        }
      }
    }),
  ];
}

// NUL and the escaped bytes are shown as placeholders (highlightSpecialChars
// draws NUL as a red dot with its code in the title).
const escapedByte = /[\uDC80-\uDCFF]/;
function specialChars() {
  return highlightSpecialChars({
    addSpecialChars: escapedByte,
    render(code, description, placeholder) {
      const span = document.createElement("span");
      span.className = "cm-specialChar";
      if (code >= 0xdc80 && code <= 0xdcff) {
        const byte = (code - 0xdc00).toString(16).toUpperCase();
        span.textContent = `\\x${byte}`;
        span.title = `byte 0x${byte}, not part of UTF-8 text`;
      } else {
        span.textContent = placeholder;
        span.title = description;
      }
      return span;
    },
  });
}

// Tab is left to move the focus on, as everywhere on the page.
function baseExtensions({ label, onRun, onChange }) {
  return [
    // "\r" must stay a character of the text, not a line break, so that
    // the bytes saved are those loaded.
    EditorState.lineSeparator.of("\n"),
    lineNumbers(),
    highlightActiveLineGutter(),
    highlightActiveLine(),
    specialChars(),
    drawSelection(),
    history(),
    EditorView.contentAttributes.of({ "aria-label": label }),
    Prec.highest(keymap.of([{ key: "Mod-Enter", run: () => (onRun(), true) }])),
    keymap.of([...defaultKeymap, ...historyKeymap]),
    EditorView.updateListener.of((u) => {
      if (u.docChanged && onChange) onChange(u);
    }),
  ];
}

export function createDatabaseEditor(parent, { onRun, onChange, onDropFile }) {
  const dropFiles = EditorView.domEventHandlers({
    dragover(event) {
      if (!event.dataTransfer?.types.includes("Files")) return false;
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
      return true;
    },
    drop(event) {
      const file = event.dataTransfer?.files?.[0];
      if (!file) return false;
      event.preventDefault();
      onDropFile(file);
      return true;
    },
  });
  return new EditorView({
    parent,
    state: EditorState.create({
      extensions: [baseExtensions({ label: "Database file", onRun, onChange }), dropFiles],
    }),
  });
}

// `marksList` is the element that lists the editor's marks.
export function createStatementsEditor(parent, { label, keywords, onRun, completion, marksList }) {
  const extensions = [
    baseExtensions({ label, onRun }),
    statementsLanguage(keywords),
    statementsHighlighting,
    bracketMatching(),
    marksField,
    marksListing(marksList),
    autocompletion({ override: [completion] }),
  ];
  return new EditorView({ parent, state: EditorState.create({ extensions }) });
}

// The text becomes `text` by one change of the part that differs, an undo
// step of its own, so that the selection and the scroll of what stays stay.
export function setText(view, text) {
  const old = view.state.doc.toString();
  let from = 0;
  while (from < old.length && from < text.length && old[from] === text[from]) from += 1;
  let end = 0;
  const most = Math.min(old.length, text.length) - from;
  while (end < most && old[old.length - 1 - end] === text[text.length - 1 - end]) end += 1;
  if (from === old.length && from === text.length) return;
  const changes = { from, to: old.length - end, insert: text.slice(from, text.length - end) };
  view.dispatch({ changes, userEvent: "set" });
}

export function getText(view) {
  return view.state.doc.toString();
}
