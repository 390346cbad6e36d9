// A strict JSON reader (RFC 8259) for the fuzz targets, written from the grammar, so that what
// the programs write can be read back and compared: strings must be well-formed UTF-8 without
// raw control characters, escapes must be whole (a \u surrogate only in a pair), numbers in
// the grammar's form, and nothing but white space may follow the value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/reference_utf8.h"

namespace korvo::fuzz {

// Parses a complete JSON text by recursive descent into a tree of values that own their strings,
// so the tree may outlive the input. ParseJson starts a reader whose methods share one cursor:
// each consumes what it recognises and returns false at the first breach of the grammar. That
// false passes up through every level to Document, so a half-built tree is not returned. The two
// UTF-8 helpers at the end stand apart from the reader and give callers the text or code points to
// compare against.
struct JsonMember;

// Only the fields that belong to `kind` carry meaning; the others keep their defaults.
struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a string's value (UTF-8), or a number as written
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;  // in their order

  // The first member named `name`, or null.
  const JsonValue* Member(std::string_view name) const;
  // The member's string value, or nullopt when there is no such string member.
  std::optional<std::string> StringMember(std::string_view name) const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// Defined after JsonMember because the loop needs the complete type, while the vector inside
// JsonValue can be declared without it. Names repeated in an object are all stored, and the search
// returns the earliest.
inline const JsonValue* JsonValue::Member(std::string_view name) const {
  for (const JsonMember& member : members) {
    if (member.name == name) return &member.value;
  }
  return nullptr;
}

inline std::optional<std::string> JsonValue::StringMember(std::string_view name) const {
  const JsonValue* value = Member(name);
  if (value == nullptr || value->kind != Kind::String) return std::nullopt;
  return value->text;
}

class JsonReader {
 public:
  // Holds a view, so the text must stay alive until Document has returned.
  explicit JsonReader(std::string_view text) : text_(text) {}

