// The status history: what every successful poll found, and when the router could not be
// reached, for the last seven days. Kept in memory and in a small append-only file of text
// lines, each with its own check value, so a line cut short by a crash is recognised and
// skipped. The file is rewritten with only the kept records once it holds twice as many lines
// as are kept.
//
// Threads: every member may be called from any thread; Compact does its slow writing without
// holding the lock, so appends go on meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvo {

struct HistoryRecord {
  enum class Kind : char {
    Sample = 'S',  // a successful poll
    Gap = 'G',     // a poll failed: the router could not be read from here on
  };

  int64_t time = 0;  // calendar seconds
  Kind kind = Kind::Sample;
  int32_t battery_percent = 0;  // -1 while charging
  bool charging = false;
  int32_t battery_bars = 0;
  int32_t radio_level = 0;
  int32_t connection_type = 0;

  bool IsGap() const { return kind == Kind::Gap; }
  bool operator==(const HistoryRecord&) const = default;
};

// One record as a line of the file, with its trailing newline.
std::string FormatHistoryLine(const HistoryRecord& record);
// The record of one line (without its newline); nullopt when the line is damaged.
std::optional<HistoryRecord> ParseHistoryLine(std::string_view line);

// "<state home>/KorvoWiMaxTool/history.log": $XDG_STATE_HOME when it is absolute, else
// ~/.local/state. Empty when there is no home folder either.
std::string HistoryFilePath(std::string_view xdgStateHome, std::string_view home);

// Uninterrupted runs of samples: a gap marker or a pause longer than `maxInterval` seconds
// between two samples ends a run. Gap markers themselves are left out.
std::vector<std::vector<HistoryRecord>> SplitIntoRuns(const std::vector<HistoryRecord>& records,
                                                      int64_t maxInterval);

// The usual distance between two consecutive samples (their median, gap markers breaking the
// pairs), or 0 with fewer than two samples. The polls' cycle may have changed between runs of
// the program; this is what the records themselves show.
int64_t TypicalInterval(const std::vector<HistoryRecord>& records);

// Seconds until the battery is empty at the drain of the last hour before `now`: a linear fit
// over the discharging samples since the router last charged. None while the newest record is
// a gap or charging, with fewer than kMinSamples samples over less than kMinSpan seconds, or
// when the level is not falling.
std::optional<int64_t> EstimateTimeToEmpty(const std::vector<HistoryRecord>& records, int64_t now);

class HistoryStore {
 public:
  static constexpr int64_t kKeepSeconds = 7 * 24 * 3600;
  // More records than one per second over the kept days are never held.
  static constexpr size_t kMaxRecords = static_cast<size_t>(kKeepSeconds);
  // The file is compacted when it has more than twice the kept lines, and at least this many.
  static constexpr size_t kMinCompactLines = 1024;
  // Estimate: the window looked at and what it needs.
  static constexpr int64_t kEstimateWindow = 3600;
  static constexpr size_t kMinSamples = 3;
  static constexpr int64_t kMinSpan = 600;

  struct LoadResult {
    size_t loaded = 0;   // records kept in memory
    size_t damaged = 0;  // lines skipped, an unfinished last line included
    bool readable = true;
  };

  // `path` empty: the history lives in memory only.
  explicit HistoryStore(std::string path);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // Reads the file, keeping the records of the last kKeepSeconds before `now`. Damaged lines
  // are skipped; an unfinished last line is cut off the file so the next record starts on a
  // line of its own.
  LoadResult Load(int64_t now);

  // Adds one record in memory and as one line in the file (created 0600 in a 0700 folder).
  // Records older than kKeepSeconds before it leave memory. False when the line could not be
  // written (the record is still kept in memory).
  bool Append(const HistoryRecord& record);
  // A gap marker at `time`, unless the newest record already is one.
  bool AppendGap(int64_t time);

  // The records at or after `since`, oldest first.
  std::vector<HistoryRecord> Records(int64_t since) const;
  std::optional<int64_t> EstimateTimeToEmpty(int64_t now) const;

  // Whether the file has grown past twice what is kept.
  bool NeedsCompaction() const;
  // Rewrites the file atomically with the records of the last kKeepSeconds before `now`;
  // records appended meanwhile are carried over. False when it could not be rewritten (the
  // old file then stays as it was).
  bool Compact(int64_t now);

  // Lines in the file, damaged ones included.
  size_t FileLines() const;
  const std::string& path() const { return path_; }

 private:
  bool OpenForAppend();  // with mutex_ held
  void Prune(int64_t newest);

  const std::string path_;
  mutable std::mutex mutex_;
  std::mutex compactMutex_;  // one compaction at a time
  std::vector<HistoryRecord> records_;
  int fd_ = -1;
  size_t fileLines_ = 0;
  int64_t fileSize_ = 0;
};

}  // namespace korvo
