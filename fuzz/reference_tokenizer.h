// A plain model of the page tokenizer for differential fuzzing: the same rules, written the
// straightforward way, one byte at a time and without any index of the line. The router's
// tokenizer is fast; this one is obviously right, and the two must raise the same events
// and give the same results on every input.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "router/page_tokenizer.h"

namespace korvo::fuzz {

// Turns a page, handed over line by line, into start tag, end tag and text events. Reset must come
// first; the mode and the pending text then carry over between calls, so content, comments,
// declarations and instructions may span lines, while a tag must close on its own line.
// TokenizeLine loops over the mode, and each step either asks to go on or gives the result for the
// line. With null handlers the state advances the same way, only without events.
class ReferenceTokenizer {
 public:
  void Reset(PageHandlers* handlers) {
    handlers_ = handlers;
    mode_ = ScanMode::Normal;
    pendingLength_ = 0;
    attributeCount_ = 0;
  }

  int TokenizeLine(const char* line, size_t length) {
    if (line == nullptr) return kTokenizeOk;
    line_ = line;
    // The line ends at its first NUL or at `length`, whichever comes first.
    end_ = 0;
    while (end_ < length && line[end_] != '\0') ++end_;
    pos_ = 0;
    if (mode_ == ScanMode::Normal) EnterNormal();
    while (true) {
      int step = 0;
      switch (mode_) {
        // Text met in this mode is skipped without an event; only content after a start tag is
        // collected.
        case ScanMode::Normal: {
          const size_t lt = FindChar(pos_, '<');
          if (lt == end_) return kTokenizeOk;
          pos_ = lt + 1;
          step = Markup();
          break;
        }
        case ScanMode::InContent:
          step = Content();
          break;
        case ScanMode::InComment:
          step = Skip("-->");
          break;
        case ScanMode::InDeclaration:
          step = Skip(">");
          break;
        case ScanMode::InInstruction:
          step = Skip("?>");
          break;
      }
      // An error abandons the rest of the line. Errors arise only while the mode is Normal, so the
      // next line starts afresh there.
      if (step != kContinue) return step;
    }
  }

  ScanMode scanMode() const { return mode_; }
  std::string_view pendingText() const { return {pending_.data(), pendingLength_}; }

 private:
  // Internal signal that never leaves TokenizeLine, so it must differ from every kTokenize result.
  static constexpr int kContinue = -1;

  static bool Blank(char ch) { return ch == ' ' || ch == '\t'; }

  // Returns `end_` when nothing matches, which callers compare against to detect something
  // unclosed.
  template <typename Stop>
  size_t FindIf(size_t from, Stop stop) const {
    for (size_t i = from; i < end_; ++i) {
      if (stop(line_[i])) return i;
    }
    return end_;
  }
  size_t FindChar(size_t from, char ch) const {
    return FindIf(from, [ch](char b) { return b == ch; });
  }
  bool AtEnd() const { return pos_ >= end_; }
  // Stops at the end of the line, so skipping two bytes from a final `/` stays in bounds.
  void Advance(size_t n) { pos_ = end_ - pos_ < n ? end_ : pos_ + n; }
  // Element names are cut to kNameSize - 1 characters; attribute names and values are not.
  std::string_view Name(size_t from, size_t to) const {
    return {line_ + from, std::min(to - from, PageTokenizer::kNameSize - 1)};
  }

  void EnterNormal() {
    mode_ = ScanMode::Normal;
    pendingLength_ = 0;
  }
  // Text beyond the buffer is dropped silently. One byte always stays free for the NUL that
  // Content writes.
  void Append(const char* bytes, size_t count) {
    const size_t n = std::min(count, PageTokenizer::kTextSize - 1 - pendingLength_);
    std::memcpy(pending_.data() + pendingLength_, bytes, n);
    pendingLength_ += n;
  }

  // Without a `<`, the line loses its leading blanks and control characters and the text stays
  // pending. With one, the piece before it is added untrimmed and the text is delivered, even if
  // empty. So `  ab` followed by `cd </b>` gives `abcd `.
  int Content() {
    const size_t lt = FindChar(pos_, '<');
    if (lt == end_) {
      const size_t from = FindIf(pos_, [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b > 0x20 && b != 0x7F;
      });
      Append(line_ + from, end_ - from);
      pos_ = end_;
      return kTokenizeOk;
    }
    Append(line_ + pos_, lt - pos_);
    pending_[pendingLength_] = '\0';
    if (handlers_ != nullptr) handlers_->OnText(pendingText());
    // Must precede Markup, so that an error or end tag there leaves the mode Normal.
    EnterNormal();
    pos_ = lt + 1;
    return Markup();
  }

  // The terminator must lie whole within one line; a `--` at the end of one and `>` on the next do
  // not close a comment. The search starts after the opening, so `<!-->` leaves the comment open.
  int Skip(std::string_view terminator) {
    // The first terminator that starts at or after the current position.
    for (size_t at = pos_; at + terminator.size() <= end_; ++at) {
      if (std::memcmp(line_ + at, terminator.data(), terminator.size()) == 0) {
        pos_ = at + terminator.size();
        EnterNormal();
        return kContinue;
      }
    }
    pos_ = end_;
    return kTokenizeOk;
  }

