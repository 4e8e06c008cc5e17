// The statement language as the editor sees it: a tokenizer for
// highlighting and bracket matching, and completion of keywords and of the
// names the database holds.

import { StreamLanguage, HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { tags } from "@lezer/highlight";

// The commands of a statement, as the shell reads them.
const COMMANDS = ["\\d", "\\explain", "\\format", "\\save", "\\read", "\\help", "\\q"];

// A keyword is a keyword only before "(": anything else is a name.
const wordsPattern = (words) => new RegExp(`^(?:${words.join("|")})(?=\\s*\\()`);
// NAME = at the start of a statement (not ==, which is no assignment).
const assignment = /^[ \t]*[^\s(),='\\]+[ \t]*=(?!=)/;

function tokenAtStatementStart(stream, state) {
  if (stream.match(/^\\\S*/)) return "meta";
  if (stream.match(assignment, false)) {
    stream.eatSpace();
    stream.match(/^[^\s(),='\\]+/);
    state.assigning = true;
    return "variableName.definition";
  }
  return null;
}

function tokenInside(stream, state, words) {
  if (state.assigning && stream.eat("=")) {
    state.assigning = false;
    return "definitionOperator";
  }
  state.assigning = false;
  const ch = stream.peek();
  if (ch === "(") {
    stream.next();
    state.depth += 1;
    return "paren";
  }
  if (ch === ")") {
    stream.next();
    state.depth = Math.max(0, state.depth - 1);
    return "paren";
  }
  if (ch === ",") {
    stream.next();
    return "separator";
  }
  // Quotes protect neither commas nor parentheses, so a literal ends there.
  if (stream.match(/^'[^',()]*'?/)) return "string";
  if (stream.match(words.operator)) return "keyword";
  if (stream.match(words.connective)) return "logicOperator";
  if (stream.match(words.comparison)) return "compareOperator";
  if (stream.match(/^-?\d+(?![^\s(),])/)) return "number";
  if (stream.match(/^[^\s(),']+/)) return "variableName";
  stream.next();
  return null;
}

// The language of statements, its keywords those of the engine's tables
// (Page.words), so that the editor knows every operator the engine has.
export function statementsLanguage(keywords) {
  const words = {
    operator: wordsPattern(keywords.operators),
    connective: wordsPattern(keywords.connectives),
    comparison: wordsPattern(keywords.comparisons),
  };
  return StreamLanguage.define({
    name: "raeval",
    startState: () => ({ depth: 0, assigning: false }),
    copyState: (s) => ({ ...s }),
    token(stream, state) {
      // A statement goes on over lines while a parenthesis is open, so only
      // a line begun outside all parentheses starts a new one.
      if (stream.sol() && state.depth === 0) {
        const style = tokenAtStatementStart(stream, state);
        if (style) return style;
      }
      if (stream.eatSpace()) return null;
      return tokenInside(stream, state, words);
    },
  });
}

const style = HighlightStyle.define([
  { tag: tags.keyword, color: "var(--hl-keyword)", fontWeight: "600" },
  { tag: tags.logicOperator, color: "var(--hl-connective)", fontWeight: "600" },
  { tag: tags.compareOperator, color: "var(--hl-comparison)", fontWeight: "600" },
  { tag: tags.definition(tags.variableName), color: "var(--hl-definition)", fontWeight: "600" },
  { tag: tags.definitionOperator, color: "var(--hl-definition)" },
  { tag: tags.meta, color: "var(--hl-meta)" },
  { tag: tags.string, color: "var(--hl-string)" },
  { tag: tags.number, color: "var(--hl-number)" },
]);

export const statementsHighlighting = syntaxHighlighting(style);

// The words completion offers, replaced whenever the database changes.
export class Vocabulary {
  options = [];
  commands = COMMANDS.map((label) => ({ label, type: "function", detail: "command" }));

  set(words) {
    const keyword = (type, detail) => (label) => ({ label, type, detail, apply: `${label}(`, boost: 1 });
    const relations = words.relations ?? [];
    const columns = new Map();
    for (const r of relations) {
      for (const c of r.columns) if (c !== "") columns.set(c, [...(columns.get(c) ?? []), r.name]);
    }
    this.options = [
      ...(words.operators ?? []).map(keyword("keyword", "operator")),
      ...(words.connectives ?? []).map(keyword("keyword", "connective")),
      ...(words.comparisons ?? []).map(keyword("keyword", "comparison")),
      ...relations.map((r) => ({ label: r.name, type: "class", detail: `(${r.columns.join(", ")})`, boost: 2 })),
      ...[...columns].map(([c, of]) => ({ label: c, type: "property", detail: `column of ${of.join(", ")}` })),
    ];
  }

  // A CompletionSource for the statements editor.
  source = (context) => {
    const command = context.matchBefore(/^\s*\\\w*/);
    if (command) {
      const from = command.from + command.text.indexOf("\\");
      return { from, options: this.commands, validFor: /^\\\w*$/ };
    }
    const word = context.matchBefore(/[^\s(),'=\\]+/);
    if (!word && !context.explicit) return null;
    // No validFor: the list is asked again at each key, so that names the
    // database gained while it was open are offered at once.
    return { from: word ? word.from : context.pos, options: this.options };
  };
}
