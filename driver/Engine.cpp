/*
 * Keeps named relations in a map and answers query text from it. Loading reads the blocks of a
 * text into that map. Each query entry point wraps the map in a new catalog and parses against it,
 * and `check` and `evaluate` run their stages through `failureIn`, which turns a thrown Error into
 * a Failure value, while `readTree` lets it reach the caller. `evaluate` gets a relation from the
 * tree only if parsing succeeded, then builds output, diagnostics, view and warnings in that
 * order, since later parts read or extend earlier ones.
 */
#include "driver/Engine.h"

#include <algorithm>
#include <new>
#include <utility>

#include "driver/EvaluationContext.h"
#include "driver/Printer.h"
#include "store/files/Database.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

// The relations an engine holds, as a query's catalog: the names a query
// asks for and the engine lacks are noted for the error that stops it.
class HeldRelations : public Catalog {
 public:
  // The map is held by reference, so the catalog must not outlive the engine call that made it.
  explicit HeldRelations(const std::map<std::string, Relation, std::less<>>& held) : held(held) {}

  void want(std::string_view name, std::string_view place) override {
    // Only the first missing name is kept, as a view of its place: the text behind `place` must
    // outlive the catalog.
    if (!missing && !held.contains(name)) {
      missing = place;
    }
    // The linear search keeps the order of first use, which a set would lose: R, S, R gives R, S.
    if (std::find(named.begin(), named.end(), name) == named.end()) {
      named.emplace_back(name);
    }
  }
  // The names asked for, each once, in the order first asked.
  std::vector<std::string> takeNamed() { return std::move(named); }
  std::optional<std::string_view> firstMissing() const override { return missing; }
  std::optional<Relation> relation(std::string_view name) const override {
    const auto found = held.find(name);
    if (found == held.end()) {
      return std::nullopt;
    }
    // A new Relation object is built from the held one, so the catalog hands out no reference into
    // the map.
    return Relation(found->second);
  }
  std::vector<std::string> relationNames() override {
    std::vector<std::string> names;
    for (const auto& [name, relation] : held) {
      names.push_back(name);
    }
    return names;
  }

 private:
  const std::map<std::string, Relation, std::less<>>& held;
  std::optional<std::string_view> missing;
  std::vector<std::string> named;
};

}  // namespace

std::vector<std::string> Engine::loadFrom(Source& source, Warnings& warnings, Limits limits) {
  Database database(source, warnings, Database::FirstLine::QueryOrHeader, limits);
  const std::vector<std::string> names = database.blockNames();
  // Every block is asked for before the one `readWanted` call, and the relations are collected
  // only after it.
  for (const std::string& name : names) {
    database.want(name, name);
  }
  database.readWanted();
  std::vector<std::string> loaded;
  for (const std::string& name : names) {
    // A block that yields no relation is skipped, and its name is left out of the returned list.
    if (std::optional<Relation> relation = database.relation(name)) {
      hold(name, *std::move(relation));
      loaded.push_back(name);
    }
  }
  return loaded;
}

std::vector<std::string> Engine::loadText(std::string text, Warnings& warnings, Limits limits) {
  // The blocks read keep the text for as long as any relation reads them.
  auto kept = std::make_shared<const std::string>(std::move(text));
  TextSource source(*kept, kept);
  return loadFrom(source, warnings, limits);
}

void Engine::hold(std::string name, Relation relation) {
  // The relation takes the key as its own name, so both agree. This must come before the next
  // line, which moves `name` away.
  relation.setName(name);
  held.insert_or_assign(std::move(name), std::move(relation));
}

