/*
 * Parses JSON text by recursive descent into a tree of Json values and looks up object members in
 * it. The reader keeps one position in the text; Value picks a parser by the next character, and
 * Array and Object call Value again for their contents. Failure is passed up as nullopt, so one
 * malformed part refuses the whole text. An object keeps names and values in two parallel vectors,
 * which Get searches.
 */
#include "serve/support/json.h"

#include <cstdlib>

namespace korvo::test {

namespace {

// Holds just a view, so the text must outlive the reader, while the resulting tree owns copies.
// One reader serves one parse, as at_ and depth_ are not reset.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<Json> Document() {
    std::optional<Json> value = Value();
    Space();
    // Anything but space after the value is refused, such as the second 1 in "1 1".
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void Space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool Take(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<Json> Value() {
    // Bounds the recursion: the 65th nested level is refused. Failed returns leave depth_ raised,
    // but the parse ends with them.
    if (++depth_ > 64) return std::nullopt;
    Space();
    std::optional<Json> value;
    if (at_ >= text_.size()) return std::nullopt;
    char c = text_[at_];
    Json json;
    if (c == '{') {
      value = Object();
    } else if (c == '[') {
      value = Array();
    } else if (c == '"') {
      if (auto s = String()) {
        json.kind = Json::Kind::String;
        json.text = *s;
        value = json;
      }
    } else if (Word("true") || Word("false")) {
      json.kind = Json::Kind::Bool;
      // Both words end in e; the letter before it is u in true and s in false.
      json.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      value = json;
    } else if (Word("null")) {
      value = json;
    } else {
      value = Number();
    }
    --depth_;
    return value;
  }

  std::optional<Json> Number() {
    size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    size_t digits = at_;
    while (at_ < text_.size() &&
           std::string_view("0123456789.eE+-").find(text_[at_]) != std::string_view::npos) {
      ++at_;
    }
    if (at_ == digits) return std::nullopt;
    // strtod needs a terminated string, which a view is not. The scan also takes a mix like 1-2;
    // strtod stops at its minus, and the end check below refuses it.
    std::string number(text_.substr(start, at_ - start));
    char* end = nullptr;
    Json json;
    json.kind = Json::Kind::Number;
    json.number = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size()) return std::nullopt;
    return json;
  }

  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return out;
      // Control characters may stand in a JSON string only in escaped form.
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return std::nullopt;
          unsigned code = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
          at_ += 4;
          // The tests only meet the BMP.
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            // For U+00E9, 0xe9 >> 6 is 3 and gives 0xc3; 0xe9 & 0x3f is 0x29 and gives 0xa9.
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
          } else {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
          }
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<Json> Array() {
    Take('[');
    Json json;
    json.kind = Json::Kind::Array;
    // An empty array has to be settled here, since the loop demands a value first; for the same
    // reason [1,] fails.
    if (Take(']')) return json;
    do {
      auto item = Value();
      if (!item) return std::nullopt;
      json.items.push_back(std::move(*item));
    } while (Take(','));
    if (!Take(']')) return std::nullopt;
    return json;
  }

  std::optional<Json> Object() {
    Take('{');
    Json json;
    json.kind = Json::Kind::Object;
    if (Take('}')) return json;
    do {
      Space();
      auto name = String();
      if (!name || !Take(':')) return std::nullopt;
      auto value = Value();
      if (!value) return std::nullopt;
      // Added together once both have parsed, so names[i] belongs to items[i].
      json.names.push_back(std::move(*name));
      json.items.push_back(std::move(*value));
    } while (Take(','));
    if (!Take('}')) return std::nullopt;
    return json;
  }

  std::string_view text_;
  size_t at_ = 0;
  int depth_ = 0;
};

}  // namespace

std::optional<Json> Json::Parse(std::string_view text) {
  return Reader(text).Document();
}

// The pointer leads into items, so it holds as long as this value lives unchanged. Of repeated
// names the first is found.
const Json* Json::Get(const std::string& name) const {
  if (kind != Kind::Object) return nullptr;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return &items[i];
  }
  return nullptr;
}

std::string Json::Text(const std::string& name) const {
  const Json* value = Get(name);
  return value && value->kind == Kind::String ? value->text : std::string();
}

}  // namespace korvo::test
