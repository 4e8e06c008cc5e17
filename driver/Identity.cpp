#include "driver/Identity.h"

#include "driver/Create.h"
#include "store/Diagnostics.h"
#include "store/Error.h"
#include "store/Text.h"

namespace raeval {

Identity::Identity(std::string_view name, ParseContext& context)
    : name(name), database(context.getDatabase()) {
  if (name.empty()) {
    throw Error("a relation name is missing", name);
  }
  context.getDatabase().want(name, name);
}

Error missingRelation(std::string_view place, Database& database) {
  // A name that begins with an operator ("select R") is most likely an
  // operator without its "(".
  if (std::optional<Error> missing = missingParenthesis(place)) {
    return *std::move(missing);
  }
  return Error("relation " + quote(place) + " is not in the database file" +
                   didYouMean(place, database.relationNames()),
               place);
}

}  // namespace raeval
