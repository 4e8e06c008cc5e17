#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/files/Source.h"
#include "store/table/Column.h"
#include "store/table/Relation.h"

namespace raeval {

// The forms a result is written in: `Db` the result file (the database
// copied, then the result as a block), the others the result relation
// alone, for a person (Table), a program or a spreadsheet (Csv, Tsv, Json)
// or a document (Markdown, Latex).
enum class Format { Db, Table, Csv, Tsv, Json, Markdown, Latex };

// The format of that name ("db", "table", "csv", ...); none for another.
std::optional<Format> formatNamed(std::string_view name);
// The names of the formats, separated by ", ", for messages.
std::string formatNames();
// The name of `format`: "db", "csv", ...
std::string_view formatName(Format format);
// The format a file's name says it holds: .csv, .tsv, .json, .md and .tex
// name one; none for another name.
std::optional<Format> formatOfFile(std::string_view path);

// Writes `relation` alone in `format`: Db writes it as a block.
void writeRelation(const Relation& relation, Format format, const Sink& sink);
// The same, as one text: for what is shown rather than written to a file.
std::string relationText(const Relation& relation, Format format);

// A CSV field as RFC 4180 writes it: quoted, its quotes doubled, where it
// holds a quote, a comma or a line end.
std::string csvField(std::string_view text);

// A JSON string: quotes, backslashes and control characters escaped; a byte
// that is no part of well-formed UTF-8 becomes U+FFFD, as JSON text must be
// UTF-8.
std::string jsonString(std::string_view text);

// `text` with each byte that is no part of well-formed UTF-8 written as
// "\xNN" (two upper-case hex digits), the rest as it is: how a report that
// is not JSON (a table, CSV, TAP) shows a name or a message that holds
// Latin-1, say, so that the report is UTF-8 and the byte can still be told.
std::string utf8Escaped(std::string_view text);

// Columns aligned under their names, "|" between them, a line of "-" under
// the names: how a person reads a table on a terminal. `field(row, column)`
// gives the text of a field as it is shown; every line begins with
// `indent` blanks.
std::string alignedTable(const Columns& columns, std::size_t rows,
                         const std::function<std::string(std::size_t, std::size_t)>& field,
                         std::size_t indent);

}  // namespace raeval
