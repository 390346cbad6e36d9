#include "settings/profile.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/encodings.h"
#include "base/secret_string.h"
#include "base/windows_text.h"
#include "settings/atomic_file.h"

namespace korvo {

namespace {

// Overwrites all of a text's buffer, not only its current length.
void Wipe(std::string& text) {
  text.resize(text.capacity());
  sodium_memzero(text.data(), text.size());
  text.clear();
}

constexpr std::string_view kBlanks = " \t\v\f\r";

std::string_view Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(kBlanks);
  return text.substr(begin, end - begin + 1);
}

// Folds ASCII letters only, whatever the locale; other bytes have to match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  // The last bracket counts: "[a]b] x" names "a]b". The first character is "[", so close is at
  // least 1 and the length below cannot wrap.
  size_t close = trimmed.find_last_of(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(trimmed.substr(1, close - 1));
}

struct Entry {
  std::string_view key;
  std::string_view value;
};

// A "key=value" line; comments (";") and lines without "=" are no entries.
std::optional<Entry> ParseEntry(std::string_view line) {
  std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  // The first "=" splits, so "a = b=c" gives the key "a" and the value "b=c".
  size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = Trim(trimmed.substr(0, eq));
  if (key.empty()) return std::nullopt;
  return Entry{key, Trim(trimmed.substr(eq + 1))};
}

bool Writable(std::string_view text) {
  // A line break in a value would come back as a separate line at the next load. The explicit
  // length keeps the zero byte in the searched set.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool Quoted(std::string_view value) {
  return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
         value.back() == value.front();
}

// As GetPrivateProfileString reads a trimmed value: one pair of matching quotes comes off.
std::string_view Unquote(std::string_view value) {
  return Quoted(value) ? value.substr(1, value.size() - 2) : value;
}

// What to write for `value` so that it reads back trimmed: a value in quotes of its own gets
// one more pair, which reading takes off again.
std::string WrittenValue(std::string_view value) {
  const std::string_view trimmed = Trim(value);
  if (Quoted(trimmed)) return "\"" + std::string(trimmed) + "\"";
  return std::string(value);
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The bytes of each line of `bytes` (LF ends a line, and a CR before it goes with it) in an
// 8-bit encoding whose other characters never hold those two bytes.
template <typename AddLine>
void SplitBytes(std::string_view bytes, AddLine add) {
  while (!bytes.empty()) {
    const size_t nl = bytes.find('\n');
    std::string_view line = bytes.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    add(line);
    if (nl == std::string_view::npos) break;
    bytes.remove_prefix(nl + 1);
  }
}

// The same for UTF-16 code units.
template <typename AddLine>
void SplitUtf16(std::string_view bytes, bool bigEndian, AddLine add) {
  const auto unitAt = [&](size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? first << 8 | second : second << 8 | first;
  };
  size_t start = 0;
  const auto addLine = [&](size_t end) {
    std::string_view line = bytes.substr(start, end - start);
    if (line.size() % 2 == 0 && !line.empty() && unitAt(start + line.size() - 2) == '\r') {
      line.remove_suffix(2);
    }
    add(line);
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (unitAt(i) != '\n') continue;
    addLine(i);
    start = i + 2;
  }
  if (start < bytes.size()) addLine(bytes.size());
}

}  // namespace

Profile::~Profile() {
  Clear();
}

void Profile::Clear() {
  for (Line& line : lines_) {
    Wipe(line.text);
    if (line.raw) Wipe(*line.raw);
  }
  lines_.clear();
}

Profile::LoadResult Profile::Load(const std::string& path, int* error) {
  Clear();
  encoding_ = Encoding::Utf8;
  const auto failed = [&](LoadResult result) {
    if (error) *error = errno;
    return result;
  };
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno == ENOENT ? LoadResult::Missing : LoadResult::Failed);
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int readError = errno;
      close(fd);
      errno = readError;
      return failed(LoadResult::Failed);
    }
    if (n == 0) break;
    // Grown in one step where the file's size is known, so no shorter copy is left behind.
    if (text.empty()) {
      struct stat info {};
      if (fstat(fd, &info) == 0 && info.st_size > 0)
        text.reserve(static_cast<size_t>(info.st_size));
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  // Before any other call: the copies went through the vector registers, which binding a
  // symbol saves to the stack.
  ClearSecretRegisters();
  close(fd);
  sodium_memzero(buffer, sizeof buffer);
  Parse(text);
  Wipe(text);
  ClearSecretRegisters();
  return LoadResult::Loaded;
}

void Profile::Parse(std::string_view bytes) {
  Clear();
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    const bool bigEndian = bytes.front() == '\xFE';
    encoding_ = bigEndian ? Encoding::Utf16Be : Encoding::Utf16Le;
    SplitUtf16(bytes.substr(2), bigEndian, [&](std::string_view raw) {
      lines_.push_back({DecodeUtf16(raw, bigEndian), std::string(raw)});
    });
  } else if (bytes.starts_with(kUtf8Mark) || IsValidUtf8(bytes)) {
    if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
    encoding_ = Encoding::Utf8;
    SplitBytes(bytes, [&](std::string_view line) { lines_.push_back({std::string(line), {}}); });
  } else {
    // What Windows takes for a file without a mark: the ANSI code page.
    encoding_ = Encoding::Cp932;
    SplitBytes(bytes, [&](std::string_view raw) {
      lines_.push_back({DecodeCp932(raw), std::string(raw)});
    });
  }
}

