// The settings file as the INI profile reads and rewrites it, in every encoding it reads:
// whatever the file holds, the values read from it survive being written back and read
// again, and the decoders of the Windows encodings give UTF-8 that they write back as read.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/encodings.h"
#include "base/windows_text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_utf8.h"
#include "settings/profile.h"

namespace {

constexpr std::string_view kBlanks = " \t\v\f\r";

std::string_view Trim(std::string_view text) {
  const size_t begin = text.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

// What the profile can write: a line break or NUL would corrupt the file.
bool Writable(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Well-formed UTF-8 is what survives a trip through UTF-16 unchanged.
bool IsUtf8ByRoundTrip(std::string_view bytes) {
  return korvo::Utf16ToUtf8(korvo::Utf8ToUtf16(bytes)) == bytes;
}

// The decoders on the raw bytes: UTF-8 out, and text without U+FFFD written back as read.
void CheckDecoders(std::string_view bytes) {
  FUZZ_CHECK(korvo::IsValidUtf8(bytes) == korvo::fuzz::ReferenceIsValidUtf8(bytes));
  FUZZ_CHECK(korvo::IsValidUtf8(bytes) == IsUtf8ByRoundTrip(bytes));

  const std::string fromCp932 = korvo::DecodeCp932(bytes);
  FUZZ_CHECK(korvo::IsValidUtf8(fromCp932));
  FUZZ_CHECK(fromCp932.size() <= bytes.size() * 3);
  if (const auto again = korvo::EncodeCp932(fromCp932)) {
    FUZZ_CHECK(korvo::DecodeCp932(*again) == fromCp932);
  } else {
    FUZZ_CHECK(fromCp932.find("\uFFFD") != std::string::npos);
  }

  for (const bool bigEndian : {false, true}) {
    const std::string fromUtf16 = korvo::DecodeUtf16(bytes, bigEndian);
    FUZZ_CHECK(korvo::IsValidUtf8(fromUtf16));
    const auto again = korvo::EncodeUtf16(fromUtf16, bigEndian);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(korvo::DecodeUtf16(*again, bigEndian) == fromUtf16);
    if (bytes.size() % 2 == 0 && fromUtf16.find("\uFFFD") == std::string::npos) {
      FUZZ_CHECK(*again == bytes);
    }
  }
  // UTF-8 text is written as it is, where the code page holds it.
  if (korvo::IsValidUtf8(bytes)) {
    if (const auto cp932 = korvo::EncodeCp932(bytes)) {
      FUZZ_CHECK(korvo::DecodeCp932(*cp932) == bytes);
    }
  }
}

// The file's text as the profile takes it, for finding the keys it seems to hold.
std::string Text(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return korvo::DecodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return korvo::DecodeUtf16(bytes.substr(2), true);
  if (bytes.starts_with("\xEF\xBB\xBF") || korvo::IsValidUtf8(bytes)) return std::string(bytes);
  return korvo::DecodeCp932(bytes);
}

struct Query {
  std::string section;
  std::string key;
  std::optional<std::string> value;
};

// The keys the program reads in both its sections, and the first few keys the text seems to
// hold under the section they seem to stand in: both what is there and what is not.
std::vector<Query> Queries(std::string_view text) {
  static constexpr std::string_view kSections[] = {"application_info", "router_info"};
  static constexpr std::string_view kKeys[] = {"app_version",    "reload_cycle", "window_pos_x",
                                               "window_pos_y",   "app_startup",  "app_keep_task",
                                               "connect_domain", "connect_user", "connect_pass",
                                               "connect_rt_pw",  "router_host",  "maker_host"};
  std::vector<Query> queries;
  for (std::string_view section : kSections) {
    for (std::string_view key : kKeys)
      queries.push_back({std::string(section), std::string(key), {}});
  }
  std::string_view section;
  for (size_t found = 0; !text.empty() && found < 12;) {
    const size_t nl = text.find('\n');
    const std::string_view line = Trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.starts_with('[')) {
      const size_t close = line.find_last_of(']');
      if (close != std::string_view::npos) section = Trim(line.substr(1, close - 1));
    } else if (const size_t eq = line.find('='); eq != std::string_view::npos) {
      queries.push_back({std::string(section), std::string(Trim(line.substr(0, eq))), {}});
      ++found;
    }
  }
  return queries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckDecoders(bytes);

  korvo::Profile profile;
  profile.Parse(bytes);
  const std::string text = Text(bytes);
  std::vector<Query> queries = Queries(text);
  for (Query& q : queries) {
    q.value = profile.GetString(q.section, q.key);
    if (q.value) FUZZ_CHECK(q.value->find('\n') == std::string::npos);
  }

  // Write back what was read, as a save does, and read the result again.
  korvo::Profile rewritten;
  rewritten.Parse(bytes);
  for (const Query& q : queries) {
    if (!q.value) continue;
    const bool set = rewritten.SetString(q.section, q.key, *q.value);
    if (Writable(q.section) && Writable(q.key) && !Trim(q.key).empty() &&
        !Trim(q.section).empty()) {
      FUZZ_CHECK(set);
    }
  }
  const std::string saved = rewritten.Serialize();
  korvo::Profile reread;
  reread.Parse(saved);
  // The file keeps its encoding, or becomes UTF-8.
  FUZZ_CHECK(reread.encoding() == profile.encoding() ||
             reread.encoding() == korvo::Profile::Encoding::Utf8);
  for (const Query& q : queries) {
    FUZZ_CHECK(reread.GetString(q.section, q.key) == q.value);
  }
  // Nothing was changed, so a file in its own encoding comes back as it was, bar line breaks.
  if (reread.encoding() == profile.encoding() &&
      profile.encoding() == korvo::Profile::Encoding::Cp932) {
    std::string expected;
    for (std::string_view rest = bytes; !rest.empty();) {
      const size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      if (line.ends_with('\r')) line.remove_suffix(1);
      expected.append(line).append("\n");
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }
    FUZZ_CHECK(saved == expected);
  }

  // A new value goes in and comes out; one that would break the file is refused.
  const std::string value(text.substr(0, std::min<size_t>(text.size(), 40)));
  const std::optional<std::string> before = reread.GetString("router_info", "connect_domain");
  const bool unchanged = before == value;
  const bool set = reread.SetString("router_info", "connect_domain", value);
  FUZZ_CHECK(set == (Writable(value) || unchanged));
  if (set) {
    korvo::Profile again;
    again.Parse(reread.Serialize());
    FUZZ_CHECK(again.GetString("router_info", "connect_domain") ==
               (unchanged ? value : std::string(Trim(value))));
  }
  return 0;
}
