/*
 * Keeps the battery and radio history as a time-sorted list in memory and as a text log with a
 * checksum on each line. Load fills the list from the log, Append adds to both, and Prune shortens
 * only the list, so the log gathers surplus lines until Compact rewrites it. mutex_ guards the
 * list, the descriptor and the file counters; compactMutex_, taken before it, keeps compactions
 * apart. The free functions work on plain record lists and derive runs, intervals and the time
 * until the battery is empty.
 */
#include "controller/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>

#include "base/write_all.h"
#include "settings/atomic_file.h"
#include "settings/environment.h"

namespace korvo {

namespace {

// Each entry is the remainder of one byte value after eight single-bit steps, so Crc32 can take a
// whole byte per lookup.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// CRC-32 as zlib computes it.
uint32_t Crc32(std::string_view data) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char byte : data) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Succeeds only when the number uses up the whole text: "12x", " 12" and a value too large for T
// are all refused.
template <typename T>
bool ParseWhole(std::string_view text, T& value, int base = 10) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  return ec == std::errc() && ptr == end;
}

// The whole file, or nullopt when it cannot be read; an absent file reads as empty.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file yet is the normal state before the first append, so it must not count as unreadable.
    if (errno == ENOENT) return std::string();
    return std::nullopt;
  }
  std::string data;
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buffer.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

// A rename survives a power loss only once the directory itself has been synced.
bool SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Compares nothing but the time, so a stable sort or an upper_bound insert leaves records of the
// same second in their order of arrival.
bool EarlierTime(const HistoryRecord& a, const HistoryRecord& b) {
  return a.time < b.time;
}

}  // namespace

// Writes the kind, six numbers and the checksum of all that precedes the last space, as in "S 1000
// 80 0 4 3 2 " followed by eight hex digits. ParseHistoryLine depends on this field order.
std::string FormatHistoryLine(const HistoryRecord& r) {
  std::string body;
  body.reserve(48);
  body += static_cast<char>(r.kind);
  for (int64_t value :
       {r.time, int64_t{r.battery_percent}, int64_t{r.charging ? 1 : 0}, int64_t{r.battery_bars},
        int64_t{r.radio_level}, int64_t{r.connection_type}}) {
    body += ' ';
    body += std::to_string(value);
  }
  std::array<char, 9> check{};
  const uint32_t crc = Crc32(body);
  static constexpr char kHex[] = "0123456789abcdef";
  // Takes the highest four bits first, with shifts of 28 down to 0. Leading zeros stay, because
  // the parser insists on eight digits.
  for (int i = 0; i < 8; ++i) check[static_cast<size_t>(i)] = kHex[(crc >> (28 - 4 * i)) & 0xF];
  body += ' ';
  body.append(check.data(), 8);
  body += '\n';
  return body;
}

// Checks the checksum before it looks at any field, so a line altered on disk is dropped as a
// whole rather than read in part.
std::optional<HistoryRecord> ParseHistoryLine(std::string_view line) {
  const size_t lastSpace = line.rfind(' ');
  if (lastSpace == std::string_view::npos || line.size() - lastSpace - 1 != 8) return std::nullopt;
  const std::string_view body = line.substr(0, lastSpace);
  uint32_t check = 0;
  if (!ParseWhole(line.substr(lastSpace + 1), check, 16) || check != Crc32(body)) {
    return std::nullopt;
  }

  std::array<std::string_view, 7> fields;
  size_t count = 0;
  std::string_view rest = body;
  while (count < fields.size()) {
    const size_t space = rest.find(' ');
    fields[count++] = rest.substr(0, space);
    if (space == std::string_view::npos) {
      rest = {};
      break;
    }
    rest.remove_prefix(space + 1);
  }
  // Fewer than seven fields leave count short, and an eighth leaves text in rest; both are
  // refused.
  if (count != fields.size() || !rest.empty() || fields[0].size() != 1) return std::nullopt;

  HistoryRecord r;
  if (fields[0][0] == 'S') {
    r.kind = HistoryRecord::Kind::Sample;
  } else if (fields[0][0] == 'G') {
    r.kind = HistoryRecord::Kind::Gap;
  } else {
    return std::nullopt;
  }
  int32_t charging = 0;
  if (!ParseWhole(fields[1], r.time) || !ParseWhole(fields[2], r.battery_percent) ||
      !ParseWhole(fields[3], charging) || !ParseWhole(fields[4], r.battery_bars) ||
      !ParseWhole(fields[5], r.radio_level) || !ParseWhole(fields[6], r.connection_type) ||
      (charging != 0 && charging != 1)) {
    return std::nullopt;
  }
  r.charging = charging == 1;
  return r;
}