namespace {

// Runs `step`, one stage of an evaluation: the Failure it ends in, of
// `kind` unless a limit stopped it.
template <typename Step>
std::optional<Failure> failureIn(const Step& step, Failure::Kind kind, std::string_view query) {
  // Only Error and bad_alloc become a Failure; any other exception passes through. Running out of
  // memory counts as a Limit whatever `kind` says.
  try {
    step();
  } catch (const Error& error) {
    return failureOf(error, query, kind);
  } catch (const std::bad_alloc&) {
    return Failure{Failure::Kind::Limit, "out of memory"};
  }
  return std::nullopt;
}

// Fills `view` from an evaluation of `query` that `explanation` recorded.
void viewOf(RunView& view, const Evaluation& evaluation, const Explanation& explanation,
            const Warnings& warnings, std::string_view query) {
  // Without a failure the result is dereferenced unchecked: `evaluate` guarantees it, as its
  // second stage either sets the result or reports a failure. The result is copied into the view,
  // so the evaluation keeps its own.
  if (evaluation.failure) {
    const Error error = evaluation.failure->in(query);
    view.tree = explanation.nodes(warnings, evaluation.failure->message);
    markPlaces(view, query, warnings, &error);
  } else {
    view.tree = explanation.nodes(warnings, std::nullopt);
    markPlaces(view, query, warnings, nullptr);
    view.result.emplace(*evaluation.result);
  }
}

}  // namespace

QueryCheck Engine::check(std::string_view query, Limits limits) const {
  HeldRelations catalog(held);
  Warnings warnings;
  QueryCheck check;
  check.failure = failureIn(
      [&] {
        // The parser writes straight into `check.output`, so lines written before an Error remain.
        // Keywords and canonical form are set only once parsing returns. The warnings found are
        // local and dropped.
        ParsedQuery parsed = parseQuery(catalog, query, limits, check.output, warnings, [] {});
        check.keywords = std::move(parsed.keywords);
        check.canonical = printQuery(*parsed.root);
      },
      Failure::Kind::Query, query);
  return check;
}

void Engine::readTree(std::string_view query,
                      const std::function<void(const Expression& root)>& use, Limits limits) const {
  HeldRelations catalog(held);
  Warnings warnings;
  std::string output;
  // The parsed query is a temporary that lives until this full expression ends, so `use` must not
  // keep a reference to the root.
  use(*parseQuery(
           catalog, query, limits, output, warnings, [] {}, false)
           .root);
}

Evaluation Engine::evaluate(std::string_view query, const Options& options, RunView* view) const {
  Evaluation evaluation;
  Warnings warnings;
  Explanation explanation(rowsRecorded(options, view));
  // A view needs the recorded steps even when no explanation is printed.
  const bool traced = options.explain || view != nullptr;
  HeldRelations catalog(held);
  std::unique_ptr<Expression> root;
  evaluation.failure = failureIn(
      [&] {
        ParsedQuery parsed =
            parseQuery(catalog, query, options.limits, evaluation.output, warnings, [] {});
        // This runs inside the parsing stage, so an Error from it is a Query failure and `root`
        // stays null: nothing is evaluated.
        refuseOperatorsOutside(options, parsed, query);
        root = std::move(parsed.root);
      },
      Failure::Kind::Query, query);
  if (!evaluation.failure) {
    EvaluationContext context(warnings, options.limits, traced ? &explanation : nullptr,
                              options.interruption);
    // If this throws, the assignment never happens and `result` stays empty.
    evaluation.failure = failureIn([&] { evaluation.result = root->getRelation(context); },
                                   Failure::Kind::Evaluation, query);
  }
  // The explanation is appended after what parsing wrote to the output, and only when there is a
  // result.
  if (evaluation.result && options.explain) {
    evaluation.output += explanation.render(warnings);
  }
  if (evaluation.failure) {
    evaluation.diagnostics = describe(evaluation.failure->in(query), query);
    evaluation.status = 1;
  }
  // The view receives the warnings whether or not `options.warnings` is set; that option governs
  // only the texts below.
  if (view != nullptr) {
    viewOf(*view, evaluation, explanation, warnings, query);
  }
  // This moves the list out of the catalog, so it is done once, after parsing. It runs after a
  // failure too, giving the names asked for up to then.
  evaluation.named = catalog.takeNamed();
  if (options.warnings) {
    for (const Warning& warning : warnings.all()) {
      evaluation.told.push_back({warning.kind, warning.message, describe(warning, query)});
      evaluation.warnings += evaluation.told.back().text;
    }
    // Warnings come last, so they follow the error text when there is one.
    evaluation.diagnostics += evaluation.warnings;
  }
  return evaluation;
}

}  // namespace raeval
