/*
 * Records the nodes of one evaluation as steps, then draws them as text or as data. `begin`
 * appends a step under the current one and makes it current; `end` fills it in and goes back to
 * its parent, so the calls must nest. Steps therefore stand in order of entry, each parent before
 * its operands, and a step's index identifies it throughout. Their texts are views compared by
 * address, so the query text must stay alive and unmoved until the last drawing.
 */
#include "driver/Explain.h"

#include <algorithm>
#include <functional>

#include "store/files/Writers.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

// The columns of a node's label on one line; a longer label goes on.
constexpr std::size_t LABEL_WIDTH = 100;

// Where `text` is cut so that its first part takes `columns` columns, at a
// character's start.
std::size_t byteAtColumn(std::string_view text, std::size_t columns) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. For "aéb" and 2
  // columns, bytes 0 and 1 count, byte 2 is skipped and the loop stops at 3, the start of "b". A
  // text with fewer columns gives its whole size.
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xc0) != 0x80 && seen++ == columns) {
      break;
    }
  }
  return at;
}

// `label` a line of at most LABEL_WIDTH columns at a time, cut after a
// comma where one stands in the line.
std::vector<std::string> wrapped(std::string label) {
  std::vector<std::string> lines;
  while (columnsOf(label) > LABEL_WIDTH) {
    const std::size_t limit = byteAtColumn(label, LABEL_WIDTH);
    // Searching from `limit - 1` lets the comma itself be the line's last character at most. With
    // the last ", " at byte 90, the line takes 91 bytes, the blank is dropped and the rest starts
    // at byte 92. A comma at byte 0 is ignored, as it would make a line of its own.
    const std::size_t comma = label.rfind(", ", limit - 1);
    const std::size_t cut = comma != std::string::npos && comma > 0 ? comma + 1 : limit;
    lines.push_back(label.substr(0, cut));
    label.erase(0, label[cut] == ' ' ? cut + 1 : cut);
  }
  // The remainder is added even when nothing was cut, so there is at least one line, which `tree`
  // relies on when it takes the last.
  lines.push_back(std::move(label));
  return lines;
}

}  // namespace

void Explanation::begin(std::string_view text, bool isSelect) {
  // The depth and parent come from `current` before it moves to the new step. The root has depth 0
  // and parent NO_STEP.
  const std::size_t depth = current == NO_STEP ? 0 : steps[current].depth + 1;
  steps.push_back({text, isSelect, current, depth, {}, {}, 0, {}, false, {}});
  current = steps.size() - 1;
}

void Explanation::note(std::string text) {
  // Needs a step in progress, and replaces any earlier note. Once an operand has ended, its parent
  // is current again, so the note goes to the parent.
  steps[current].note = std::move(text);
}

void Explanation::end(const Relation& result) {
  Step& done = steps[current];
  done.name = result.getName();
  done.columns = result.getColumns();
  done.rows = result.getN();
  // Field texts are copied for the first rows only, while `rows` keeps the full count, so the
  // relation itself need not be kept.
  for (std::size_t row = 0; row < std::min(rowsShown, result.getN()); ++row) {
    std::vector<std::string> fields;
    for (std::size_t column = 0; column < result.getM(); ++column) {
      fields.emplace_back(result.field(row, column));
    }
    done.firstRows.push_back(std::move(fields));
  }
  done.ended = true;
  // Ending the root sets `current` back to NO_STEP. If an evaluation stops early, `current` stays
  // on the last entered step that has not ended, which is where the error is shown.
  current = done.parent;
}

std::string Explanation::table(const Step& step, std::size_t indent) const {
  // Also true when no rows are to be shown, so the "more" line never stands without a table.
  if (step.firstRows.empty()) {
    return "";
  }
  const std::string margin(indent, ' ');
  std::string text = alignedTable(
      step.columns, step.firstRows.size(),
      [&](std::size_t row, std::size_t column) { return printable(step.firstRows[row][column]); },
      indent);
  // With 25 rows of which 10 were kept, the line counts 15 more.
  if (step.rows > step.firstRows.size()) {
    text += margin + "(" + counted(step.rows - step.firstRows.size(), "more row") + ")\n";
  }
  return text;
}

std::string Explanation::labelOf(std::size_t index) const {
  const Step& step = steps[index];
  std::vector<std::string_view> operands;
  for (const Step& other : steps) {
    // Only direct operands whose text lies within this one are elided; the pointer arithmetic
    // below needs both in the same text.
    if (other.parent == index && isPartOf(other.text, step.text)) {
      operands.push_back(other.text);
    }
  }
  // Evaluation order may differ from written order, and the walk below needs operands from left to
  // right. `std::less` gives a total order on pointers.
  std::sort(operands.begin(), operands.end(), [](std::string_view a, std::string_view b) {
    return std::less<const char*>()(a.data(), b.data());
  });
  std::string label;
  const char* at = step.text.data();
  // Copies the text between operands and puts an ellipsis for each: "f(R, S)" with operands R and
  // S becomes "f(…, …)". The text after the last operand is added at the return.
  for (const std::string_view operand : operands) {
    label += printable(std::string_view(at, static_cast<std::size_t>(operand.data() - at)));
    label += "\u2026";
    at = operand.data() + operand.size();
  }
  return label + printable(std::string_view(
                     at, static_cast<std::size_t>(step.text.data() + step.text.size() - at)));
}

std::optional<std::size_t> Explanation::operandRowsOf(std::size_t index) const {
  // Steps stand in order of entry, so the first operand, if any was entered, is directly after its
  // parent. A different parent there means this select entered none.
  if (!steps[index].isSelect || index + 1 >= steps.size() || steps[index + 1].parent != index) {
    return std::nullopt;
  }
  return steps[index + 1].rows;
}

