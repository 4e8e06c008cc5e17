#include "driver/Identity.h"

#include "store/Error.h"
#include "store/Text.h"

namespace raeval {

Identity::Identity(std::string_view name, ParseContext& context) : block(nullptr) {
  if (name.empty()) {
    throw Error("a relation name is missing", name);
  }
  block = context.getDatabase().find(name);
  if (block == nullptr) {
    throw Error("relation " + quote(name) + " is not in the database file", name);
  }
}

}  // namespace raeval
