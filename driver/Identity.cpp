#include "driver/Identity.h"

#include "store/Error.h"
#include "store/Text.h"

namespace raeval {

Identity::Identity(std::string_view name, ParseContext& context) {
  if (name.empty()) {
    throw Error("a relation name is missing", name);
  }
  std::optional<Relation> loaded = context.getDatabase().load(name);
  if (!loaded) {
    throw Error("relation " + quote(name) + " is not in the database file", name);
  }
  relation = std::make_unique<const Relation>(std::move(*loaded));
}

}  // namespace raeval