std::string Explanation::summaryOf(std::size_t index) const {
  const Step& step = steps[index];
  // A step that has not ended has no name, columns or row count to show yet.
  if (!step.ended) {
    return "";
  }
  std::string summary =
      "  " + printable(step.name) + definitionsOf(step.columns) + "  " + counted(step.rows, "row");
  if (const std::optional<std::size_t> operandRows = operandRowsOf(index)) {
    // A select that gave 3 rows from an operand of 10 shows "[kept 3 of 10]".
    summary += "  [kept " + std::to_string(step.rows) + " of " + std::to_string(*operandRows) + "]";
  }
  if (!step.note.empty()) {
    summary += "  [" + step.note + "]";
  }
  return summary;
}

std::vector<std::vector<const Warning*>> Explanation::placed(const Warnings& warnings) const {
  std::vector<std::vector<const Warning*>> placed(steps.size() + 1);
  for (const Warning& warning : warnings.all()) {
    // `steps.size()` means no node found yet and is also the index of the extra last list, so a
    // warning without a place, or outside every node, lands there. Of steps equally deep, the
    // first entered wins. The lists point into `warnings`, which must outlive them.
    std::size_t deepest = steps.size();
    for (std::size_t index = 0; warning.where && index < steps.size(); ++index) {
      if (isPartOf(*warning.where, steps[index].text) &&
          (deepest == steps.size() || steps[index].depth > steps[deepest].depth)) {
        deepest = index;
      }
    }
    placed[deepest].push_back(&warning);
  }
  return placed;
}

std::string Explanation::render(const Warnings& warnings) const {
  return tree(warnings, std::nullopt);
}

std::string Explanation::renderFailure(const Warnings& warnings, std::string_view message) const {
  // With no step in progress there is no node to put the error under.
  return current == NO_STEP ? "" : tree(warnings, message);
}

std::string Explanation::tree(const Warnings& warnings,
                              std::optional<std::string_view> failure) const {
  // Labels are padded to one width, so that columns line up; a label's
  // lines past its first are indented further.
  std::vector<std::vector<std::string>> labels;
  std::size_t width = 0;
  for (std::size_t index = 0; index < steps.size(); ++index) {
    labels.push_back(wrapped(labelOf(index)));
    // Only a label's last line counts, since the summary follows that one. A wrapped label at
    // depth 2 whose last line has 30 columns needs 4 + 4 + 30 = 38.
    width = std::max(width, 2 * steps[index].depth + (labels.back().size() > 1 ? 4 : 0) +
                                columnsOf(labels.back().back()));
  }
  const std::vector<std::vector<const Warning*>> warningsOf = placed(warnings);
  std::string text;
  for (std::size_t index = 0; index < steps.size(); ++index) {
    const Step& step = steps[index];
    const std::vector<std::string>& label = labels[index];
    std::string line;
    for (std::size_t part = 0; part < label.size(); ++part) {
      line = std::string(2 * step.depth + (part > 0 ? 4 : 0), ' ') + label[part];
      // Earlier parts are written at once; the last stays in `line` to receive the summary.
      if (part + 1 < label.size()) {
        text += line + "\n";
      }
    }
    if (step.ended) {
      // The `min` keeps the unsigned subtraction from wrapping around.
      line += std::string(width - std::min(width, columnsOf(line)), ' ') + summaryOf(index);
    }
    text += line + "\n";
    if (failure && index == current) {
      text += std::string(2 * step.depth + 2, ' ') + "error: " + std::string(*failure) + "\n";
    }
    for (const Warning* warning : warningsOf[index]) {
      text += std::string(2 * step.depth + 2, ' ') + "warning: " + warning->message + "\n";
    }
    // The root's rows are left for the "result:" section at the end, so they are not drawn twice.
    if (index > 0) {
      text += table(step, 2 * step.depth + 4);
    }
  }
  // The last list holds the warnings that belong to no node, written without indentation.
  for (const Warning* warning : warningsOf.back()) {
    text += "warning: " + warning->message + "\n";
  }
  if (!steps.empty() && !failure) {
    text += "\nresult: " + counted(steps.front().rows, "row") + "\n" + table(steps.front(), 2);
  }
  return text;
}

std::vector<ExplainedNode> Explanation::nodes(const Warnings& warnings,
                                              std::optional<std::string_view> failure) const {
  const std::vector<std::vector<const Warning*>> warningsOf = placed(warnings);
  std::vector<ExplainedNode> nodes;
  // Nodes keep the order of the steps, so a parent's index is valid in the returned vector too.
  for (std::size_t index = 0; index < steps.size(); ++index) {
    const Step& step = steps[index];
    ExplainedNode node;
    node.label = labelOf(index);
    if (step.parent != NO_STEP) {
      node.parent = step.parent;
    }
    node.depth = step.depth;
    node.ended = step.ended;
    node.failed = failure && index == current;
    node.name = step.name;
    node.columns = step.columns;
    node.rows = step.rows;
    node.firstRows = step.firstRows;
    // Before a select has ended, its operand's row count may still be the initial 0, so none is
    // given.
    node.operandRows = step.ended ? operandRowsOf(index) : std::nullopt;
    node.note = step.note;
    for (const Warning* warning : warningsOf[index]) {
      node.warnings.push_back(warning->message);
    }
    // `failed` is set only when `failure` holds a message, so the dereference is valid.
    if (node.failed) {
      node.error = std::string(*failure);
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace raeval
