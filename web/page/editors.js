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
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { bracketMatching } from "@codemirror/language";
import { autocompletion } from "@codemirror/autocomplete";
import { statementsLanguage, statementsHighlighting } from "./language.js";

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
    const deco = to > from ? markDecoration(m) : Decoration.widget({ widget: new PointWidget(m.severity, m.message), side: 1 });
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

// Tab moves the focus on, as everywhere on the page, except in the
// statements editor, where it indents the lines of a long statement (there
// Escape and then Tab moves on).
function baseExtensions({ label, onRun, onChange, tabIndents = false }) {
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
    keymap.of([...defaultKeymap, ...historyKeymap, ...(tabIndents ? [indentWithTab] : [])]),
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
      extensions: [baseExtensions({ label: "Database file", onRun, onChange }), dropFiles, marksField],
    }),
  });
}

export function createStatementsEditor(parent, { label, keywords, onRun, onChange, completion, tabIndents = false }) {
  const extensions = [
    baseExtensions({ label, onRun, onChange, tabIndents }),
    statementsLanguage(keywords),
    statementsHighlighting,
    bracketMatching(),
    marksField,
  ];
  if (completion) {
    extensions.push(autocompletion({ override: [completion] }));
  }
  return new EditorView({ parent, state: EditorState.create({ extensions }) });
}

export function setText(view, text) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}

export function getText(view) {
  return view.state.doc.toString();
}
