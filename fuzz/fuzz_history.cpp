// The status history file as the program reads, extends and rewrites it: whatever the file
// holds, loading keeps only sound records in time order, a record appended afterwards is read
// back on the next load, and compaction keeps exactly what a load would keep.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "controller/history.h"
#include "fuzz/fuzz_check.h"

namespace {

using korvo::HistoryRecord;
using korvo::HistoryStore;

constexpr int64_t kDefaultNow = 1'900'000'000;

// A fresh folder for each input, in memory where there is such a place (the store syncs every
// file it rewrites); removed again after the input, so a run leaves nothing behind.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/korvo-fuzz-history-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    path_ = pattern;
  }
  ~TempFolder() {
    std::remove((path_ + "/history.log").c_str());
    std::remove((path_ + "/history.log.tmp").c_str());
    rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool InTimeOrder(const std::vector<HistoryRecord>& records) {
  return std::is_sorted(
      records.begin(), records.end(),
      [](const HistoryRecord& a, const HistoryRecord& b) { return a.time < b.time; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Every line that parses formats to a line that parses to the same record; "now" is the
  // newest time the input holds, so its records are not all pruned away.
  int64_t now = kDefaultNow;
  size_t lines = 0;
  bool anyParsed = false;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    ++lines;
    if (auto record = korvo::ParseHistoryLine(text.substr(start, end - start))) {
      const std::string formatted = korvo::FormatHistoryLine(*record);
      FUZZ_CHECK(!formatted.empty() && formatted.back() == '\n');
      auto again =
          korvo::ParseHistoryLine(std::string_view(formatted).substr(0, formatted.size() - 1));
      FUZZ_CHECK(again.has_value() && *again == *record);
      if (!anyParsed || record->time > now) now = record->time;
      anyParsed = true;
    }
    start = end + 1;
  }
  // Times near the ends of the range would overflow the keep window's arithmetic in a way no
  // clock gives.
  now = std::clamp<int64_t>(now, 0, int64_t{1} << 40);

  const TempFolder folder;
  const std::string path = folder.path() + "/history.log";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  std::vector<HistoryRecord> kept;
  {
    HistoryStore store(path);
    const HistoryStore::LoadResult loaded = store.Load(now);
    FUZZ_CHECK(loaded.readable);
    FUZZ_CHECK(loaded.loaded + loaded.damaged <= lines);
    kept = store.Records(INT64_MIN);
    FUZZ_CHECK(kept.size() == loaded.loaded);
    FUZZ_CHECK(InTimeOrder(kept));
    for (const HistoryRecord& r : kept) FUZZ_CHECK(r.time >= now - HistoryStore::kKeepSeconds);
    // An unfinished last line is cut off, so the next record starts a line of its own.
    const std::string after = ReadFile(path);
    FUZZ_CHECK(after.empty() || after.back() == '\n');

    HistoryRecord added;
    added.time = now + 1;
    added.battery_percent = 55;
    added.battery_bars = 3;
    added.radio_level = 4;
    added.connection_type = 2;
    FUZZ_CHECK(store.Append(added));
    kept = store.Records(INT64_MIN);
    FUZZ_CHECK(!kept.empty() && kept.back() == added);
  }

  // The next start reads what this one held, less what has become too old by then.
  std::erase_if(
      kept, [&](const HistoryRecord& r) { return r.time < now + 1 - HistoryStore::kKeepSeconds; });
  {
    HistoryStore reread(path);
    reread.Load(now + 1);
    FUZZ_CHECK(reread.Records(INT64_MIN) == kept);
    // A compaction keeps exactly what a load keeps.
    FUZZ_CHECK(reread.Compact(now + 1));
    FUZZ_CHECK(reread.Records(INT64_MIN) == kept);
  }
  {
    HistoryStore compacted(path);
    const HistoryStore::LoadResult loaded = compacted.Load(now + 1);
    FUZZ_CHECK(loaded.damaged == 0);
    FUZZ_CHECK(compacted.Records(INT64_MIN) == kept);
  }
  return 0;
}
