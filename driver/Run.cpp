#include "driver/Run.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "driver/Create.h"
#include "driver/EvaluationContext.h"
#include "driver/Explain.h"
#include "driver/Identity.h"
#include "driver/QueryLine.h"
#include "driver/Rewrite.h"
#include "store/table/Text.h"

namespace raeval {

Error Failure::in(std::string_view query, std::string_view prefix) const {
  std::string text = std::string(prefix) + message;
  if (!pointed) {
    return Error(text);
  }
  return Error(text, query.substr(offset, length));
}

Failure failureOf(const Error& error, std::string_view query, Failure::Kind kind) {
  Failure failure{dynamic_cast<const LimitError*>(&error) != nullptr ? Failure::Kind::Limit : kind,
                  error.what()};
  if (const std::optional<std::string_view>& where = error.where();
      where && isPartOf(*where, query)) {
    failure.offset = static_cast<std::size_t>(where->data() - query.data());
    failure.length = where->size();
    failure.pointed = true;
  }
  return failure;
}

void refuseOperatorsOutside(const Options& options, const ParsedQuery& parsed,
                            std::string_view query) {
  if (options.operators) {
    if (std::optional<Error> outside =
            outsideOperators(parsed.keywords, *options.operators, query)) {
      throw *std::move(outside);
    }
  }
}

ParsedQuery parseQuery(Catalog& catalog, std::string_view query, Limits limits, std::string& output,
                       Warnings& warnings, const std::function<void()>& gather, bool rewritten) {
  if (trim(query).empty()) {
    throw Error("the query is empty");
  }
  ParseContext context(catalog, query, limits, output, warnings);
  std::unique_ptr<Expression> root = create(query, context);
  if (rewritten) {
    rewrite(root);
  }
  gather();
  if (const std::optional<std::string_view> missing = catalog.firstMissing()) {
    throw missingRelation(*missing, query, catalog);
  }
  return {std::move(root), context.keywordsUsed()};
}

std::size_t rowsRecorded(const Options& options, const RunView* view) {
  return options.explain || view == nullptr ? options.rowsShown : view->rowsPerNode;
}

void markPlaces(RunView& view, std::string_view query, const Warnings& warnings,
                const Error* error) {
  const auto mark = [&](bool isError, const std::string& message,
                        const std::optional<std::string_view>& where) {
    if (where && isPartOf(*where, query)) {
      view.marks.push_back({isError, message,
                            static_cast<std::size_t>(where->data() - query.data()), where->size()});
    }
  };
  if (error != nullptr) {
    mark(true, error->what(), error->where());
  }
  for (const Warning& warning : warnings.all()) {
    mark(false, warning.message, warning.where);
  }
}

namespace {

// The copy of a database whose query was given in place of line 1: its
// line 1 becomes that query, so that the result file's query gives its last
// block; a line 1 that is a relation's header line stays, after the query.
// A byte order mark and the line's end are kept.
class QueryLineReplaced {
 public:
  QueryLineReplaced(std::string_view query, const Sink& sink) : query(query), sink(sink) {}

  // The copy's text, until finished: what follows goes to the sink as it is.
  void operator()(std::string_view text) {
    lineOne.append(text);
    if (lineOne.find('\n') != std::string::npos) {
      finish();
    }
  }

  bool finished() const { return done; }

  // Line 1 as it stands, when the copy ends before a line feed ends it.
  void finish() {
    if (!done) {
      done = true;
      sink(withQueryLine(query, lineOne));
    }
  }

 private:
  std::string_view query;
  const Sink& sink;
  std::string lineOne;  // what has come of line 1, until its line feed
  bool done = false;
};

// The result file's writing. A result that counts only once committed takes
// its copy of the database in the pass that finds the blocks, so that the
// database is read once; others (standard output, a pipe) get nothing
// before the query has been evaluated. A format other than db holds the
// result alone, and no copy.
class ResultWriting {
 public:
  // `query`, when given, takes the place of the copy's line 1.
  ResultWriting(Source& source, Database& database, ResultTarget* target, Format format,
                std::optional<std::string_view> query)
      : source(source),
        database(database),
        target(target),
        format(format),
        copyFirst(format == Format::Db && target != nullptr && target->discardsUncommitted()) {
    if (query && format == Format::Db) {
      replaced.emplace(*query, toTarget);
    }
  }
  // Its sink writes through `this`.
  ResultWriting(const ResultWriting&) = delete;
  ResultWriting& operator=(const ResultWriting&) = delete;

  // Reads the blocks the query names, copying the database when the copy
  // goes first.
  void readBlocks() {
    if (copyFirst) {
      target->open();
      database.readWanted(&write);
    } else {
      database.readWanted();
    }
  }

  void writeResult(const Relation& result) {
    if (target == nullptr) {
      return;
    }
    if (format != Format::Db) {
      target->open();
      writeRelation(result, format, write);
      source.expectUnchanged(std::nullopt);
    } else {
      if (!copyFirst) {
        target->open();
        database.copy(write);
      }
      if (replaced) {
        replaced->finish();
      }
      database.appendResult(result, write);
      source.expectUnchanged(database.copiedBytes());
    }
    target->commit();
  }

