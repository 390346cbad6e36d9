#include "router/page_tokenizer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "base/short_load.h"
#include "router/status_scraper.h"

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

// First position in line[from, end) whose byte satisfies `stop`, or `end`.
template <typename Stop>
size_t FindIf(const char* line, size_t from, size_t end, Stop stop) {
  for (size_t i = from; i < end; ++i) {
    if (stop(line[i])) return i;
  }
  return end;
}

constexpr size_t kWordBytes = 64;

// The bytes a search inside a tag may stop at: blanks, "/", quotes, "=" and ">", with every
// other byte up to "/" (control bytes and some punctuation), which makes them one compare:
// an extra mark costs a look, never a different result. UTF-8 bytes never equal an ASCII
// byte, so a search over the marks steps over multi-byte characters as whole units.
struct MarkTable {
  bool mark[256] = {};
  constexpr MarkTable() {
    for (int b = 0; b <= '/'; ++b) mark[b] = true;
    mark[static_cast<unsigned char>('=')] = true;
    mark[static_cast<unsigned char>('>')] = true;
  }
};
constexpr MarkTable kMarks;

#if defined(__SSE2__)
// The marks of 16 bytes, one bit each, in the low bits of `*marks`' words; the NUL bytes among
// them are or-ed into `*nul` as 0xFF.
inline void Mark16(__m128i b, MarkWord* marks, __m128i* nul) {
  const __m128i lt = _mm_cmpeq_epi8(b, _mm_set1_epi8('<'));
  __m128i m = _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8('/')), b);  // up to the "/"
  m = _mm_or_si128(m, _mm_cmpeq_epi8(b, _mm_set1_epi8('=')));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(b, _mm_set1_epi8('>')));
  *nul = _mm_or_si128(*nul, _mm_cmpeq_epi8(b, _mm_setzero_si128()));
  marks->stops = static_cast<unsigned>(_mm_movemask_epi8(m));
  marks->lt = static_cast<unsigned>(_mm_movemask_epi8(lt));
}

// `part`'s marks moved up by `shift` bits into `*word`.
inline void AddMarks(MarkWord* word, const MarkWord& part, size_t shift) {
  word->stops |= part.stops << shift;
  word->lt |= part.lt << shift;
}
#endif

// Marks of line[from, from + n) for n <= 64: bit i for byte from + i, bits from n on clear.
// With kFindNul, when there is a NUL among these bytes, `*end` comes down to the first and
// the marks stop before it; without, the bytes hold no NUL.
template <bool kFindNul>
MarkWord MarkBytes(const char* line, size_t from, size_t n, size_t* end) {
  const char* p = line + from;
  MarkWord marks{0, 0};
  size_t i = 0;
  bool nul = false;
#if defined(__SSE2__)
  __m128i nulBytes = _mm_setzero_si128();
  const auto load = [](const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  MarkWord part;
  for (; i + 16 <= n; i += 16) {
    Mark16(load(p + i), &part, &nulBytes);
    AddMarks(&marks, part, i);
  }
  if (i < n && from + n >= 16) {
    // The last bytes: the 16 that end with them, so nothing past the line is read.
    Mark16(load(p + n - 16), &part, &nulBytes);
    const size_t drop = 16 - (n - i);
    AddMarks(&marks, {part.stops >> drop, part.lt >> drop}, i);
    i = n;
  }
  if constexpr (kFindNul) nul = _mm_movemask_epi8(nulBytes) != 0;
  if (i < n) {
    // A line shorter than 16 bytes, zero-padded; the padding is neither marked nor a NUL.
    __m128i shortNul = _mm_setzero_si128();
    const unsigned keep = (1u << n) - 1;
    Mark16(LoadShort(p, n), &marks, &shortNul);
    marks.stops &= keep;
    if constexpr (kFindNul) {
      nul = (static_cast<unsigned>(_mm_movemask_epi8(shortNul)) & keep) != 0;
    }
    i = n;
  }
#endif
  for (; i < n; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    marks.stops |= static_cast<uint64_t>(kMarks.mark[b]) << i;
    marks.lt |= static_cast<uint64_t>(b == '<') << i;
    nul |= b == 0;
  }
  if (kFindNul && nul) {
    const auto kept = static_cast<size_t>(static_cast<const char*>(std::memchr(p, '\0', n)) - p);
    *end = from + kept;
    const uint64_t keep = kept == 0 ? 0 : ~uint64_t{0} >> (kWordBytes - kept);
    marks.stops &= keep;
    marks.lt &= keep;
  }
  return marks;
}

// memcpy for the short texts between tags, without a call for them: the copies of fixed
// size overlap, and nothing outside [src, src + n) is read.
inline void CopyBytes(char* dst, const char* src, size_t n) {
  if (n > 16) {
    std::memcpy(dst, src, n);
  } else if (n >= 8) {
    uint64_t head;
    uint64_t tail;
    std::memcpy(&head, src, 8);
    std::memcpy(&tail, src + n - 8, 8);
    std::memcpy(dst, &head, 8);
    std::memcpy(dst + n - 8, &tail, 8);
  } else if (n >= 4) {
    uint32_t head;
    uint32_t tail;
    std::memcpy(&head, src, 4);
    std::memcpy(&tail, src + n - 4, 4);
    std::memcpy(dst, &head, 4);
    std::memcpy(dst + n - 4, &tail, 4);
  } else if (n > 0) {
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
  }
}

// An element name as the handlers see it: cut to what the name buffer holds.
std::string_view NameOf(const char* bytes, size_t count) {
  return {bytes, std::min(count, PageTokenizer::kNameSize - 1)};
}

}  // namespace

