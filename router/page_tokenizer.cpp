#include "router/page_tokenizer.h"

#include <algorithm>
#include <cstring>

namespace korvo {

namespace {

// Blanks separate a tag's name and attributes.
bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

// Bytes passed over before gathered text starts on a new line. Every byte from 0x80 up is a
// part of a UTF-8 character and counts as text like printable ASCII, so a line of Japanese
// text is gathered just like a line of ASCII.
bool IsSpaceOrControl(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return byte <= 0x20 || byte == 0x7F;
}

// Position of `what` in line[from, end), or `end`. UTF-8 bytes never equal an ASCII byte, so
// a byte search steps over multi-byte characters as whole units.
size_t Find(const char* line, size_t from, size_t end, std::string_view what) {
  if (from >= end) return end;
  const std::string_view rest(line + from, end - from);
  const size_t at = what.size() == 1 ? rest.find(what[0]) : rest.find(what);
  return at == std::string_view::npos ? end : from + at;
}

// First position in line[from, end) whose byte satisfies `stop`, or `end`.
template <typename Stop>
size_t FindIf(const char* line, size_t from, size_t end, Stop stop) {
  for (size_t i = from; i < end; ++i) {
    if (stop(line[i])) return i;
  }
  return end;
}

}  // namespace

void PageTokenizer::Reset(PageHandlers* handlers) {
  handlers_ = handlers;
  scanMode_ = ScanMode::Normal;
  pendingLength_ = 0;
  pendingText_[0] = '\0';
  nameLength_ = 0;
  elementName_[0] = '\0';
  attributeCount_ = 0;
}

int PageTokenizer::TokenizeLine(const char* line, size_t length) {
  if (line == nullptr) return kTokenizeOk;
  Cursor c{line, strnlen(line, length), 0};

  // A plain line starts with nothing gathered; text after a start tag goes on gathering.
  if (scanMode_ == ScanMode::Normal) EnterNormal();

  while (true) {
    int step = kStepLineDone;
    switch (scanMode_) {
      case ScanMode::Normal:
        step = HandleNormal(c);
        break;
      case ScanMode::InContent:
        step = HandleContent(c);
        break;
      case ScanMode::InComment:
        step = HandleSkip(c, "-->");
        break;
      case ScanMode::InDeclaration:
        step = HandleSkip(c, ">");
        break;
      case ScanMode::InInstruction:
        step = HandleSkip(c, "?>");
        break;
    }
    if (step == kStepContinue) continue;
    return step;  // kStepLineDone is kTokenizeOk
  }
}

int PageTokenizer::HandleNormal(Cursor& c) {
  const size_t lt = Find(c.line, c.pos, c.end, "<");
  if (lt == c.end) {
    c.pos = c.end;
    return kStepLineDone;
  }
  c.pos = lt + 1;
  return HandleMarkup(c);
}

int PageTokenizer::HandleContent(Cursor& c) {
  const size_t lt = Find(c.line, c.pos, c.end, "<");
  if (lt == c.end) {
    // The text of this line starts at its first printable character; the line end is kept.
    const size_t from = FindIf(c.line, c.pos, c.end, [](char ch) { return !IsSpaceOrControl(ch); });
    AppendText(c.line + from, c.end - from);
    c.pos = c.end;
    return kStepLineDone;
  }
  AppendText(c.line + c.pos, lt - c.pos);
  if (handlers_ != nullptr) handlers_->OnText(pendingText());
  EnterNormal();
  c.pos = lt + 1;
  return HandleMarkup(c);
}

int PageTokenizer::HandleSkip(Cursor& c, std::string_view terminator) {
  const size_t at = Find(c.line, c.pos, c.end, terminator);
  if (at == c.end) {
    c.pos = c.end;
    return kStepLineDone;  // still inside; the mode carries over to the next line
  }
  c.pos = at + terminator.size();
  EnterNormal();
  return kStepContinue;
}

int PageTokenizer::HandleMarkup(Cursor& c) {
  const char next = c.AtEnd() ? '\0' : c.line[c.pos];
  if (next == '!') {
    c.Advance(1);
    if (!c.AtEnd() && c.line[c.pos] == '-') {
      c.Advance(1);
      if (c.AtEnd() || c.line[c.pos] != '-') return kTokenizeBadCommentOpen;
      c.Advance(1);
      scanMode_ = ScanMode::InComment;
    } else {
      scanMode_ = ScanMode::InDeclaration;
    }
    return kStepContinue;
  }
  if (next == '?') {
    c.Advance(1);
    scanMode_ = ScanMode::InInstruction;
    return kStepContinue;
  }
  if (next == '/') {
    c.Advance(1);
    return HandleEndTag(c);
  }
  return HandleStartTag(c);
}

int PageTokenizer::HandleEndTag(Cursor& c) {
  const size_t gt = Find(c.line, c.pos, c.end, ">");
  if (gt == c.end) return kTokenizeUnclosedEndTag;
  SetName(c.line + c.pos, gt - c.pos);
  if (handlers_ != nullptr) handlers_->OnEndTag({elementName_.data(), nameLength_});
  c.pos = gt + 1;
  return kStepContinue;
}

int PageTokenizer::HandleStartTag(Cursor& c) {
  attributeCount_ = 0;
  const size_t nameEnd =
      FindIf(c.line, c.pos, c.end, [](char ch) { return IsBlank(ch) || ch == '>'; });
  if (nameEnd == c.end) return kTokenizeUnfinishedTagName;
  SetName(c.line + c.pos, nameEnd - c.pos);
  c.pos = nameEnd;

  bool emptyElement = false;
  if (c.line[c.pos] == '>') {
    c.Advance(1);
  } else {
    size_t nameStart = c.pos;  // where the current attribute name began
    bool tagEnded = false;
    while (!tagEnded) {
      const size_t at = FindIf(c.line, c.pos, c.end, [](char ch) {
        return ch == '=' || ch == '/' || ch == '>' || IsBlank(ch);
      });
      if (at == c.end) return kTokenizeUnfinishedAttributes;
      const char stop = c.line[at];
      c.pos = at;
      if (IsBlank(stop)) {
        c.Advance(1);  // an attribute without "=" is dropped
        nameStart = c.pos;
        continue;
      }
      if (stop == '/') {
        emptyElement = true;
        c.Advance(2);  // the "/" and the character after it, normally ">"
        break;
      }
      if (stop == '>') {
        c.Advance(1);
        break;
      }
      // "=": the name is everything since the last restart.
      const std::string_view name(c.line + nameStart, at - nameStart);
      c.Advance(1);
      const char first = c.AtEnd() ? '\0' : c.line[c.pos];
      if (first == '"' || first == '\'') {
        const size_t close = Find(c.line, c.pos + 1, c.end, std::string_view(&first, 1));
        if (close == c.end) return kTokenizeUnclosedQuote;
        AddAttribute(name, {c.line + c.pos + 1, close - c.pos - 1});
        c.pos = close + 1;
        nameStart = c.pos;
        continue;
      }
      const size_t valueEnd = FindIf(c.line, c.pos, c.end,
                                     [](char ch) { return ch == '/' || ch == '>' || IsBlank(ch); });
      if (valueEnd == c.end) return kTokenizeUnfinishedValue;
      AddAttribute(name, {c.line + c.pos, valueEnd - c.pos});
      const char terminator = c.line[valueEnd];
      c.pos = valueEnd;
      if (terminator == '/') {
        emptyElement = true;
        c.Advance(2);
        tagEnded = true;
      } else if (terminator == '>') {
        c.Advance(1);
        tagEnded = true;
      } else {
        c.Advance(1);
        nameStart = c.pos;
      }
    }
  }

  const std::string_view elementName(elementName_.data(), nameLength_);
  if (handlers_ != nullptr) {
    handlers_->OnStartTag(elementName, {attributes_.data(), attributeCount_});
  }
  if (emptyElement) {
    if (handlers_ != nullptr) handlers_->OnEndTag(elementName);
    EnterNormal();
  } else {
    pendingLength_ = 0;
    pendingText_[0] = '\0';
    scanMode_ = ScanMode::InContent;
  }
  return kStepContinue;
}

void PageTokenizer::EnterNormal() {
  scanMode_ = ScanMode::Normal;
  pendingLength_ = 0;
  pendingText_[0] = '\0';
}

void PageTokenizer::AppendText(const char* bytes, size_t count) {
  // Overlong text is cut; the last byte of the buffer stays for the NUL.
  const size_t room = kTextSize - 1 - pendingLength_;
  const size_t n = std::min(count, room);
  std::memcpy(pendingText_.data() + pendingLength_, bytes, n);
  pendingLength_ += n;
  pendingText_[pendingLength_] = '\0';
}

void PageTokenizer::SetName(const char* bytes, size_t count) {
  nameLength_ = std::min(count, kNameSize - 1);
  std::memcpy(elementName_.data(), bytes, nameLength_);
  elementName_[nameLength_] = '\0';
}

void PageTokenizer::AddAttribute(std::string_view name, std::string_view value) {
  // Attributes past the fifteenth are parsed but not kept.
  if (attributeCount_ < kMaxAttributes) attributes_[attributeCount_++] = {name, value};
}

}  // namespace korvo
