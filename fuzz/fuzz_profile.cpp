// The settings file as the INI profile reads and rewrites it: whatever the file holds, the
// values read from it survive being written back and read again.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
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
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  korvo::Profile profile;
  profile.Parse(text);

  std::vector<Query> queries = Queries(text);
  for (Query& q : queries) {
    q.value = profile.GetString(q.section, q.key);
    if (q.value) FUZZ_CHECK(*q.value == Trim(*q.value));  // values come trimmed
  }

  // Write back what was read, as a save does, and read the result again.
  korvo::Profile rewritten;
  rewritten.Parse(text);
  for (const Query& q : queries) {
    if (!q.value) continue;
    const bool set = rewritten.SetString(q.section, q.key, *q.value);
    if (Writable(q.section) && Writable(q.key) && Writable(*q.value) && !Trim(q.key).empty() &&
        !Trim(q.section).empty()) {
      FUZZ_CHECK(set);
    }
  }
  const std::string saved = rewritten.Serialize();
  korvo::Profile reread;
  reread.Parse(saved);
  for (const Query& q : queries) {
    FUZZ_CHECK(reread.GetString(q.section, q.key) == q.value);
  }

  // A new value goes in and comes out; one that would break the file is refused.
  std::string value(text.substr(0, std::min<size_t>(text.size(), 40)));
  const bool set = reread.SetString("router_info", "connect_domain", value);
  FUZZ_CHECK(set == Writable(value));
  if (set) {
    korvo::Profile again;
    again.Parse(reread.Serialize());
    FUZZ_CHECK(again.GetString("router_info", "connect_domain") == std::string(Trim(value)));
  }
  return 0;
}
