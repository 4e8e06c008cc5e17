#include "operators/Pairing.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/messages/Error.h"
#include "store/table/Interruption.h"

namespace raeval {

std::optional<KeyColumns> joinKeyOf(const Condition& condition, std::size_t firstColumns) {
  const Condition* first = &condition;
  while (const auto* both = dynamic_cast<const AND*>(first)) {
    first = &both->first();
  }
  const auto* leaf = dynamic_cast<const CondIdentity*>(first);
  const Comparison* comparison = leaf == nullptr ? nullptr : leaf->comparison();
  if (comparison == nullptr || comparison->kind() != ComparisonKind::EQ) {
    return std::nullopt;
  }
  const std::optional<std::size_t> left = comparison->leftTerm().columnPosition();
  const std::optional<std::size_t> right = comparison->rightTerm().columnPosition();
  if (!left || !right || (*left < firstColumns) == (*right < firstColumns)) {
    return std::nullopt;
  }
  const auto [ofFirst, ofSecond] = std::minmax(*left, *right);
  return KeyColumns{{ofFirst, ofSecond - firstColumns}};
}

namespace {

// The key of each row of a relation: the text of its one key column where
// the key has one, else its key columns' texts joined by line feeds, which
// no field holds.
class RowKeys {
 public:
  RowKeys(const Relation& relation, const KeyColumns& key, bool ofFirst) {
    for (const auto& [first, second] : key) {
      fields.emplace_back(relation, ofFirst ? first : second);
    }
  }
  std::string_view of(std::size_t row, std::string& room) const {
    if (fields.size() == 1) {
      return fields.front()[row];
    }
    room.clear();
    for (const Relation::ColumnFields& column : fields) {
      room.append(column[row]).push_back('\n');
    }
    return room;
  }

 private:
  std::vector<Relation::ColumnFields> fields;
};

[[noreturn]] void tooManyPairs(std::size_t mostRows, std::string_view place) {
  throw LimitError("join gives more than " + std::to_string(mostRows) +
                       " rows; raise the limit with --row-limit",
                   place);
}

}  // namespace

Relation matchingPairs(const Relation& first, const Relation& second, const KeyColumns& key,
                       std::size_t mostRows, std::string_view place) {
  constexpr std::uint32_t NONE = static_cast<std::uint32_t>(-1);
  const RowKeys firstKeys(first, key, true);
  const RowKeys secondKeys(second, key, false);
  const std::size_t rows = second.getN();
  std::size_t buckets = 16;
  while (buckets < 2 * rows) {
    buckets *= 2;
  }
  const std::hash<std::string_view> hash;
  std::vector<std::uint32_t> chainOf(buckets, NONE);
  std::vector<std::uint32_t> next(rows);
  std::vector<std::size_t> hashes(rows);
  std::string room;
  // Each row goes before those after it, so that a chain lists rows in order.
  for (std::size_t row = rows; row-- > 0;) {
    if (row % ROWS_BETWEEN_LOOKS == 0) {
      stopIfInterrupted();
    }
    hashes[row] = hash(secondKeys.of(row, room));
    std::uint32_t& chain = chainOf[hashes[row] & (buckets - 1)];
    next[row] = chain;
    chain = static_cast<std::uint32_t>(row);
  }
  // Each row of `first` with its partners, in order.
  std::string other;
  const auto probe = [&](const auto& partner) {
    for (std::size_t row = 0; row < first.getN(); ++row) {
      if (row % ROWS_BETWEEN_LOOKS == 0) {
        stopIfInterrupted();
      }
      const std::string_view text = firstKeys.of(row, room);
      const std::size_t hashed = hash(text);
      for (std::uint32_t candidate = chainOf[hashed & (buckets - 1)]; candidate != NONE;
           candidate = next[candidate]) {
        if (hashes[candidate] == hashed && secondKeys.of(candidate, other) == text) {
          partner(static_cast<std::uint32_t>(row), candidate);
        }
      }
    }
  };
  // Counted first, so that the pairs are written where they stay: grown by
  // doubling, they would take up to three times their room at once.
  std::size_t count = 0;
  probe([&](std::uint32_t, std::uint32_t) { ++count; });
  if (count > mostRows) {
    tooManyPairs(mostRows, place);
  }
  Relation::Pairs pairs(first, second, count);
  probe([&](std::uint32_t row, std::uint32_t partner) { pairs.add(row, partner); });
  return std::move(pairs).done();
}

Relation pairsWhere(const Relation& first, const Relation& second, const Condition& condition,
                    std::size_t mostRows, std::string_view place) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;
  for (std::uint32_t row = 0; row < first.getN(); ++row) {
    // This row's pairs, as rows of one relation, tested at once.
    Relation::Pairs ofRow(first, second, second.getN());
    for (std::uint32_t other = 0; other < second.getN(); ++other) {
      ofRow.add(row, other);
    }
    for (const std::uint32_t other : condition.rowsWhere(std::move(ofRow).done())) {
      kept.emplace_back(row, other);
    }
    if (kept.size() > mostRows) {
      tooManyPairs(mostRows, place);
    }
  }
  Relation::Pairs pairs(first, second, kept.size());
  for (const auto& [row, other] : kept) {
    pairs.add(row, other);
  }
  return std::move(pairs).done();
}

JoinedPairs joinedPairs(const Relation& first, const Relation& second, const Columns& columns,
                        const Condition& condition, std::size_t mostRows, std::string_view place,
                        Warnings& warnings) {
  const std::optional<KeyColumns> key = joinKeyOf(condition, first.getM());
  // The pairs of an EQ alone are the rows kept: testing them again tells
  // nothing, as an EQ of two columns reviews nothing. Where the rest of the
  // condition is tested on them, they are held to the most rows raeval
  // takes, and the rows kept to the limit.
  const bool keyAlone = key && dynamic_cast<const CondIdentity*>(&condition) != nullptr;
  JoinedPairs joined{
      key ? matchingPairs(first, second, *key, keyAlone ? mostRows : MOST_ROWS, place)
          : pairsWhere(first, second, condition, mostRows, place),
      key.has_value()};
  joined.rows.setColumns(columns);
  if (key && !keyAlone) {
    joined.rows.keepRows(condition.rowsWhere(joined.rows));
    if (joined.rows.getN() > mostRows) {
      tooManyPairs(mostRows, place);
    }
  }
  if (condition.reviewReadsRows() && first.getN() * second.getN() <= mostRows) {
    Relation everyPair = Relation::product(first, second);
    everyPair.setColumns(columns);
    condition.review(everyPair, warnings);
  } else {
    condition.review(joined.rows, warnings);
  }
  return joined;
}

}  // namespace raeval
