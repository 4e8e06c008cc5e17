#pragma once

// Readers of the text formats raeval writes, each by the format's own rules,
// so that a test sees what a spreadsheet or a JSON parser would.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace raeval::testing {

using Table = std::vector<std::vector<std::string>>;

// The lines of a text whose every line ends with a line feed.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line feed";
  return lines;
}

// RFC 4180, with LF line ends.
inline Table readCsv(const std::string& text) {
  Table rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (quoted) {
      if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
        field += '"';
        ++at;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\n') {
      rows.back().push_back(std::move(field));
      field.clear();
      if (c == '\n' && at + 1 < text.size()) {
        rows.emplace_back();
      }
    } else {
      field += c;
    }
  }
  return rows;
}

// A JSON value, as far as the writer uses JSON: objects, arrays, strings
// and numbers.
struct Json {
  std::variant<std::string, double, std::vector<Json>, std::vector<std::pair<std::string, Json>>>
      value;
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text(text) {}
  Json read() {
    Json json = value();
    blanks();
    EXPECT_EQ(at, text.size()) << "text after the JSON value";
    return json;
  }

 private:
  void blanks() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
      ++at;
    }
  }
  char next() {
    blanks();
    return at < text.size() ? text[at] : '\0';
  }
  void expect(char c) {
    ASSERT_EQ(next(), c) << "at " << at;
    ++at;
  }
  Json value() {
    const char c = next();
    if (c == '{') {
      std::vector<std::pair<std::string, Json>> members;
      ++at;
      while (next() != '}') {
        std::string key = string();
        expect(':');
        members.emplace_back(std::move(key), value());
        if (next() == ',') {
          ++at;
        }
      }
      ++at;
      return {members};
    }
    if (c == '[') {
      std::vector<Json> items;
      ++at;
      while (next() != ']') {
        items.push_back(value());
        if (next() == ',') {
          ++at;
        }
      }
      ++at;
      return {items};
    }
    if (c == '"') {
      return {string()};
    }
    const std::size_t start = at;
    while (at < text.size() && (text[at] == '-' || text[at] == '.' ||
                                std::isdigit(static_cast<unsigned char>(text[at])))) {
      ++at;
    }
    EXPECT_GT(at, start) << "no JSON value at " << start;
    return {std::stod(text.substr(start, at - start))};
  }
  std::string string() {
    expect('"');
    std::string read;
    while (at < text.size() && text[at] != '"') {
      if (text[at] == '\\') {
        const char escaped = text[++at];
        if (escaped == 'u') {
          read += static_cast<char>(std::stoi(text.substr(at + 1, 4), nullptr, 16));
          at += 4;
        } else {
          read += escaped;
        }
      } else {
        read += text[at];
      }
      ++at;
    }
    ++at;
    return read;
  }

  const std::string& text;
  std::size_t at = 0;
};

// The cells of a row of a GitHub table: "|" ends a cell unless escaped.

// The members of a JSON object, by name.
inline const Json& member(const Json& object, const std::string& name) {
  static const Json none{std::string()};
  for (const auto& [key, value] :
       std::get<std::vector<std::pair<std::string, Json>>>(object.value)) {
    if (key == name) {
      return value;
    }
  }
  ADD_FAILURE() << "no member " << name;
  return none;
}

}  // namespace raeval::testing