// A relative xdgStateHome is ignored in favour of home. With neither, the path is empty, and
// HistoryStore then keeps its records in memory only.
std::string HistoryFilePath(std::string_view xdgStateHome, std::string_view home) {
  std::string base;
  if (!xdgStateHome.empty() && xdgStateHome.front() == '/') {
    base = std::string(xdgStateHome);
  } else if (!home.empty()) {
    base = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  return base + "/" + std::string(kProgramBaseName) + "/history.log";
}

// A gap record ends a run and belongs to none. A pause ends one only when longer than maxInterval:
// with a limit of 100, the times 0, 60, 200 give the runs 0, 60 and 200.
std::vector<std::vector<HistoryRecord>> SplitIntoRuns(const std::vector<HistoryRecord>& records,
                                                      int64_t maxInterval) {
  std::vector<std::vector<HistoryRecord>> runs;
  std::vector<HistoryRecord> run;
  for (const HistoryRecord& r : records) {
    if (r.IsGap() || (!run.empty() && r.time - run.back().time > maxInterval)) {
      if (!run.empty()) runs.push_back(std::move(run));
      run.clear();
    }
    if (!r.IsGap()) run.push_back(r);
  }
  if (!run.empty()) runs.push_back(std::move(run));
  return runs;
}

// The median, so a few long pauses do not distort it. An even count takes the upper of the two
// middle values: 60, 60, 300, 600 gives 300. Zero means no usable pair of neighbours.
int64_t TypicalInterval(const std::vector<HistoryRecord>& records) {
  std::vector<int64_t> intervals;
  intervals.reserve(records.size());
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i].IsGap() || records[i - 1].IsGap()) continue;
    const int64_t interval = records[i].time - records[i - 1].time;
    if (interval > 0) intervals.push_back(interval);
  }
  if (intervals.empty()) return 0;
  auto middle = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
  std::nth_element(intervals.begin(), middle, intervals.end());
  return *middle;
}

// Fits a least-squares line through the current discharge and follows it down to zero. The records
// must be sorted by time. For the arithmetic, levels 52, 51, 50 at -120, -60, 0 seconds give a
// slope of -1/60 and a level of 50, so 3000 seconds are left, less the age of the newest sample.
std::optional<int64_t> EstimateTimeToEmpty(const std::vector<HistoryRecord>& records, int64_t now) {
  const int64_t from = now - HistoryStore::kEstimateWindow;
  // Records later than now, possible after the clock was set back, are left out.
  auto it = std::upper_bound(records.begin(), records.end(), now,
                             [](int64_t t, const HistoryRecord& r) { return t < r.time; });
  if (it == records.begin()) return std::nullopt;
  const HistoryRecord& newest = *std::prev(it);
  if (newest.time < from || newest.IsGap() || newest.charging || newest.battery_percent < 0) {
    return std::nullopt;
  }

  // Times relative to the newest sample keep the sums small.
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  int64_t oldest = newest.time;
  while (it != records.begin()) {
    const HistoryRecord& r = *--it;
    if (r.time < from) break;
    if (r.IsGap()) continue;  // the battery drains on while the router cannot be read
    // Going back in time, a charging sample marks where this discharge began; older ones would
    // bend the line.
    if (r.charging || r.battery_percent < 0) break;
    const double x = static_cast<double>(r.time - newest.time);
    const double y = r.battery_percent;
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    oldest = r.time;
  }
  if (n < static_cast<double>(HistoryStore::kMinSamples) ||
      newest.time - oldest < HistoryStore::kMinSpan) {
    return std::nullopt;
  }
  // Zero when all samples share one time, which would make the slope a division by zero.
  const double denominator = n * sxx - sx * sx;
  if (denominator <= 0) return std::nullopt;
  const double slope = (n * sxy - sx * sy) / denominator;  // percent per second
  // A level that holds or rises never reaches zero, so there is no estimate. The negated test also
  // catches a NaN.
  if (!(slope < 0)) return std::nullopt;
  // The line's value at the newest sample, where x is 0; the fit can overshoot the range of a
  // percentage.
  const double level = std::clamp((sy - slope * sx) / n, 0.0, 100.0);
  // Counted from now: the newest sample may be a little older.
  const double left = level / -slope - static_cast<double>(now - newest.time);
  return std::max<int64_t>(0, std::llround(left));
}