  int Markup() {
    // NUL stands for the end of the line, which no byte before `end_` can equal. A lone final `<`
    // thus reaches StartTag and is reported as an unfinished name.
    const char next = AtEnd() ? '\0' : line_[pos_];
    if (next == '!') {
      Advance(1);
      if (!AtEnd() && line_[pos_] == '-') {
        Advance(1);
        if (AtEnd() || line_[pos_] != '-') return kTokenizeBadCommentOpen;
        Advance(1);
        mode_ = ScanMode::InComment;
      } else {
        mode_ = ScanMode::InDeclaration;
      }
      return kContinue;
    }
    if (next == '?') {
      Advance(1);
      mode_ = ScanMode::InInstruction;
      return kContinue;
    }
    if (next == '/') {
      Advance(1);
      // Everything up to `>` is the name, blanks included: `</b >` reports `b `.
      const size_t gt = FindChar(pos_, '>');
      if (gt == end_) return kTokenizeUnclosedEndTag;
      if (handlers_ != nullptr) handlers_->OnEndTag(Name(pos_, gt));
      pos_ = gt + 1;
      return kContinue;
    }
    return StartTag();
  }

  // Gathers all attributes before raising the event, so a tag that ends in an error raises none.
  // The attributes are views into the line and last no longer than it does.
  int StartTag() {
    attributeCount_ = 0;
    // A slash does not end the name: `<br/>` is an element `br/` with content to follow, while
    // `<br />` is an empty `br`.
    const size_t nameEnd = FindIf(pos_, [](char ch) { return Blank(ch) || ch == '>'; });
    if (nameEnd == end_) return kTokenizeUnfinishedTagName;
    const std::string_view element = Name(pos_, nameEnd);
    pos_ = nameEnd;
    bool empty = false;
    if (line_[pos_] == '>') {
      Advance(1);
    } else {
      Advance(1);
      size_t nameStart = pos_;
      while (true) {
        const size_t at =
            FindIf(pos_, [](char ch) { return ch == '=' || ch == '/' || ch == '>' || Blank(ch); });
        if (at == end_) return kTokenizeUnfinishedAttributes;
        const char stop = line_[at];
        pos_ = at;
        if (Blank(stop)) {
          Advance(1);
          // A word without `=` is forgotten here: `a b=1` yields only `b`.
          nameStart = pos_;
          continue;
        }
        if (stop == '/') {
          empty = true;
          // Skips the slash and whatever byte follows it.
          Advance(2);
          break;
        }
        if (stop == '>') {
          Advance(1);
          break;
        }
        const std::string_view name(line_ + nameStart, at - nameStart);
        Advance(1);
        const char first = AtEnd() ? '\0' : line_[pos_];
        if (first == '"' || first == '\'') {
          // Only the same quote character closes the value, so it may hold blanks, `/`, `>` and
          // the other quote.
          const size_t close = FindChar(pos_ + 1, first);
          if (close == end_) return kTokenizeUnclosedQuote;
          Add(name, {line_ + pos_ + 1, close - pos_ - 1});
          pos_ = close + 1;
          nameStart = pos_;
          continue;
        }
        // An unquoted value stops at a slash, which also ends the tag: `w=50/>` gives 50 and an
        // empty element.
        const size_t valueEnd =
            FindIf(pos_, [](char ch) { return ch == '/' || ch == '>' || Blank(ch); });
        if (valueEnd == end_) return kTokenizeUnfinishedValue;
        Add(name, {line_ + pos_, valueEnd - pos_});
        const char terminator = line_[valueEnd];
        pos_ = valueEnd;
        if (terminator == '/') {
          empty = true;
          Advance(2);
          break;
        }
        Advance(1);
        if (terminator == '>') break;
        nameStart = pos_;
      }
    }
    if (handlers_ != nullptr) handlers_->OnStartTag(element, {attributes_.data(), attributeCount_});
    // An empty element gets its end event at once and no text event; otherwise text is collected
    // from here to the next `<`.
    if (empty) {
      if (handlers_ != nullptr) handlers_->OnEndTag(element);
      EnterNormal();
    } else {
      pendingLength_ = 0;
      mode_ = ScanMode::InContent;
    }
    return kContinue;
  }

  void Add(std::string_view name, std::string_view value) {
    // Attributes past the limit are dropped, but the tag is still parsed to its end.
    if (attributeCount_ < PageTokenizer::kMaxAttributes)
      attributes_[attributeCount_++] = {name, value};
  }

  PageHandlers* handlers_ = nullptr;
  ScanMode mode_ = ScanMode::Normal;
  // Borrowed from the caller and meaningful only during TokenizeLine.
  const char* line_ = nullptr;
  size_t end_ = 0;
  size_t pos_ = 0;
  std::array<char, PageTokenizer::kTextSize> pending_{};
  size_t pendingLength_ = 0;
  std::array<TagAttribute, PageTokenizer::kMaxAttributes> attributes_{};
  size_t attributeCount_ = 0;
};

}  // namespace korvo::fuzz
