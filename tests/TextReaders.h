#pragma once

// Readers of the text formats raeval writes, each by the format's own rules,
// so that a test sees what a spreadsheet or a JSON parser would.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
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

// Whether `text` is well-formed UTF-8 (RFC 3629): no stray continuation
// byte, no overlong form, no surrogate, nothing past U+10FFFF.
inline bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || at + length > text.size()) {
      return false;
    }
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      point = point << 6 | (next & 0x3F);
    }
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < SMALLEST[length] || (point >= 0xD800 && point < 0xE000) || point > 0x10FFFF) {
      return false;
    }
    at += length;
  }
  return true;
}

// The UTF-8 bytes of a code point.
inline std::string utf8Of(char32_t point) {
  if (point < 0x80) {
    return std::string(1, static_cast<char>(point));
  }
  constexpr unsigned char LEAD[] = {0, 0, 0xC0, 0xE0, 0xF0};
  const std::size_t length = point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
  std::string bytes(length, '\0');
  for (std::size_t i = length - 1; i > 0; --i, point >>= 6) {
    bytes[i] = static_cast<char>(0x80 | (point & 0x3F));
  }
  bytes[0] = static_cast<char>(LEAD[length] | point);
  return bytes;
}

// A JSON value (RFC 8259).
struct Json {
  using Object = std::vector<std::pair<std::string, Json>>;
  std::variant<std::string, double, std::vector<Json>, Object, bool, std::nullptr_t> value;
};

// Reads a JSON text by RFC 8259, strictly: whatever breaks its grammar (a
// missing comma, a control character in a string, an escape it has not, a
// lone surrogate, a number such as 01 or .5) fails the test, and reading
// stops there.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text(text) {}
  Json read() {
    Json json = value();
    blanks();
    if (!failed && at != text.size()) {
      fail("text after the JSON value");
    }
    return json;
  }

 private:
  void fail(const std::string& why) {
    if (!failed) {
      ADD_FAILURE() << "not JSON: " << why << " at " << at << " of " << text;
    }
    failed = true;
    at = text.size();  // nothing more is read
  }
  void blanks() {
    while (at < text.size() && std::string_view(" \t\n\r").find(text[at]) != std::string::npos) {
      ++at;
    }
  }
  char next() {
    blanks();
    return at < text.size() ? text[at] : '\0';
  }
  bool consume(char c) {
    if (next() != c) {
      return false;
    }
    ++at;
    return true;
  }
  void expect(char c) {
    if (!consume(c)) {
      fail(std::string("no ") + c);
    }
  }
  Json value() {
    const char c = next();
    if (c == '{') {
      return object();
    }
    if (c == '[') {
      return array();
    }
    if (c == '"') {
      return {string()};
    }
    for (const auto& [word, literal] : {std::pair<std::string_view, Json>{"true", {true}},
                                        {"false", {false}},
                                        {"null", {nullptr}}}) {
      if (std::string_view(text).substr(at, word.size()) == word) {
        at += word.size();
        return literal;
      }
    }
    return {number()};
  }
  Json object() {
    Json::Object members;
    expect('{');
    if (consume('}')) {
      return {members};
    }
    do {
      if (next() != '"') {
        fail("a member's name that is no string");
        return {members};
      }
      std::string key = string();
      expect(':');
      members.emplace_back(std::move(key), value());
    } while (consume(','));
    expect('}');
    return {members};
  }
  Json array() {
    std::vector<Json> items;
    expect('[');
    if (consume(']')) {
      return {items};
    }
    do {
      items.push_back(value());
    } while (consume(','));
    expect(']');
    return {items};
  }
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  double number() {
    const std::size_t start = at;
    const auto digits = [&] {
      const std::size_t first = at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        ++at;
      }
      return at - first;
    };
    const auto sign = [&](std::string_view signs) {
      if (at < text.size() && signs.find(text[at]) != std::string::npos) {
        ++at;
      }
    };
    sign("-");
    const bool leadingZero = at < text.size() && text[at] == '0';
    const std::size_t whole = digits();
    bool good = whole > 0 && !(leadingZero && whole > 1);
    if (good && at < text.size() && text[at] == '.') {
      ++at;
      good = digits() > 0;
    }
    if (good && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
      ++at;
      sign("+-");
      good = digits() > 0;
    }
    if (!good) {
      fail("no JSON value");
      return 0;
    }
    return std::strtod(text.substr(start, at - start).c_str(), nullptr);
  }
  unsigned hex4() {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i, ++at) {
      const char c = at < text.size() ? text[at] : '\0';
      if (!std::isxdigit(static_cast<unsigned char>(c))) {
        fail("a \\u escape without four hex digits");
        return 0;
      }
      code = code * 16 + static_cast<unsigned>(std::stoi(std::string(1, c), nullptr, 16));
    }
    return code;
  }
  // The character of a \u escape, a surrogate pair taken whole, in UTF-8.
  std::string unicodeEscape() {
    char32_t point = hex4();
    if (point >= 0xDC00 && point < 0xE000) {
      fail("a lone low surrogate");
    } else if (point >= 0xD800 && point < 0xDC00) {
      const bool paired = text.compare(at, 2, "\\u") == 0;
      at += paired ? 2 : 0;
      const char32_t low = paired ? hex4() : 0;
      if (low < 0xDC00 || low >= 0xE000) {
        fail("a high surrogate without its low one");
      }
      point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
    }
    return utf8Of(point);
  }
  std::string string() {
    expect('"');
    std::string read;
    while (at < text.size() && text[at] != '"') {
      const char c = text[at++];
      if (static_cast<unsigned char>(c) < 0x20) {
        fail("a control character in a string");
      } else if (c != '\\') {
        read += c;
      } else if (at < text.size() && text[at] == 'u') {
        ++at;
        read += unicodeEscape();
      } else {
        constexpr std::string_view FROM = "\"\\/bfnrt", TO = "\"\\/\b\f\n\r\t";
        const std::size_t which = at < text.size() ? FROM.find(text[at]) : std::string::npos;
        if (which == std::string::npos) {
          fail("an escape JSON has not");
          break;
        }
        read += TO[which];
        ++at;
      }
    }
    if (at >= text.size()) {
      fail("a string not closed");
    } else {
      ++at;
    }
    return read;
  }

  const std::string& text;
  std::size_t at = 0;
  bool failed = false;
};

