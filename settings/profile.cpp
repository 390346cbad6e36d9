/*
 * Keeps an INI-style settings file as a list of text lines and edits it in place. Load and Parse
 * fill the list, GetString and SetString interpret its lines anew at each call, and Serialize and
 * Save write it out. Comments, blank lines and lines that fit no form therefore survive a round
 * trip, though CRLF line ends become plain newlines. Save writes whatever the list holds, so
 * changing an existing file means loading it first.
 */
#include "settings/profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "settings/atomic_file.h"

namespace korvo {

namespace {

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

}  // namespace

Profile::LoadResult Profile::Load(const std::string& path) {
  // Cleared first, so a missing or unreadable file leaves an empty profile, not the previous one.
  lines_.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? LoadResult::Missing : LoadResult::Failed;
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return LoadResult::Failed;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  Parse(text);
  return LoadResult::Loaded;
}

void Profile::Parse(std::string_view text) {
  lines_.clear();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines_.emplace_back(line);
    // Without this, npos + 1 wraps to 0, nothing is removed and the loop never ends.
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

std::optional<size_t> Profile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = SectionName(lines_[i]);
    // The index after the header, which equals the line count when the header comes last. The
    // first section of that name wins; entries under a repeated header are not found.
    if (name && EqualNoCase(*name, section)) return i + 1;
  }
  return std::nullopt;
}

size_t Profile::SectionEnd(size_t body) const {
  size_t i = body;
  while (i < lines_.size() && !SectionName(lines_[i])) ++i;
  return i;
}

// "key=" gives an empty string, not nullopt. The first of repeated keys counts, the same one
// SetString replaces.
std::optional<std::string> Profile::GetString(std::string_view section,
                                              std::string_view key) const {
  auto body = FindSection(section);
  if (!body) return std::nullopt;
  size_t end = SectionEnd(*body);
  for (size_t i = *body; i < end; ++i) {
    auto entry = ParseEntry(lines_[i]);
    if (entry && EqualNoCase(entry->key, key)) return std::string(entry->value);
  }
  return std::nullopt;
}

bool Profile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  if (!Writable(section) || !Writable(key) || !Writable(value) || Trim(key).empty() ||
      Trim(section).empty()) {
    return false;
  }
  std::string line = std::string(key) + "=" + std::string(value);
  auto body = FindSection(section);
  if (!body) {
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(line));
    return true;
  }
  size_t end = SectionEnd(*body);
  for (size_t i = *body; i < end; ++i) {
    auto entry = ParseEntry(lines_[i]);
    if (entry && EqualNoCase(entry->key, key)) {
      // Keep the key as the file spells it.
      lines_[i] = std::string(entry->key) + "=" + std::string(value);
      return true;
    }
  }
  // After the section's last non-blank line, so blank lines between sections stay.
  size_t insert = end;
  while (insert > *body && Trim(lines_[insert - 1]).empty()) --insert;
  // With "[a]", "x=1", "", "[b]" the body starts at 1 and ends at 3; insert steps back to 2, just
  // below "x=1". A section without any lines gets its entry right under the header.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), std::move(line));
  return true;
}

std::string Profile::Serialize() const {
  std::string text;
  // Reading drops one byte order mark. A first line that starts with another one (a file
  // marked twice) keeps it only if one is written before it; else a save would turn that
  // line into a section header the file did not have.
  if (!lines_.empty() && lines_.front().starts_with("\xEF\xBB\xBF")) text = "\xEF\xBB\xBF";
  // The last line gets a newline too, even if the loaded file ended without one.
  for (const auto& line : lines_) {
    text += line;
    text += '\n';
  }
  return text;
}

bool Profile::Save(const std::string& path) const {
  return WriteFileAtomically(path, Serialize(), 0600);
}

}  // namespace korvo
