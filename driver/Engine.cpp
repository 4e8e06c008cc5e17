#include "driver/Engine.h"

#include <new>
#include <utility>

#include "store/files/Database.h"
#include "store/files/Files.h"
#include "store/messages/Error.h"

namespace raeval {

namespace {

// The relations an engine holds, as a query's catalog: the names a query
// asks for and the engine lacks are noted for the error that stops it.
class HeldRelations : public Catalog {
 public:
  explicit HeldRelations(const std::map<std::string, Relation, std::less<>>& held) : held(held) {}

  void want(std::string_view name, std::string_view place) override {
    if (!missing && !held.contains(name)) {
      missing = place;
    }
  }
  std::optional<std::string_view> firstMissing() const override { return missing; }
  std::optional<Relation> relation(std::string_view name) const override {
    const auto found = held.find(name);
    if (found == held.end()) {
      return std::nullopt;
    }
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
};

}  // namespace

void Engine::loadFrom(Source& source, Warnings& warnings, Limits limits) {
  Database database(source, warnings, Database::FirstLine::QueryOrHeader, limits);
  const std::vector<std::string> names = database.blockNames();
  for (const std::string& name : names) {
    database.want(name, name);
  }
  database.readWanted();
  for (const std::string& name : names) {
    if (std::optional<Relation> relation = database.relation(name)) {
      hold(name, *std::move(relation));
    }
  }
}

void Engine::loadText(std::string text, Warnings& warnings, Limits limits) {
  // The blocks read keep the text for as long as any relation reads them.
  auto kept = std::make_shared<const std::string>(std::move(text));
  TextSource source(*kept, kept);
  loadFrom(source, warnings, limits);
}

void Engine::loadFile(const std::string& path, Warnings& warnings, Limits limits) {
  // Read whole rather than mapped: what the engine holds must not change
  // when the file is edited after loading.
  FileSource file(path);
  std::string text;
  constexpr std::size_t PIECE = 64 * 1024;
  for (std::size_t got = PIECE; got == PIECE;) {
    const std::size_t size = text.size();
    text.resize(size + PIECE);
    got = file.read(size, text.data() + size, PIECE);
    text.resize(size + got);
  }
  loadText(std::move(text), warnings, limits);
}

void Engine::hold(std::string name, Relation relation) {
  relation.setName(name);
  held.insert_or_assign(std::move(name), std::move(relation));
}

Evaluation Engine::evaluate(std::string_view query, const Options& options) const {
  Evaluation evaluation;
  Warnings warnings;
  Explanation explanation(options.rowsShown);
  HeldRelations catalog(held);
  try {
    evaluation.result = evaluateQuery(catalog, query, options.limits, evaluation.output, warnings,
                                      options.explain ? &explanation : nullptr, [] {});
    if (options.explain) {
      evaluation.output += explanation.render(warnings);
    }
  } catch (const Error& error) {
    evaluation.diagnostics = describe(error, query);
    evaluation.status = 1;
  } catch (const std::bad_alloc&) {
    evaluation.diagnostics = describe(Error("out of memory"));
    evaluation.status = 1;
  }
  if (options.warnings) {
    evaluation.diagnostics += describeAll(warnings, query);
  }
  return evaluation;
}

}  // namespace raeval