HistoryStore::HistoryStore(std::string path) : path_(std::move(path)) {}

// Takes the locks in the same order as Compact and so waits for a compaction still under way.
HistoryStore::~HistoryStore() {
  std::lock_guard<std::mutex> compacting(compactMutex_);
  std::lock_guard<std::mutex> guard(mutex_);
  if (fd_ >= 0) ::close(fd_);
}

HistoryStore::LoadResult HistoryStore::Load(int64_t now) {
  std::lock_guard<std::mutex> guard(mutex_);
  LoadResult result;
  records_.clear();
  fileLines_ = 0;
  fileSize_ = 0;
  if (path_.empty()) return result;

  const std::optional<std::string> data = ReadWholeFile(path_);
  if (!data) {
    result.readable = false;
    return result;
  }
  size_t start = 0;
  while (start < data->size()) {
    const size_t end = data->find('\n', start);
    if (end == std::string::npos) break;
    // Damaged lines count too: they take up room in the file until a compaction drops them.
    ++fileLines_;
    if (auto record = ParseHistoryLine(std::string_view(*data).substr(start, end - start))) {
      records_.push_back(*record);
    } else {
      ++result.damaged;
    }
    start = end + 1;
  }
  // The length up to the last complete line. It becomes -1 below if the unfinished rest cannot be
  // cut off, and OpenForAppend and Compact then refuse to touch the file.
  fileSize_ = static_cast<int64_t>(start);
  if (start < data->size()) {
    // Cut short while it was written: drop it, so the next line does not join it.
    ++result.damaged;
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      if (::ftruncate(fd, static_cast<off_t>(start)) != 0) fileSize_ = -1;
      ::close(fd);
    } else {
      fileSize_ = -1;
    }
  }

  // The file holds lines in order of arrival, which differs from time order once the clock was set
  // back; the binary searches elsewhere need time order.
  std::stable_sort(records_.begin(), records_.end(), EarlierTime);
  Prune(now);
  result.loaded = records_.size();
  return result;
}

// Expects mutex_ held and the records sorted. Drops by age first, then the oldest beyond
// kMaxRecords; the file keeps its lines.
void HistoryStore::Prune(int64_t newest) {
  const int64_t from = newest - kKeepSeconds;
  auto keepFrom = std::lower_bound(records_.begin(), records_.end(), from,
                                   [](const HistoryRecord& r, int64_t t) { return r.time < t; });
  records_.erase(records_.begin(), keepFrom);
  if (records_.size() > kMaxRecords) {
    records_.erase(records_.begin(),
                   records_.begin() + static_cast<std::ptrdiff_t>(records_.size() - kMaxRecords));
  }
}

bool HistoryStore::OpenForAppend() {
  if (fd_ >= 0) return true;
  if (fileSize_ < 0) return false;  // an unfinished line could not be cut off
  if (!MakeDirectories(DirectoryOf(path_), 0700)) return false;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) {
    // A file that group or others may access is narrowed to its owner, since the mode given to
    // open applies only to a new file.
    if ((st.st_mode & 077) != 0) ::fchmod(fd_, 0600);
    fileSize_ = st.st_size;
  }
  return true;
}

// False means the line did not reach the file; the record stays in memory all the same.
bool HistoryStore::Append(const HistoryRecord& record) {
  std::lock_guard<std::mutex> guard(mutex_);
  // A clock set back puts the record among the earlier ones.
  records_.insert(std::upper_bound(records_.begin(), records_.end(), record, EarlierTime), record);
  // Measured from the newest record, not the one just added, so a late arrival does not shift the
  // window back.
  Prune(records_.back().time);
  if (path_.empty()) return true;
  if (!OpenForAppend()) return false;
  const std::string line = FormatHistoryLine(record);
  // One write: a crash leaves at most this line unfinished.
  const ssize_t n = ::write(fd_, line.data(), line.size());
  if (n > 0) fileSize_ += n;
  if (n != static_cast<ssize_t>(line.size())) {
    // The file may now end inside a line; start over with a fresh descriptor after a check.
    ::close(fd_);
    fd_ = -1;
    // If 20 of 45 bytes were written, fileSize_ has already grown by 20, and the cut goes back to
    // the length before this line.
    if (n > 0) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) {
        if (::ftruncate(fd, static_cast<off_t>(fileSize_ - n)) == 0) fileSize_ -= n;
        ::close(fd);
      }
    }
    return false;
  }
  ++fileLines_;
  return true;
}

