/*
 * Renders a relation as text in the requested format and hands it to a sink. writeRelation chooses
 * the writer: Db leaves the work to the relation itself, Table is laid out whole by alignedTable,
 * and the others walk the rows and escape each field by the rules of their format. Their text
 * gathers in a Pieces buffer, which has to be flushed at the end. One table of names and
 * extensions serves the lookups in both directions.
 */
#include "store/files/Writers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "store/files/Pieces.h"
#include "store/messages/Diagnostics.h"
#include "store/table/Text.h"

namespace raeval {

namespace {

struct Named {
  std::string_view name;
  Format format;
  std::string_view extension;  // of a file written in it, where one says so
};
// The position of an entry matters only to formatNames, which lists them in this order; the
// lookups compare names, extensions or values. Db and Table have no extension, so no file name
// selects them.
constexpr std::array<Named, 7> FORMATS{{{"db", Format::Db, ""},
                                        {"table", Format::Table, ""},
                                        {"csv", Format::Csv, ".csv"},
                                        {"tsv", Format::Tsv, ".tsv"},
                                        {"json", Format::Json, ".json"},
                                        {"markdown", Format::Markdown, ".md"},
                                        {"latex", Format::Latex, ".tex"}}};

// Each row's fields, read once through a row reader, as `write` takes
// them: (row, column, text).
template <class Write>
void forEachField(const Relation& relation, Write write) {
  // Fields arrive row by row and, within a row, from column 0 up. The writers rely on that order:
  // column 0 opens a row and column getM() - 1 ends it.
  for (std::size_t row = 0; row < relation.getN(); ++row) {
    Relation::Reader fields(relation, row);
    for (std::size_t column = 0; column < relation.getM(); ++column) {
      write(row, column, fields[column]);
    }
  }
}

// A tab or a line end would end the field or the row: written as escapes,
// and a backslash doubled so that an escape is never ambiguous.
std::string tsvField(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\\':
        escaped += "\\\\";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Apart from INT_TYPE, the type value is itself the width: a type of 12 gives "char(12)".
std::string typeName(const Column& column) {
  return column.getType() == INT_TYPE ? "int" : "char(" + std::to_string(column.getType()) + ")";
}

// GitHub's tables end a cell at "|"; a backslash before it keeps it text.
std::string markdownCell(std::string_view text) {
  std::string cell;
  for (const char c : text) {
    if (c == '|' || c == '\\') {
      cell += '\\';
    }
    cell += c;
  }
  return cell;
}

// One pass over the input, so the braces and backslashes put in by an escape are not escaped
// again. The "{}" after a command ends its name: without it, "~a" would become "\textasciitildea",
// a different command.
std::string latexCell(std::string_view text) {
  std::string cell;
  for (const char c : text) {
    switch (c) {
      case '&':
      case '%':
      case '$':
      case '#':
      case '_':
      case '{':
      case '}':
        cell += '\\';
        cell += c;
        break;
      case '~':
        cell += "\\textasciitilde{}";
        break;
      case '^':
        cell += "\\textasciicircum{}";
        break;
      case '\\':
        cell += "\\textbackslash{}";
        break;
      default:
        cell += c;
    }
  }
  return cell;
}

// The cells of a delimited text, a row a line: the column names, then
// `underHeader`, then each row; cells joined by `separator` between
// `before` and `after`, each escaped by `cell`.
struct Delimiters {
  // The views must outlive the call, which string literals do; underHeader owns its text because
  // the Markdown rule is built at run time.
  std::string (*cell)(std::string_view);
  std::string_view before;
  std::string_view separator;
  std::string_view after;
  std::string underHeader;
};

void writeDelimited(const Relation& relation, Pieces& out, const Delimiters& with) {
  out.append(with.before);
  for (std::size_t c = 0; c < relation.getM(); ++c) {
    out.append(c > 0 ? with.separator : "");
    out.append(with.cell(relation.getColumns()[c].getName()));
  }
  out.append(with.after);
  out.append(with.underHeader);
  // The header loop above follows the same pattern. With "| ", " | " and " |", the fields 1 and x
  // come out as "| 1 | x |".
  forEachField(relation, [&](std::size_t, std::size_t column, std::string_view text) {
    out.append(column == 0 ? with.before : with.separator);
    out.append(with.cell(text));
    if (column + 1 == relation.getM()) {
      out.append(with.after);
    }
  });
}

void writeJson(const Relation& relation, Pieces& out) {
  const Columns& columns = relation.getColumns();
  out.append("{\"columns\": [");
  for (std::size_t c = 0; c < columns.size(); ++c) {
    out.append(c > 0 ? ", " : "");
    out.append("{\"name\": " + jsonString(columns[c].getName()) + ", \"type\": \"" +
               typeName(columns[c]) + "\"}");
  }
  out.append("],\n \"rows\": [");
  forEachField(relation, [&](std::size_t row, std::size_t column, std::string_view field) {
    // The text before a field also closes the previous row, so the last row is still open when the
    // loop ends. Rows (1, x) and (2, y) give "[1, "x"]", then "],"-style closing before "[2, "y"",
    // and the line after the loop adds the final "]". With no rows nothing was opened, and the
    // list closes at once as "[]".
    out.append(column > 0 ? ", " : row > 0 ? "],\n  [" : "\n  [");
    // A field of an int column that is no plain whole number is written as a string, since bare it
    // could break the JSON. A reader therefore can't take "type": "int" as a promise that each
    // value is a number.
    const bool number = columns[column].getType() == INT_TYPE && isPlainWholeNumber(field);
    out.append(number ? std::string(field) : jsonString(field));
  });
  out.append(relation.getN() > 0 ? "]\n ]}\n" : "]}\n");
}

void writeMarkdown(const Relation& relation, Pieces& out) {
  std::string rule = "|";
  for (std::size_t c = 0; c < relation.getM(); ++c) {
    // The colon right-aligns int columns: an int column followed by a char one gives "|---:|---|".
    rule += relation.getColumns()[c].getType() == INT_TYPE ? "---:|" : "---|";
  }
  writeDelimited(relation, out, {markdownCell, "| ", " | ", " |\n", rule + "\n"});
}

void writeLatex(const Relation& relation, Pieces& out) {
  std::string spec;
  for (const Column& column : relation.getColumns()) {
    spec += column.getType() == INT_TYPE ? 'r' : 'l';
  }
  out.append("\\begin{tabular}{" + spec + "}\n\\hline\n");
  writeDelimited(relation, out, {latexCell, "", " & ", " \\\\\n", "\\hline\n"});
  out.append("\\hline\n\\end{tabular}\n");
}

}  // namespace

std::string csvField(std::string_view text) {
  // A field with none of these characters, an empty one included, goes out unchanged. Otherwise,
  // a"b becomes "a""b".
  if (text.find_first_of("\",\r\n") == std::string_view::npos) {
    return std::string(text);
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return quoted + "\"";
}

std::string jsonString(std::string_view text) {
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const std::size_t length = utf8SizeAt(text, at);
    if (length == 0) {
      // Only one byte is skipped, so reading resumes at the very next byte and a good character
      // after a bad byte is kept.
      json += "\\ufffd";
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr std::string_view HEX = "0123456789abcdef";
      json += "\\u00";
      json += HEX[static_cast<unsigned char>(c) >> 4];
      json += HEX[static_cast<unsigned char>(c) & 0xF];
    } else {
      json.append(text.substr(at, length));
    }
    at += length;
  }
  return json + "\"";
}

std::string utf8Escaped(std::string_view text) {
  constexpr std::string_view HEX = "0123456789ABCDEF";
  std::string escaped;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SizeAt(text, at);
    if (length == 0) {
      const auto byte = static_cast<unsigned char>(text[at++]);
      // Byte 0xE9 gives "\xE9": the shift picks E, the mask 9.
      escaped.append("\\x").append(1, HEX[byte >> 4]).append(1, HEX[byte & 0xF]);
      continue;
    }
    escaped.append(text.substr(at, length));
    at += length;
  }
  return escaped;
}

std::optional<Format> formatNamed(std::string_view name) {
  for (const Named& named : FORMATS) {
    if (named.name == name) {
      return named.format;
    }
  }
  return std::nullopt;
}

std::optional<Format> formatOfFile(std::string_view path) {
  for (const Named& named : FORMATS) {
    // Each path ends with the empty string, so without the first test any path would match the
    // "db" entry. The comparison is case-sensitive.
    if (!named.extension.empty() && path.ends_with(named.extension)) {
      return named.format;
    }
  }
  return std::nullopt;
}

std::string_view formatName(Format format) {
  for (const Named& named : FORMATS) {
    if (named.format == format) {
      return named.name;
    }
  }
  // Reached only for a value that has no entry in FORMATS.
  return "db";
}

std::string formatNames() {
  std::string names;
  for (const Named& named : FORMATS) {
    names.append(names.empty() ? "" : ", ").append(named.name);
  }
  return names;
}

// Calls `field` twice for each cell, first to measure and then to print, so it must return the
// same text both times. All widths must be known before the first line can be built.
std::string alignedTable(const Columns& columns, std::size_t rows,
                         const std::function<std::string(std::size_t, std::size_t)>& field,
                         std::size_t indent) {
  std::vector<std::size_t> widths;
  for (const Column& column : columns) {
    widths.push_back(printable(column.getName()).size());
  }
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      widths[c] = std::max(widths[c], field(row, c).size());
    }
  }
  const std::string margin(indent, ' ');
  const auto line = [&](const std::function<std::string(std::size_t)>& cell, char fill,
                        std::string_view separator) {
    std::string text = margin;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      std::string content = cell(c);
      // Pads up to the column's width. For the rule the cell is empty and becomes all dashes; as
      // "-+-" is as long as " | ", each "+" stands under a "|". Widths 3 and 5 give "----+------".
      content.resize(widths[c], fill);
      text.append(c > 0 ? separator : "").append(content);
    }
    // Drops the padding of the last cell; a line with nothing but blanks keeps only its line feed.
    while (text.ends_with(' ')) {
      text.pop_back();
    }
    return text + "\n";
  };
  std::string text =
      line([&](std::size_t c) { return printable(columns[c].getName()); }, ' ', " | ");
  text += line([](std::size_t) { return std::string(); }, '-', "-+-");
  for (std::size_t row = 0; row < rows; ++row) {
    text += line([&](std::size_t c) { return field(row, c); }, ' ', " | ");
  }
  return text;
}

