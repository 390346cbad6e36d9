// An INI profile with the rules of the Windows private-profile functions: sections and keys
// match without regard to case, the first match wins, values are trimmed, and everything the
// program does not touch (other sections and keys, comments, blank lines) is kept as it was.
// Reads CRLF or LF, with or without a UTF-8 byte order mark; writes UTF-8 with LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvo {

class Profile {
 public:
  enum class LoadResult { Loaded, Missing, Failed };

  // Replaces the contents by the file at `path`. A missing file gives an empty profile; an
  // unreadable one gives Failed and an empty profile.
  LoadResult Load(const std::string& path);
  void Parse(std::string_view text);

  // The trimmed value of the first `key` in the first `section`, or nullopt when absent.
  std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
  // Sets the value in memory: the first matching line is replaced, a new key goes after the
  // last entry of its section, a new section is added at the end. Refuses (false) a section,
  // key or value with a line break or NUL, which would corrupt the file.
  bool SetString(std::string_view section, std::string_view key, std::string_view value);

  std::string Serialize() const;
  // Replaces the file at `path` atomically, mode 0600 (folder 0700 when it is created).
  bool Save(const std::string& path) const;

 private:
  // Index of the first line of the first matching section's body, or nullopt.
  std::optional<size_t> FindSection(std::string_view section) const;
  // Index of the next section header after `body`, or the line count.
  size_t SectionEnd(size_t body) const;

  std::vector<std::string> lines_;
};

}  // namespace korvo