  // White space is allowed on both sides of the one value, and the cursor must then stand exactly
  // at the end: `{} ` parses, `{} 1` does not.
  std::optional<JsonValue> Document() {
    JsonValue value;
    Blanks();
    if (!Value(&value, 0)) return std::nullopt;
    Blanks();
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Bounds the recursion, so deeply nested input fails instead of exhausting the stack. The
  // outermost value has depth 0, so 65 arrays inside one another are read and a 66th is refused.
  static constexpr int kMaxDepth = 64;

  void Blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool Take(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // Consumes the word whole or not at all. substr shortens itself near the end of the text, so a
  // cut-off word compares unequal.
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  bool Digit() const { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }

  // The first character alone decides the kind. Anything unexpected, such as a `]` after a comma,
  // falls to Number and is refused there.
  bool Value(JsonValue* value, int depth) {
    if (depth > kMaxDepth || pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '{':
        value->kind = JsonValue::Kind::Object;
        return Object(value, depth);
      case '[':
        value->kind = JsonValue::Kind::Array;
        return Array(value, depth);
      case '"':
        value->kind = JsonValue::Kind::String;
        return String(&value->text);
      case 't':
        value->kind = JsonValue::Kind::Bool;
        value->boolean = true;
        return Word("true");
      case 'f':
        value->kind = JsonValue::Kind::Bool;
        // `boolean` is left at its default, which is already false.
        return Word("false");
      case 'n':
        return Word("null");
      default:
        value->kind = JsonValue::Kind::Number;
        return Number(&value->text);
    }
  }

  // The check for `}` before the loop admits the empty object. After a comma the loop demands
  // another key, so `{"a":1,}` fails.
  bool Object(JsonValue* value, int depth) {
    ++pos_;  // {
    Blanks();
    if (Take('}')) return true;
    for (;;) {
      std::string key;
      JsonValue member;
      Blanks();
      if (!String(&key)) return false;
      Blanks();
      if (!Take(':')) return false;
      Blanks();
      if (!Value(&member, depth + 1)) return false;
      value->members.push_back({std::move(key), std::move(member)});
      Blanks();
      if (Take('}')) return true;
      if (!Take(',')) return false;
    }
  }

  bool Array(JsonValue* value, int depth) {
    ++pos_;  // [
    Blanks();
    if (Take(']')) return true;
    for (;;) {
      JsonValue item;
      Blanks();
      if (!Value(&item, depth + 1)) return false;
      value->items.push_back(std::move(item));
      Blanks();
      if (Take(']')) return true;
      if (!Take(',')) return false;
    }
  }

  // Checks the form only and keeps the characters as written, so no range or rounding can alter a
  // number: `-0.50e+3` stays exactly that.
  bool Number(std::string* out) {
    const size_t begin = pos_;
    Take('-');
    // A leading zero must be the whole integer part: `0.5` passes, `01` fails.
    if (Take('0')) {
      if (Digit()) return false;
    } else {
      if (!Digit()) return false;
      while (Digit()) ++pos_;
    }
    if (Take('.')) {
      if (!Digit()) return false;
      while (Digit()) ++pos_;
    }
    if (Take('e') || Take('E')) {
      // The sign is optional, so the result of taking `-` is ignored; the digit check that follows
      // decides.
      if (!Take('+')) Take('-');
      if (!Digit()) return false;
      while (Digit()) ++pos_;
    }
    *out = std::string(text_.substr(begin, pos_ - begin));
    return true;
  }

  // Reads exactly four digits of either case, shifting in four bits for each: `00e9` gives 0xE9.
  // The cursor never passes the end, so the subtraction cannot wrap.
  bool Hex4(uint32_t* value) {
    if (text_.size() - pos_ < 4) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      *value = *value << 4 | digit;
    }
    return true;
  }

  // Picks the shortest form for the code point: U+20AC becomes E2 82 AC. String passes no
  // surrogates, since it refuses lone ones and joins pairs first.
  static void AppendUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | cp >> 6);
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | cp >> 12);
      *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | cp >> 18);
      *out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Decodes into `out` while the cursor walks the raw bytes, which are checked as UTF-8 once the
  // closing quote is found.
  bool String(std::string* out) {
    if (!Take('"')) return false;
    out->clear();
    const size_t rawBegin = pos_;
    for (;;) {
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_];
      if (c == '"') break;
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and all
      // non-ASCII text would be refused.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      ++pos_;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char escape = text_[pos_++];
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          *out += escape;
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(&cp)) return false;
          // A low surrogate is valid only as the second half of a pair, which the next branch
          // consumes itself.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (!Word("\\u") || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
            // Each half gives ten bits: D83D and DE00 make 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(cp, out);
          break;
        }
        default:
          return false;
      }
    }
    // The raw bytes are checked rather than the decoded ones, so an escape cannot join two broken
    // pieces into a well-formed sequence.
    const std::string_view raw = text_.substr(rawBegin, pos_ - rawBegin);
    ++pos_;  // "
    return ReferenceIsValidUtf8(raw);
  }

  std::string_view text_;
  size_t pos_ = 0;
};

inline std::optional<JsonValue> ParseJson(std::string_view text) {
  return JsonReader(text).Document();
}

// `text` as the programs make it valid UTF-8: every byte that starts no well-formed sequence
// becomes U+FFFD, the rest stays.
inline std::string ReferenceValidUtf8(std::string_view text) {
  // Lengths are tried from the shortest, so each match is a single character. E2 82 41 gives two
  // U+FFFD and then `A`: neither E2 nor 82 starts a sequence that is complete.
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t length = 0;
    for (size_t n = 1; n <= 4 && i + n <= text.size(); ++n) {
      if (ReferenceIsValidUtf8(text.substr(i, n))) {
        length = n;
        break;
      }
    }
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

// The code points of well-formed UTF-8 `text`.
inline std::vector<uint32_t> CodePoints(std::string_view text) {
  std::vector<uint32_t> points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the length, and the mask below keeps its payload bits: for E2 the
    // length is 3 and 0x7F >> 3 leaves 0x0F, so the value starts as 2.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    points.push_back(cp);
    i += length;
  }
  return points;
}

}  // namespace korvo::fuzz