 private:
  Source& source;
  Database& database;
  ResultTarget* target;
  Format format;
  bool copyFirst;
  const Sink toTarget = [this](std::string_view text) { target->write(text); };
  std::optional<QueryLineReplaced> replaced;
  const Sink write = [this](std::string_view text) {
    if (replaced && !replaced->finished()) {
      (*replaced)(text);
    } else {
      target->write(text);
    }
  };
};

// Whether an EQ held for no row where the data write its literal in quotes
// that the literal lacks.
bool quotesLeftOut(const Warnings& warnings) {
  return std::any_of(warnings.all().begin(), warnings.all().end(), [](const Warning& warning) {
    return warning.kind == WarningKind::NearMatch && warning.where &&
           warning.where->find_first_of("'\"") == std::string_view::npos &&
           warning.message.find(" only in quotes:") != std::string::npos;
  });
}

}  // namespace

Report runOn(Source& source, ResultTarget* target, const Options& options, const Sink& output,
             RunView* view) {
  Report report;
  Warnings warnings;
  Explanation explanation(rowsRecorded(options, view));
  const bool traced = options.explain || view != nullptr;
  std::string printed;  // standard output not yet given to `output`
  try {
    Database database(
        source, warnings,
        options.query ? Database::FirstLine::QueryOrHeader : Database::FirstLine::Query,
        options.limits);
    const std::string_view queryLine =
        options.query ? std::string_view(*options.query) : database.getQueryLine();
    Failure::Kind stage = Failure::Kind::Query;  // what a failure stops
    try {
      if (trim(queryLine).empty()) {
        throw Error(options.query ? "the query given with --query is empty"
                                  : "the query line (the first line of the database file) is "
                                    "empty");
      }
      ResultWriting writing(source, database, target, options.format, options.query);
      const auto readBlocks = [&] {
        if (!options.query) {
          warnAboutSecondLine(database, warnings);
        }
        writing.readBlocks();
      };
      const ParsedQuery parsed =
          parseQuery(database, queryLine, options.limits, printed, warnings, readBlocks);
      refuseOperatorsOutside(options, parsed, queryLine);
      stage = Failure::Kind::Evaluation;
      EvaluationContext context(warnings, options.limits, traced ? &explanation : nullptr);
      Relation result = parsed.root->getRelation(context);
      output(std::exchange(printed, {}));
      writing.writeResult(result);
      if (options.explain) {
        output(explanation.render(warnings));
      }
      if (view != nullptr) {
        view->tree = explanation.nodes(warnings, std::nullopt);
        markPlaces(*view, queryLine, warnings, nullptr);
        view->result = std::move(result);
      }
    } catch (const Error& error) {
      if (options.explain) {
        printed += explanation.renderFailure(warnings, error.what());
      }
      if (view != nullptr) {
        view->tree = explanation.nodes(warnings, error.what());
        markPlaces(*view, queryLine, warnings, &error);
      }
      report.failure = failureOf(error, queryLine, stage);
      // What line 1 may explain concerns a query read from it.
      report.diagnostics = describe(options.query ? error : causeOf(error, database), queryLine);
      if (database.firstMissing() && database.blockNames().empty()) {
        report.diagnostics +=
            "raeval: note: the database holds no relation, only its line 1: a relation is a "
            "block of a header line, such as R(a int, b char(10)), and a data line for each row\n";
      }
      report.status = 1;
    }
    // Warnings point into the query line, which the database holds.
    if (options.warnings) {
      report.diagnostics += describeAll(warnings, queryLine);
      if (options.query && quotesLeftOut(warnings)) {
        report.diagnostics +=
            "raeval: note: where --query's text had those quotes, the shell took them as its "
            "own: single quotes inside a query in single quotes end the quoting, and the shell "
            "removes them. Put such a query in double quotes: --query \"select(R, EQ(a, "
            "'x'))\"\n";
      }
    }
  } catch (const Error& error) {
    report.failure = failureOf(error, {}, Failure::Kind::Evaluation);
    report.diagnostics = describe(error);
    report.status = 1;
  } catch (const std::bad_alloc&) {
    report.failure = Failure{Failure::Kind::Limit, "out of memory"};
    report.diagnostics = describe(Error("out of memory"));
    report.status = 1;
  }
  output(printed);
  return report;
}

namespace {

// The result text in memory.
class TextTarget : public ResultTarget {
 public:
  TextTarget(std::string& text, std::size_t expected) : text(text), expected(expected) {}
  void open() override { text.reserve(expected); }
  void write(std::string_view piece) override { text.append(piece); }
  void commit() override {}
  // run clears the text of a run that fails.
  bool discardsUncommitted() const override { return true; }

 private:
  std::string& text;
  std::size_t expected;
};

RunResult runInMemory(TextSource& source, std::string_view databaseText, const Options& options,
                      RunView* view) {
  RunResult outcome;
  // The result is the database text and a block; most of it is the copy.
  TextTarget target(outcome.result, databaseText.size() + 64);
  static_cast<Report&>(outcome) = runOn(
      source, &target, options, [&](std::string_view text) { outcome.output.append(text); }, view);
  if (outcome.failed()) {
    outcome.result.clear();
  }
  return outcome;
}

}  // namespace

RunResult run(std::string_view databaseText, const Options& options) {
  TextSource source(databaseText);
  return runInMemory(source, databaseText, options, nullptr);
}

RunResult runWithView(std::string databaseText, const Options& options, RunView& view) {
  auto kept = std::make_shared<const std::string>(std::move(databaseText));
  TextSource source(*kept, kept);
  return runInMemory(source, *kept, options, &view);
}

}  // namespace raeval