template <typename Stop>
inline size_t PageTokenizer::Cursor::Next(size_t from, Stop stop) const {
  // No mark lies at or past the end and an empty word follows the marks, so only the words
  // need checking against the end.
  size_t base = from;
  uint64_t bits = marks[from / kWordBytes].stops >> (from % kWordBytes);
  while (true) {
    while (bits != 0) {
      const size_t at = base + static_cast<unsigned>(std::countr_zero(bits));
      if (stop(line[at])) return at;
      bits &= bits - 1;
    }
    base = (base | (kWordBytes - 1)) + 1;
    if (base >= end) return end;
    bits = marks[base / kWordBytes].stops;
  }
}

template <uint64_t MarkWord::*Set>
inline size_t PageTokenizer::Cursor::NextOf(size_t from) const {
  size_t word = from / kWordBytes;
  if (const uint64_t bits = marks[word].*Set >> (from % kWordBytes); bits != 0) {
    return from + static_cast<unsigned>(std::countr_zero(bits));
  }
  while (++word * kWordBytes < end) {
    if (const uint64_t bits = marks[word].*Set; bits != 0) {
      return word * kWordBytes + static_cast<unsigned>(std::countr_zero(bits));
    }
  }
  return end;
}

size_t PageTokenizer::Cursor::Find(size_t from, std::string_view terminator) const {
  // Every terminator ends in ">": look for the ">" and check what comes before it. Comments
  // and the like are rare and long, so they are searched as they are, without the marks.
  const size_t before = terminator.size() - 1;
  for (size_t at = from + before; at < end; ++at) {
    const void* gt = std::memchr(line + at, '>', end - at);
    if (gt == nullptr) return end;
    at = static_cast<size_t>(static_cast<const char*>(gt) - line);
    if (std::memcmp(line + at - before, terminator.data(), before) == 0) return at - before;
  }
  return end;
}

void PageTokenizer::Reset(PageHandlers* handlers) {
  handlers_ = handlers;
  scanMode_ = ScanMode::Normal;
  pendingLength_ = 0;
  pendingText_[0] = '\0';
}

template <bool kFindNul>
const MarkWord* PageTokenizer::MarkLine(const char* line, size_t length, size_t* end) {
  const size_t words = (length + kWordBytes - 1) / kWordBytes;
  MarkWord* marks = marks_.data();
  if (words > kIndexWords) {
    longLineMarks_.resize(words + 1);
    marks = longLineMarks_.data();
  }
  *end = length;
  size_t word = 0;
  for (size_t from = 0; from < *end; from += kWordBytes) {
    marks[word++] = MarkBytes<kFindNul>(line, from, std::min(kWordBytes, *end - from), end);
  }
  marks[word] = {0, 0};
  return marks;
}