std::string relationText(const Relation& relation, Format format) {
  std::string text;
  // The piece must be copied here, because the buffer behind it is reused once the sink returns.
  writeRelation(relation, format, [&](std::string_view piece) { text.append(piece); });
  return text;
}

void writeRelation(const Relation& relation, Format format, const Sink& sink) {
  Pieces out(sink);
  switch (format) {
    case Format::Db:
      // Writes straight to the sink, past `out`, which stays empty; the flush below then passes
      // the sink an empty piece.
      relation.write(sink);
      break;
    case Format::Table:
      out.append(alignedTable(
          relation.getColumns(), relation.getN(),
          [&](std::size_t row, std::size_t column) {
            return printable(relation.field(row, column));
          },
          0));
      out.append("(" + counted(relation.getN(), "row") + ")\n");
      break;
    case Format::Csv:
      writeDelimited(relation, out, {csvField, "", ",", "\n", ""});
      break;
    case Format::Tsv:
      writeDelimited(relation, out, {tsvField, "", "\t", "\n", ""});
      break;
    case Format::Json:
      writeJson(relation, out);
      break;
    case Format::Markdown:
      writeMarkdown(relation, out);
      break;
    case Format::Latex:
      writeLatex(relation, out);
      break;
  }
  // Pieces does not flush when destroyed, so without this the text still in its buffer would be
  // lost, and for a small result that is all of it.
  out.flush();
}

}  // namespace raeval
