// The page's engine as JavaScript sees it. Texts that may hold any bytes go
// in as Uint8Array (embind copies them into a std::string as they are) and
// come out as fresh Uint8Arrays; JSON comes out as a JavaScript string.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "web/Page.h"

namespace {

using emscripten::val;

val bytes(const std::string& text) {
  return val::global("Uint8Array")
      .new_(emscripten::typed_memory_view(text.size(),
                                          reinterpret_cast<const unsigned char*>(text.data())));
}

val resultFile(const raeval::web::Page& page) {
  return bytes(page.resultFile());
}

val resultText(const raeval::web::Page& page, std::size_t step, const std::string& format) {
  return bytes(page.resultText(step, format));
}

val ranFile(const raeval::web::Page& page) {
  return bytes(page.ranFile());
}

val queryLine(const std::string& database) {
  return bytes(raeval::web::Page::queryLine(database));
}

val counterexampleFile(const raeval::web::Page& page) {
  return bytes(page.counterexampleFile());
}

// The program on `database`, with --explain when `explain`:
// {status, stdout, stderr, result}, the texts as Uint8Arrays.
val runFile(const std::string& database, bool explain) {
  raeval::Options options;
  options.explain = explain;
  const raeval::web::FileRun run = raeval::web::runFile(database, options);
  val outcome = val::object();
  outcome.set("status", run.status);
  outcome.set("stdout", bytes(run.out));
  outcome.set("stderr", bytes(run.err));
  outcome.set("result", bytes(run.result));
  return outcome;
}

}  // namespace

EMSCRIPTEN_BINDINGS(raeval) {
  emscripten::class_<raeval::web::Page>("Page")
      .constructor<>()
      .function("run", &raeval::web::Page::run)
      .function("resultFile", &resultFile)
      .function("ranFile", &ranFile)
      .function("setLimits", &raeval::web::Page::setLimits)
      .function("setOperators", &raeval::web::Page::setOperators)
      .function("resultText", &resultText)
      .function("compare", &raeval::web::Page::compare)
      .function("sql", &raeval::web::Page::sql)
      .function("counterexampleFile", &counterexampleFile)
      .class_function("words", &raeval::web::Page::words)
      .class_function("queryLine", &queryLine);
  emscripten::function("runFile", &runFile);
}