// Gaps in a row collapse into the first, so a long outage adds one record and not one per failed
// poll.
bool HistoryStore::AppendGap(int64_t time) {
  {
    // The inner block releases the lock before Append takes it again; std::mutex is not recursive.
    std::lock_guard<std::mutex> guard(mutex_);
    if (!records_.empty() && records_.back().IsGap()) return true;
  }
  HistoryRecord gap;
  gap.time = time;
  gap.kind = HistoryRecord::Kind::Gap;
  return Append(gap);
}

std::vector<HistoryRecord> HistoryStore::Records(int64_t since) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto from = std::lower_bound(records_.begin(), records_.end(), since,
                               [](const HistoryRecord& r, int64_t t) { return r.time < t; });
  return {from, records_.end()};
}

std::optional<int64_t> HistoryStore::EstimateTimeToEmpty(int64_t now) const {
  // The qualified name reaches the free function, which this member hides. It works on a copy, so
  // appends need not wait for the arithmetic.
  return korvo::EstimateTimeToEmpty(Records(now - kEstimateWindow), now);
}

bool HistoryStore::NeedsCompaction() const {
  std::lock_guard<std::mutex> guard(mutex_);
  // Due when more than half the lines are surplus: with 1000 records held, 2000 lines are left
  // alone and 2001 are not, provided the minimum is reached.
  return !path_.empty() && fileLines_ >= kMinCompactLines && fileLines_ > 2 * records_.size();
}

size_t HistoryStore::FileLines() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return fileLines_;
}

// Writes the kept records to a temporary file and renames it over the log, so a reader finds
// either the old log or the new one. compactMutex_ is held throughout because all compactions use
// the same temporary name.
bool HistoryStore::Compact(int64_t now) {
  std::lock_guard<std::mutex> compacting(compactMutex_);
  std::vector<HistoryRecord> keep;
  int64_t snapshotSize = 0;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (path_.empty()) return true;
    if (fileSize_ < 0) return false;
    Prune(now);
    keep = records_;
    // Marks where later appends begin in the old file; it must be read under the same lock as the
    // copy of the records.
    snapshotSize = fileSize_;
  }

  std::string text;
  text.reserve(keep.size() * 40);
  for (const HistoryRecord& r : keep) text += FormatHistoryLine(r);

  // The slow part without the lock: appends go on into the old file meanwhile.
  const std::string temp = path_ + ".tmp";
  if (!MakeDirectories(DirectoryOf(path_), 0700)) return false;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  auto fail = [&] {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  };
  // The data must be on disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) return fail();

  // Held to the end, so no append can reach the old file after its tail was copied.
  std::lock_guard<std::mutex> guard(mutex_);
  // Lines appended since the snapshot, carried over as they stand.
  std::string tail;
  // With 4000 bytes at the snapshot and 4090 now, the 90 bytes from offset 4000 are copied.
  if (fileSize_ > snapshotSize) {
    const int old = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (old < 0) return fail();
    tail.resize(static_cast<size_t>(fileSize_ - snapshotSize));
    const ssize_t n = ::pread(old, tail.data(), tail.size(), static_cast<off_t>(snapshotSize));
    ::close(old);
    if (n != static_cast<ssize_t>(tail.size())) return fail();
    if (!WriteAll(fd, tail) || ::fsync(fd) != 0) return fail();
  }
  // The descriptor is given up here whatever close returns, so this path must not use fail(),
  // which would close it a second time.
  if (::close(fd) != 0 || ::rename(temp.c_str(), path_.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncDirectory(DirectoryOf(path_));
  // This descriptor still refers to the replaced file; closing it makes the next append open the
  // new one.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  fileLines_ = keep.size() + static_cast<size_t>(std::count(tail.begin(), tail.end(), '\n'));
  fileSize_ = static_cast<int64_t>(text.size() + tail.size());
  return true;
}

}  // namespace korvo