// A test point of a TAP 14 stream: a line beginning "ok" or "not ok", and
// the YAML block indented under it.
struct TapPoint {
  bool ok = false;
  std::size_t number = 0;
  std::string description;        // unescaped, the leading " - " aside
  std::string directive;          // what follows the first unescaped " # ", if any
  std::vector<std::string> yaml;  // the block's lines, the two blanks aside
};

// A TAP 14 stream read by its rules
// (https://testanything.org): the
// version line, the plan, then the test points; "\\" and "\#" in a
// description are a backslash and a hash, and a "#" with blanks around it
// that is not escaped begins the directive. Other lines fail the test.
struct Tap {
  std::size_t planned = 0;
  std::vector<TapPoint> points;
};

inline Tap readTap(const std::string& text) {
  Tap tap;
  const std::vector<std::string> lines = linesOf(text);
  EXPECT_TRUE(lines.size() >= 2 && lines[0] == "TAP version 14") << text;
  EXPECT_TRUE(lines.size() >= 2 && lines[1].starts_with("1..")) << text;
  if (lines.size() < 2) {
    return tap;
  }
  tap.planned = std::stoul(lines[1].substr(3));
  for (std::size_t at = 2; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    const bool ok = line.starts_with("ok ");
    if (!ok && !line.starts_with("not ok ")) {
      ADD_FAILURE() << "not a TAP line: " << line;
      continue;
    }
    TapPoint point;
    point.ok = ok;
    std::size_t from = ok ? 3 : 7;
    const std::size_t digits = line.find_first_not_of("0123456789", from);
    point.number = std::stoul(line.substr(from, digits - from));
    from = line.compare(digits, 3, " - ") == 0 ? digits + 3 : digits + 1;
    for (std::size_t c = from; c < line.size(); ++c) {
      if (line[c] == '\\' && c + 1 < line.size() && (line[c + 1] == '\\' || line[c + 1] == '#')) {
        point.description += line[++c];
      } else if (line.compare(c, 3, " # ") == 0) {
        point.directive = line.substr(c + 3);
        break;
      } else {
        point.description += line[c];
      }
    }
    if (at + 1 < lines.size() && lines[at + 1] == "  ---") {
      for (at += 2; at < lines.size() && lines[at] != "  ..."; ++at) {
        EXPECT_TRUE(lines[at].starts_with("  ")) << lines[at];
        point.yaml.push_back(lines[at].substr(2));
      }
      EXPECT_LT(at, lines.size()) << "a YAML block not closed";
    }
    tap.points.push_back(std::move(point));
  }
  return tap;
}

// The cells of a row of a GitHub table: "|" ends a cell unless escaped.

// The members of a JSON object, by name.
inline const Json& member(const Json& object, const std::string& name) {
  static const Json none{std::string()};
  for (const auto& [key, value] : std::get<Json::Object>(object.value)) {
    if (key == name) {
      return value;
    }
  }
  ADD_FAILURE() << "no member " << name;
  return none;
}

}  // namespace raeval::testing
