#include "driver/Identity.h"

#include "store/Diagnostics.h"
#include "store/Error.h"
#include "store/Text.h"

namespace raeval {

Identity::Identity(std::string_view name, ParseContext& context) {
  if (name.empty()) {
    throw Error("a relation name is missing", name);
  }
  Database& database = context.getDatabase();
  block = database.find(name);
  if (block == nullptr) {
    throw Error("relation " + quote(name) + " is not in the database file" +
                    didYouMean(name, database.relationNames()),
                name);
  }
}

}  // namespace raeval
