#include "driver/Explain.h"

#include <algorithm>
#include <functional>

#include "store/files/Writers.h"
#include "store/table/Text.h"

namespace raeval {

// A node whose evaluation is recorded in an explanation.
class Traced : public Expression {
 public:
  Traced(std::unique_ptr<Expression> inner, std::string_view text, bool isSelect,
         Explanation& explanation)
      : inner(std::move(inner)), text(text), isSelect(isSelect), explanation(explanation) {}

  const Expression* firstOperand() const override { return inner->firstOperand(); }
  void enter() const override {
    explanation.begin(text, isSelect);
    inner->enter();
  }
  Relation apply(Relation&& operand) const override {
    Relation result = inner->apply(std::move(operand));
    explanation.end(result);
    return result;
  }

 private:
  std::unique_ptr<Expression> inner;
  std::string_view text;
  bool isSelect;
  Explanation& explanation;
};

namespace {

// How much of a node's expression a line shows.
constexpr std::size_t SHOWN_EXPRESSION = 60;

std::string shortened(std::string_view text) {
  std::string shown = printable(text);
  if (shown.size() > SHOWN_EXPRESSION) {
    shown.resize(SHOWN_EXPRESSION - 3);
    shown += "...";
  }
  return shown;
}

}  // namespace

std::unique_ptr<Expression> Explanation::trace(std::unique_ptr<Expression> node,
                                               std::string_view text, bool isSelect) {
  return std::make_unique<Traced>(std::move(node), text, isSelect, *this);
}

void Explanation::begin(std::string_view text, bool isSelect) {
  const std::size_t depth = current == NO_STEP ? 0 : steps[current].depth + 1;
  steps.push_back({text, isSelect, current, depth, {}, {}, 0, {}});
  current = steps.size() - 1;
}

void Explanation::end(const Relation& result) {
  Step& done = steps[current];
  done.name = result.getName();
  done.columns = result.getColumns();
  done.rows = result.getN();
  for (std::size_t row = 0; row < std::min(rowsShown, result.getN()); ++row) {
    std::vector<std::string> fields;
    for (std::size_t column = 0; column < result.getM(); ++column) {
      fields.push_back(printable(result.field(row, column)));
    }
    done.firstRows.push_back(std::move(fields));
  }
  current = done.parent;
}

std::string Explanation::table(const Step& step, std::size_t indent) const {
  if (step.firstRows.empty()) {
    return "";
  }
  const std::string margin(indent, ' ');
  std::string text = alignedTable(
      step.columns, step.firstRows.size(),
      [&](std::size_t row, std::size_t column) { return step.firstRows[row][column]; }, indent);
  if (step.rows > step.firstRows.size()) {
    text += margin + "(" + counted(step.rows - step.firstRows.size(), "more row") + ")\n";
  }
  return text;
}

std::string Explanation::render(const Warnings& warnings) const {
  // Expressions are padded to one width, so that columns line up.
  std::size_t width = 0;
  for (const Step& step : steps) {
    width = std::max(width, 2 * step.depth + shortened(step.text).size());
  }
  // A warning belongs to the deepest node whose expression holds its place.
  std::vector<std::vector<const Warning*>> warningsOf(steps.size());
  std::vector<const Warning*> unplaced;
  for (const Warning& warning : warnings.all()) {
    std::size_t deepest = NO_STEP;
    for (std::size_t index = 0; warning.where && index < steps.size(); ++index) {
      if (isPartOf(*warning.where, steps[index].text) &&
          (deepest == NO_STEP || steps[index].depth > steps[deepest].depth)) {
        deepest = index;
      }
    }
    (deepest == NO_STEP ? unplaced : warningsOf[deepest]).push_back(&warning);
  }
  std::string text;
  for (std::size_t index = 0; index < steps.size(); ++index) {
    const Step& step = steps[index];
    std::string line = std::string(2 * step.depth, ' ') + shortened(step.text);
    line.resize(width, ' ');
    line += "  " + printable(step.name) + definitionsOf(step.columns) + "  " +
            counted(step.rows, "row");
    // A select's operand is the first node evaluated under it.
    if (step.isSelect && index + 1 < steps.size() && steps[index + 1].parent == index) {
      line += "  [kept " + std::to_string(step.rows) + " of " +
              std::to_string(steps[index + 1].rows) + "]";
    }
    text += line + "\n";
    for (const Warning* warning : warningsOf[index]) {
      text += std::string(2 * step.depth + 2, ' ') + "warning: " + warning->message + "\n";
    }
    if (index > 0) {
      text += table(step, 2 * step.depth + 4);
    }
  }
  for (const Warning* warning : unplaced) {
    text += "warning: " + warning->message + "\n";
  }
  if (!steps.empty()) {
    text += "\nresult: " + counted(steps.front().rows, "row") + "\n" + table(steps.front(), 2);
  }
  return text;
}

}  // namespace raeval
