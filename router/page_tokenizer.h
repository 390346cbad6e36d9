// A small event-driven HTML scanner for the router's pages, fed one decoded line at a time.
// It reports start tags with their attributes, end tags and the text that directly follows a
// start tag. It builds no tree, decodes no character references and knows no element names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace korvo {

class StatusScraper;

// One attribute of a start tag. Both views point into the line being tokenized and are valid
// only during the OnStartTag call; so do the element names of both tag events.
struct TagAttribute {
  std::string_view name;
  std::string_view value;
};

// The three events of a page read. An interface rather than std::function so that raising an
// event never allocates.
class PageHandlers {
 public:
  virtual void OnStartTag(std::string_view name, std::span<const TagAttribute> attributes) = 0;
  virtual void OnEndTag(std::string_view name) = 0;
  virtual void OnText(std::string_view text) = 0;

 protected:
  ~PageHandlers() = default;
};

// Syntax errors of one line; after any of them the page is unusable.
enum TokenizeResult : int {
  kTokenizeOk = 0,
  kTokenizeBadCommentOpen = 1,        // "<!-" not followed by a second "-"
  kTokenizeUnclosedEndTag = 2,        // end tag without ">" on the same line
  kTokenizeUnfinishedTagName = 3,     // start tag name followed by neither a blank nor ">"
  kTokenizeUnfinishedAttributes = 4,  // attribute list reaches the end of the line
  kTokenizeUnclosedQuote = 5,         // quoted value without its closing quote on the line
  kTokenizeUnfinishedValue = 6,       // unquoted value followed by none of "/", ">", blank
};

enum class ScanMode { Normal, InInstruction, InDeclaration, InComment, InContent };

// The tokenizer's marks of 64 bytes of a line, bit i for byte i.
struct MarkWord {
  uint64_t stops;  // every byte a search inside a tag may stop at
  uint64_t lt;     // "<"
};

class PageTokenizer {
 public:
  static constexpr size_t kNameSize = 128;   // element name buffer, NUL included
  static constexpr size_t kTextSize = 8192;  // gathered text buffer, NUL included
  static constexpr size_t kMaxAttributes = 15;

  PageTokenizer() = default;
  PageTokenizer(const PageTokenizer&) = delete;
  PageTokenizer& operator=(const PageTokenizer&) = delete;

  // Start of a page: mode Normal, nothing gathered, events go to `handlers` (may be null).
  void Reset(PageHandlers* handlers);

  // Tokenizes one line (UTF-8). The line ends at `length` or at its first NUL, whichever
  // comes first. Returns kTokenizeOk or one of the syntax errors; on an error the rest of the
  // line is not examined.
  int TokenizeLine(const char* line, size_t length);
  // The same for the page read, whose lines (received ASCII, or decoded) hold no NUL before
  // `length`: the events go to `scraper` instead of the handlers given to Reset, called
  // directly rather than through PageHandlers, and a text that starts and ends on the line is
  // handed over where it lies.
  int TokenizeLine(const char* line, size_t length, StatusScraper& scraper);

  ScanMode scanMode() const { return scanMode_; }
  std::string_view pendingText() const { return {pendingText_.data(), pendingLength_}; }

 private:
  // One pass over the line marks, 64 bytes to a word, every "<" and every byte a search
  // inside a tag may stop at; the searches then step from mark to mark instead of scanning
  // the bytes again, and the search for the next tag takes the first "<" at once.
  static constexpr size_t kIndexWords = 64;  // 4096 bytes: every decoded line

  // Position in the line being tokenized.
  struct Cursor {
    const char* line;
    size_t end;
    size_t pos;
    // Marks of line[0, end), no mark at or past `end`, and one empty word after them.
    const MarkWord* marks;

    bool AtEnd() const { return pos >= end; }
    // Steps past `count` characters, never beyond the end of the line.
    void Advance(size_t count) { pos = (end - pos < count) ? end : pos + count; }
    // First position in [from, end) whose byte is marked and satisfies `stop`, or `end`.
    // `from` is at most two past `end`.
    template <typename Stop>
    size_t Next(size_t from, Stop stop) const;
    // First position in [from, end) marked in `Set` (the "<" marks), or `end`: no byte needs
    // checking.
    template <uint64_t MarkWord::*Set>
    size_t NextOf(size_t from) const;
    // Position of `terminator` (ending in ">") in [from, end), or `end`.
    size_t Find(size_t from, std::string_view terminator) const;
  };

  // Both TokenizeLine: the scanner, compiled once for PageHandlers and once for the scraper.
  template <class Handlers>
  int Scan(Handlers* handlers, const char* line, size_t length);
  // Marks `line` and finds its end (at its first NUL with kFindNul); returns the marks.
  template <bool kFindNul>
  const MarkWord* MarkLine(const char* line, size_t length, size_t* end);
  void EnterNormal();
  void AppendText(const char* bytes, size_t count);

  ScanMode scanMode_ = ScanMode::Normal;
  PageHandlers* handlers_ = nullptr;
  std::array<char, kTextSize> pendingText_{};
  size_t pendingLength_ = 0;
  std::array<TagAttribute, kMaxAttributes> attributes_{};  // of the start tag being read
  std::array<MarkWord, kIndexWords + 1> marks_{};
  std::vector<MarkWord> longLineMarks_;  // only for lines longer than any decoded line
};

}  // namespace korvo
