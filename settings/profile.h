// An INI profile with the rules of the Windows private-profile functions: sections and keys
// match without regard to case, the first match wins, values are trimmed and lose one pair of
// surrounding double or single quotes, and everything the program does not touch (other
// sections and keys, comments, blank lines) is kept as it was.
//
// Files are read as Windows reads them: UTF-16 after its byte order mark, UTF-8 (with or
// without its mark) when the bytes are UTF-8, else the ANSI code page 932; CRLF or LF.
// They are written with LF in the encoding they were read in, the lines the program did not
// change byte for byte; UTF-8 where that encoding cannot hold the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvo {

// Its texts hold the stored passwords: they are overwritten with zeros when the profile lets
// them go (destroyed, loaded or parsed anew).
class Profile {
 public:
  Profile() = default;
  ~Profile();
  Profile(const Profile&) = default;
  Profile& operator=(const Profile&) = default;
  Profile(Profile&&) = default;
  Profile& operator=(Profile&&) = default;
  enum class LoadResult { Loaded, Missing, Failed };
  enum class Encoding { Utf8, Cp932, Utf16Le, Utf16Be };

  // Replaces the contents by the file at `path`. A missing file gives an empty profile; an
  // unreadable one gives Failed (its errno in `*error`) and an empty profile.
  LoadResult Load(const std::string& path, int* error = nullptr);
  // Replaces the contents by the bytes of a file.
  void Parse(std::string_view bytes);
  // What the file was read as (UTF-8 for a new profile).
  Encoding encoding() const { return encoding_; }

  // The value of the first `key` in the first `section`, or nullopt when absent: trimmed,
  // then without one pair of matching quotes around it.
  std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
  // Sets the value in memory: the first matching line is replaced (and left as it is when it
  // already holds `value`), a new key goes after the last entry of its section, a new section
  // is added at the end. A value is read back trimmed; one that would lose its quotes on
  // reading is written inside another pair. Refuses (false) a section, key or value with a
  // line break or NUL, which would corrupt the file.
  bool SetString(std::string_view section, std::string_view key, std::string_view value);

  // The bytes of the file, in its own encoding when they read back as this profile, else in
  // UTF-8 (with a byte order mark only where the text needs one to read back).
  std::string Serialize() const;
  // Replaces the file at `path` atomically, mode 0600 (folder 0700 when it is created); on
  // failure the errno of the failed step goes to `*error`.
  bool Save(const std::string& path, int* error = nullptr) const;

 private:
  struct Line {
    std::string text;  // UTF-8, without its line break
    // The line's bytes in a file not in UTF-8, while the program has not changed it.
    std::optional<std::string> raw;
  };

  // Wipes and drops every line.
  void Clear();
  // Index of the first line of the first matching section's body, or nullopt.
  std::optional<size_t> FindSection(std::string_view section) const;
  // Index of the next section header after `body`, or the line count.
  size_t SectionEnd(size_t body) const;
  // The file's bytes in `encoding`, nullopt when a changed line cannot be written in it.
  std::optional<std::string> Encode(Encoding encoding, bool byteOrderMark) const;
  bool ReadsBackAsThis(std::string_view bytes) const;

  std::vector<Line> lines_;
  Encoding encoding_ = Encoding::Utf8;
};

}  // namespace korvo