__attribute__((flatten)) int PageTokenizer::TokenizeLine(const char* line, size_t length) {
  return Scan(handlers_, line, length);
}

__attribute__((flatten)) int PageTokenizer::TokenizeLine(const char* line, size_t length,
                                                         StatusScraper& scraper) {
  return Scan(&scraper, line, length);
}

template <class Handlers>
inline int PageTokenizer::Scan(Handlers* const handlers, const char* line, size_t length) {
  // The page read's lines hold no NUL, and its scraper needs no NUL after a text.
  constexpr bool kPageRead = std::is_same_v<Handlers, StatusScraper>;
  if (line == nullptr) return kTokenizeOk;
  // One pass marks the line and finds where it ends: at `length` or at its first NUL.
  Cursor c{line, 0, 0, nullptr};
  c.marks = MarkLine<!kPageRead>(line, length, &c.end);

  // The scanner's states are the labels below; each goes straight to the next. The mode is
  // stored as it changes, so that a handler sees it as it is, and read only here.
  switch (scanMode_) {
    case ScanMode::Normal:
      // A plain line starts with nothing gathered; text after a start tag goes on gathering.
      EnterNormal();
      goto normal;
    case ScanMode::InContent:
      goto content;
    case ScanMode::InComment:
      goto comment;
    case ScanMode::InDeclaration:
      goto declaration;
    case ScanMode::InInstruction:
      goto instruction;
  }
  return kTokenizeOk;

normal : {
  const size_t lt = c.NextOf<&MarkWord::lt>(c.pos);
  if (lt == c.end) return kTokenizeOk;
  c.pos = lt + 1;
  goto markup;
}

content : {
  const size_t lt = c.NextOf<&MarkWord::lt>(c.pos);
  if (lt == c.end) {
    // The text of this line starts at its first printable character; the line end is kept.
    const size_t from = FindIf(c.line, c.pos, c.end, [](char ch) { return !IsSpaceOrControl(ch); });
    AppendText(c.line + from, c.end - from);
    return kTokenizeOk;
  }
  if constexpr (kPageRead) {
    // A text that starts and ends on this line goes to the scraper where it lies.
    if (pendingLength_ == 0) {
      handlers->OnText({c.line + c.pos, lt - c.pos});
    } else {
      AppendText(c.line + c.pos, lt - c.pos);
      handlers->OnText(pendingText());
    }
  } else {
    AppendText(c.line + c.pos, lt - c.pos);
    if (handlers != nullptr) handlers->OnText(pendingText());
  }
  EnterNormal();
  c.pos = lt + 1;
  goto markup;
}

comment : {
  const size_t at = c.Find(c.pos, "-->");
  if (at == c.end) return kTokenizeOk;  // still inside; the mode carries over to the next line
  c.pos = at + 3;
  EnterNormal();
  goto normal;
}
declaration : {
  const size_t at = c.Find(c.pos, ">");
  if (at == c.end) return kTokenizeOk;
  c.pos = at + 1;
  EnterNormal();
  goto normal;
}
instruction : {
  const size_t at = c.Find(c.pos, "?>");
  if (at == c.end) return kTokenizeOk;
  c.pos = at + 2;
  EnterNormal();
  goto normal;
}

markup : {
  // The character after "<".
  const char next = c.AtEnd() ? '\0' : c.line[c.pos];
  if (next == '/') {
    c.Advance(1);
    const size_t gt = c.Next(c.pos, [](char ch) { return ch == '>'; });
    if (gt == c.end) return kTokenizeUnclosedEndTag;
    if (handlers != nullptr) handlers->OnEndTag(NameOf(c.line + c.pos, gt - c.pos));
    c.pos = gt + 1;
    goto normal;
  }
  if (next == '!') {
    c.Advance(1);
    if (!c.AtEnd() && c.line[c.pos] == '-') {
      c.Advance(1);
      if (c.AtEnd() || c.line[c.pos] != '-') return kTokenizeBadCommentOpen;
      c.Advance(1);
      scanMode_ = ScanMode::InComment;
      goto comment;
    }
    scanMode_ = ScanMode::InDeclaration;
    goto declaration;
  }
  if (next == '?') {
    c.Advance(1);
    scanMode_ = ScanMode::InInstruction;
    goto instruction;
  }
}

  // A start tag.
  {
    size_t attributeCount = 0;
    const size_t nameEnd = c.Next(c.pos, [](char ch) { return IsBlank(ch) || ch == '>'; });
    if (nameEnd == c.end) return kTokenizeUnfinishedTagName;
    const std::string_view elementName = NameOf(c.line + c.pos, nameEnd - c.pos);
    c.pos = nameEnd;

    bool emptyElement = false;
    if (c.line[c.pos] == '>') {
      c.Advance(1);
    } else {
      // The name ended at a blank: the attributes start after it.
      c.Advance(1);
      size_t nameStart = c.pos;  // where the current attribute name began
      while (true) {
        const size_t at = c.Next(
            c.pos, [](char ch) { return ch == '=' || ch == '/' || ch == '>' || IsBlank(ch); });
        if (at == c.end) return kTokenizeUnfinishedAttributes;
        const char stop = c.line[at];
        c.pos = at;
        if (stop == '=') {
          // The name is everything since the last restart.
          const std::string_view name(c.line + nameStart, at - nameStart);
          c.Advance(1);
          const char first = c.AtEnd() ? '\0' : c.line[c.pos];
          std::string_view value;
          if (first == '"' || first == '\'') {
            const size_t close = c.Next(c.pos + 1, [first](char b) { return b == first; });
            if (close == c.end) return kTokenizeUnclosedQuote;
            value = {c.line + c.pos + 1, close - c.pos - 1};
            c.pos = close + 1;
          } else {
            const size_t valueEnd =
                c.Next(c.pos, [](char ch) { return ch == '/' || ch == '>' || IsBlank(ch); });
            if (valueEnd == c.end) return kTokenizeUnfinishedValue;
            value = {c.line + c.pos, valueEnd - c.pos};
            c.pos = valueEnd;
          }
          // Attributes past the fifteenth are parsed but not kept.
          if (attributeCount < kMaxAttributes) attributes_[attributeCount++] = {name, value};
          if (first == '"' || first == '\'') {
            // Nearly always a blank or the tag's end follows the quote: taken as the search
            // from it would find them.
            if (!c.AtEnd() && c.line[c.pos] == ' ') {
              ++c.pos;
            } else if (!c.AtEnd() && c.line[c.pos] == '>') {
              ++c.pos;
              break;
            }
            nameStart = c.pos;
            continue;
          }
          // An unquoted value ends the tag or is followed by a blank, as a name is.
        } else if (stop != '/' && stop != '>') {
          c.Advance(1);  // a blank; an attribute without "=" is dropped
          nameStart = c.pos;
          continue;
        }
        const char terminator = c.line[c.pos];
        if (terminator == '/') {
          emptyElement = true;
          c.Advance(2);  // the "/" and the character after it, normally ">"
          break;
        }
        c.Advance(1);
        if (terminator == '>') break;
        nameStart = c.pos;
      }
    }

    if (handlers != nullptr) {
      handlers->OnStartTag(elementName, {attributes_.data(), attributeCount});
    }
    if (emptyElement) {
      if (handlers != nullptr) handlers->OnEndTag(elementName);
      EnterNormal();
      goto normal;
    }
    pendingLength_ = 0;
    pendingText_[0] = '\0';
    scanMode_ = ScanMode::InContent;
    goto content;
  }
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
  CopyBytes(pendingText_.data() + pendingLength_, bytes, n);
  pendingLength_ += n;
  pendingText_[pendingLength_] = '\0';
}

}  // namespace korvo