std::optional<size_t> Profile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = SectionName(lines_[i].text);
    if (name && EqualNoCase(*name, section)) return i + 1;
  }
  return std::nullopt;
}

size_t Profile::SectionEnd(size_t body) const {
  size_t i = body;
  while (i < lines_.size() && !SectionName(lines_[i].text)) ++i;
  return i;
}

std::optional<std::string> Profile::GetString(std::string_view section,
                                              std::string_view key) const {
  auto body = FindSection(section);
  if (!body) return std::nullopt;
  size_t end = SectionEnd(*body);
  for (size_t i = *body; i < end; ++i) {
    auto entry = ParseEntry(lines_[i].text);
    if (entry && EqualNoCase(entry->key, key)) return std::string(Unquote(entry->value));
  }
  return std::nullopt;
}

bool Profile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  if (!Writable(section) || !Writable(key) || Trim(key).empty() || Trim(section).empty()) {
    return false;
  }
  auto body = FindSection(section);
  if (!body) {
    if (!Writable(value)) return false;
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back({});
    lines_.push_back({"[" + std::string(section) + "]", {}});
    lines_.push_back({std::string(key) + "=" + WrittenValue(value), {}});
    return true;
  }
  size_t end = SectionEnd(*body);
  for (size_t i = *body; i < end; ++i) {
    auto entry = ParseEntry(lines_[i].text);
    if (!entry || !EqualNoCase(entry->key, key)) continue;
    // A line that already says so stays as the file has it, in its own bytes.
    if (Unquote(entry->value) == value) return true;
    if (!Writable(value)) return false;
    // Keep the key as the file spells it.
    lines_[i] = {std::string(entry->key) + "=" + WrittenValue(value), {}};
    return true;
  }
  if (!Writable(value)) return false;
  // After the section's last non-blank line, so blank lines between sections stay.
  size_t insert = end;
  while (insert > *body && Trim(lines_[insert - 1].text).empty()) --insert;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert),
                Line{std::string(key) + "=" + WrittenValue(value), {}});
  return true;
}

std::optional<std::string> Profile::Encode(Encoding encoding, bool byteOrderMark) const {
  std::string bytes;
  switch (encoding) {
    case Encoding::Utf8: {
      size_t size = kUtf8Mark.size();
      for (const Line& line : lines_) size += line.text.size() + 1;
      bytes.reserve(size);  // one block: growing would leave copies of the start behind
      if (byteOrderMark) bytes = kUtf8Mark;
      for (const Line& line : lines_) {
        bytes += line.text;
        bytes += '\n';
      }
      return bytes;
    }
    case Encoding::Cp932:
      for (const Line& line : lines_) {
        std::optional<std::string> raw = line.raw ? line.raw : EncodeCp932(line.text);
        if (!raw) return std::nullopt;
        bytes += *raw;
        bytes += '\n';
      }
      return bytes;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
      const bool bigEndian = encoding == Encoding::Utf16Be;
      bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
      const std::string_view lineFeed(bigEndian ? "\0\n" : "\n\0", 2);
      for (const Line& line : lines_) {
        std::optional<std::string> raw = line.raw ? line.raw : EncodeUtf16(line.text, bigEndian);
        if (!raw) return std::nullopt;
        bytes += *raw;
        bytes += lineFeed;
      }
      return bytes;
    }
  }
  return std::nullopt;
}

bool Profile::ReadsBackAsThis(std::string_view bytes) const {
  Profile reread;
  reread.Parse(bytes);
  // A line that ended in two CRs loses one with its line break, as it always has: a blank at
  // the end changes no value, section or key.
  const auto withoutCr = [](std::string_view text) {
    while (text.ends_with('\r')) text.remove_suffix(1);
    return text;
  };
  return std::equal(
      lines_.begin(), lines_.end(), reread.lines_.begin(), reread.lines_.end(),
      [&](const Line& a, const Line& b) { return withoutCr(a.text) == withoutCr(b.text); });
}

std::string Profile::Serialize() const {
  // A file of code page 932 or UTF-16 stays so, for the Windows version that may read it
  // too, unless a changed line holds a character the code page lacks, or its bytes would then
  // look like UTF-8: then the whole file becomes UTF-8.
  if (encoding_ != Encoding::Utf8) {
    std::optional<std::string> own = Encode(encoding_, false);
    if (own && ReadsBackAsThis(*own)) return std::move(*own);
    if (own) Wipe(*own);
  }
  // UTF-8 without mark, as the program writes; a mark only where the text would otherwise be
  // read otherwise (bytes that are not UTF-8, or a line that starts with a mark of its own).
  std::string plain = *Encode(Encoding::Utf8, false);
  if (ReadsBackAsThis(plain)) return plain;
  Wipe(plain);
  return *Encode(Encoding::Utf8, true);
}

bool Profile::Save(const std::string& path, int* error) const {
  std::string bytes = Serialize();
  ClearSecretRegisters();
  const bool saved = WriteFileAtomically(path, bytes, 0600, error);
  Wipe(bytes);
  ClearSecretRegisters();
  return saved;
}

}  // namespace korvo
