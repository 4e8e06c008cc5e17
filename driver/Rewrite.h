#pragma once

#include <memory>

#include "driver/Expression.h"

namespace raeval {

// The stage between parsing and evaluation: each rewrite in turn replaces
// subtrees by equivalent ones, which give the same rows in the same order,
// the same warnings and the same errors, only sooner or in less memory.
// --explain shows the tree that runs. The rewrites, in order:
//   - a select whose operand is a product becomes a HashJoin.
void rewrite(std::unique_ptr<Expression>& root);

}  // namespace raeval
