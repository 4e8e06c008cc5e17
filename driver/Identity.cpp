/*
 * Handles a relation name in two steps: the constructor registers it with the catalog while the
 * query is parsed, and apply fetches the relation during evaluation. For a name that cannot be
 * found, missingRelation picks the message, trying the specific mistakes first and falling back to
 * a list of similar names.
 */
#include "driver/Identity.h"

#include "driver/Create.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"
#include "store/table/Text.h"

namespace raeval {

Identity::Identity(std::string_view name, ParseContext& context)
    : Expression(name), name(name), catalog(context.getCatalog()) {
  if (name.empty()) {
    throw Error("a relation name is missing", name);
  }
  // The name serves both as the key and as the place in the query line, so an error can point at
  // it.
  context.getCatalog().want(name, name);
}

Relation Identity::apply(Relation&& /*none*/, EvaluationContext& /*context*/) const {
  std::optional<Relation> relation = catalog.relation(name);
  if (!relation) {
    throw Error("relation " + quote(name) + " is not at hand", name);
  }
  // Moving the optional makes the dereference an rvalue, so the relation is moved out rather than
  // copied.
  return *std::move(relation);
}

bool isRenameResult(std::string_view name, std::string_view queryLine) {
  for (std::size_t at = queryLine.find(name); at != std::string_view::npos;
       at = queryLine.find(name, at + 1)) {
    // In rename(E, S(a, b)) the text before S ends in a comma and the text after it starts with
    // "(". Later occurrences are tried too, as the name may first appear elsewhere.
    if (trim(queryLine.substr(0, at)).ends_with(',') &&
        trim(queryLine.substr(at + name.size())).starts_with('(')) {
      return true;
    }
  }
  return false;
}

Error missingRelation(std::string_view place, std::string_view queryLine, Catalog& catalog) {
  // A name that begins with an operator ("select R") is most likely an
  // operator without its "(".
  if (std::optional<Error> missing = missingParenthesis(place)) {
    return *std::move(missing);
  }
  // A shell's variable, or a step named as some languages name them.
  if (place.size() > 1 && place.starts_with('$')) {
    return Error("relation " + quote(place) +
                     " is not in the database file: a relation or a step is named without $, "
                     "write " +
                     std::string(place.substr(1)),
                 place);
  }
  if (isRenameResult(place, queryLine)) {
    return Error("relation " + quote(place) +
                     " is not in the database file: it is the name rename(E, " +
                     std::string(place) +
                     "(...)) gives its result, which names that result alone and is no relation "
                     "to use elsewhere; use the rename itself where the relation is wanted",
                 place);
  }
  return Error("relation " + quote(place) + " is not in the database file" +
                   didYouMean(place, catalog.relationNames()),
               place);
}

}  // namespace raeval
