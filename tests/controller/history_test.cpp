/*
 * Checks the history log: its line format, the store that keeps it in memory and on disk, the
 * choice of its path, and the run splitting, interval and time-to-empty calculations over its
 * records. Tests that use the disk usually write through one HistoryStore and then load the same
 * path into a second, so that what they compare has passed through the file. Load comes before the
 * first append on a store with a file. The current time is handed in as an argument, which keeps
 * ageing and estimates independent of the machine's clock.
 */
#include "controller/history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

namespace korvo {
namespace {

constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kDay = 86400;

// A percent of -1 makes a charging record with 6 bars; otherwise the bars are the tens of the
// percentage, so 79 gives 7. The kind is left at the record's default.
HistoryRecord Sample(int64_t time, int32_t percent, int32_t radio = 4, int32_t type = 2) {
  HistoryRecord r;
  r.time = time;
  r.battery_percent = percent;
  r.charging = percent == -1;
  r.battery_bars = percent < 0 ? 6 : percent / 10;
  r.radio_level = radio;
  r.connection_type = type;
  return r;
}

// Only time and kind are set; the other fields keep their defaults, so a gap read back must leave
// them alone to compare equal.
HistoryRecord Gap(int64_t time) {
  HistoryRecord r;
  r.time = time;
  r.kind = HistoryRecord::Kind::Gap;
  return r;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// CRC-32 (as zlib), bit by bit, to sign lines the way the writer does.
uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// `fields` with a valid check appended.
std::string Signed(const std::string& fields) {
  char check[9];
  // Padding to eight digits keeps the check at a fixed width even when the CRC has leading zeros;
  // the ninth byte of the buffer is the terminator.
  std::snprintf(check, sizeof check, "%08x", Crc32(fields));
  return fields + " " + check;
}

// Returns the permission bits alone, or -1 when the path cannot be examined, which no expected
// mode can equal.
int ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class HistoryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "history-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string must be writable and holds the real folder
    // name only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Only root_ exists at this point. The folders below it are left for the store to make, which
    // is how their mode can be tested.
    path_ = root_ + "/state/KorvoWiMaxTool/history.log";
  }
  void TearDown() override {
    // The overload with an error code does not throw on a file system error, so a failed cleanup
    // does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string root_;
  std::string path_;
};

TEST(HistoryLine, FormatsAndRejectsDamage) {
  const HistoryRecord charging = Sample(kNow, -1, 6, 1);
  const std::string line = FormatHistoryLine(charging);
  ASSERT_EQ(line.back(), '\n');
  // The parser takes a line without its newline.
  const std::string body = line.substr(0, line.size() - 1);
  ASSERT_EQ(ParseHistoryLine(body), charging);
  EXPECT_EQ(body.substr(body.rfind(' ') + 1),
            Signed(body.substr(0, body.rfind(' '))).substr(body.rfind(' ') + 1))
      << "the check is the CRC-32 of the fields";

  // The result differs from the original at that position whatever stood there: a 1 becomes 2,
  // anything else becomes 1.
  auto flipped = [&](size_t at) {
    std::string s = body;
    s[at] = s[at] == '1' ? '2' : '1';
    return s;
  };
  // The entries built with Signed carry a correct check, so their refusal has to come from the
  // field rules and not from the CRC. A valid sample has the kind and six values before the check.
  const struct {
    std::string line;
    const char* why;
  } damaged[] = {
      {"", "empty"},
      {flipped(3), "a digit of the time changed"},
      {flipped(body.size() - 1), "the check changed"},
      {body.substr(0, body.rfind(' ')), "no check"},
      {body + " ", "trailing blank"},
      {"X" + body.substr(1), "unknown kind"},
      {Signed("S 0 0 2 0 4 2"), "charging neither 0 nor 1"},
      {Signed("S 0 0 0 0 4"), "a field missing"},
      {Signed("S 0 0 0 0 4 2 7"), "a field too many"},
      {Signed("S 0 x 0 0 4 2"), "not a number"},
      {Signed("S  0 0 0 4 2"), "an empty field"},
  };
  for (const auto& c : damaged) {
    EXPECT_EQ(ParseHistoryLine(c.line), std::nullopt) << c.why;
  }
}

TEST_F(HistoryFileTest, RoundTripSkipsDamagedLinesAndCutsAnUnfinishedTail) {
  std::vector<HistoryRecord> written = {Sample(kNow - 300, 80), Sample(kNow - 279, 79, 5, 1),
                                        Gap(kNow - 250), Sample(kNow - 100, -1, 3, 0)};
  {
    HistoryStore store(path_);
    EXPECT_EQ(store.Load(kNow).loaded, 0u);
    for (const HistoryRecord& r : written) ASSERT_TRUE(store.Append(r));
  }
  EXPECT_EQ(ModeOf(path_), 0600);
  EXPECT_EQ(ModeOf(root_ + "/state/KorvoWiMaxTool"), 0700);

  // A line damaged in the middle, and a record cut short by a crash at the end.
  std::string text = ReadAll(path_);
  const size_t second = text.find('\n') + 1;
  // This hits a digit of the time: kNow - 279 is 1699999721, whose third digit turns from 9 to 7.
  // The line still looks well formed, and only its check gives it away.
  text[second + 4] = text[second + 4] == '7' ? '8' : '7';
  // Twenty characters end before the check and the newline, as a write broken off midway would.
  const std::string cut = FormatHistoryLine(Sample(kNow - 50, 77)).substr(0, 20);
  {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << text << cut;
  }

  HistoryStore store(path_);
  const HistoryStore::LoadResult loaded = store.Load(kNow);
  EXPECT_EQ(loaded.damaged, 2u);
  std::vector<HistoryRecord> expected = {written[0], written[2], written[3]};
  EXPECT_EQ(store.Records(0), expected);
  EXPECT_EQ(ReadAll(path_), text) << "the unfinished tail is cut off, nothing else";

  // The next record starts on a line of its own and reads back.
  ASSERT_TRUE(store.Append(Sample(kNow, 75)));
  HistoryStore again(path_);
  // One and not two: the first load removed the tail from the file, while the damaged line in the
  // middle stays there and is counted again.
  EXPECT_EQ(again.Load(kNow).damaged, 1u);
  expected.push_back(Sample(kNow, 75));
  EXPECT_EQ(again.Records(0), expected);
}

TEST_F(HistoryFileTest, KeepsSevenDaysInTimeOrder) {
  {
    HistoryStore store(path_);
    store.Load(kNow);
    // Once kNow - 60 is in, the bound is seven days before it. The record at exactly seven days
    // before kNow is 60 seconds inside, the one 100 seconds older is outside, and kNow - 120
    // arrives last but sorts before kNow - 60.
    for (int64_t t :
         {kNow - 9 * kDay, kNow - 7 * kDay - 100, kNow - 7 * kDay, kNow - 60, kNow - 120}) {
      store.Append(Sample(t, 50));
    }
    // In memory, the newest record sets the bound; a clock set back sorts in.
    EXPECT_EQ(store.Records(0).size(), 3u);
    EXPECT_EQ(store.Records(0)[1].time, kNow - 120);
  }
  HistoryStore store(path_);
  EXPECT_EQ(store.Load(kNow + kDay).loaded, 2u) << "a day later, one more has aged out";
  // The start time is inclusive: the record at exactly kNow - 60 is returned.
  EXPECT_EQ(store.Records(kNow - 60).size(), 1u);
  // Ageing out affects memory only. The file keeps its five lines until a compaction, and the
  // count covers those that were not loaded.
  EXPECT_EQ(store.FileLines(), 5u);
}

TEST_F(HistoryFileTest, GapsAreRecordedOncePerOutage) {
  HistoryStore store(path_);
  store.Load(kNow);
  store.AppendGap(kNow - 100);  // no sample before: still a gap
  store.Append(Sample(kNow - 90, 50));
  // Only the first of these is kept, so the gap carries the time the outage began.
  for (int64_t t : {kNow - 80, kNow - 60, kNow - 40}) store.AppendGap(t);
  store.Append(Sample(kNow - 20, 49));
  store.AppendGap(kNow);
  const std::vector<HistoryRecord> expected = {Gap(kNow - 100), Sample(kNow - 90, 50),
                                               Gap(kNow - 80), Sample(kNow - 20, 49), Gap(kNow)};
  EXPECT_EQ(store.Records(0), expected);
  EXPECT_EQ(store.FileLines(), 5u);
}

TEST_F(HistoryFileTest, CompactionKeepsTheLastWeekAndLaterAppends) {
  {
    HistoryStore store(path_);
    store.Load(kNow - 20 * kDay);
    // 2000 minutes are about 33 hours, so this whole batch is far older than a week at kNow. The
    // file then has 2100 lines of which 100 are kept.
    for (int i = 0; i < 2000; ++i) store.Append(Sample(kNow - 20 * kDay + i * 60, 60));
    for (int i = 0; i < 100; ++i) store.Append(Sample(kNow - 6 * kDay + i * 60, 40));
  }
  HistoryStore store(path_);
  ASSERT_EQ(store.Load(kNow).loaded, 100u);
  ASSERT_TRUE(store.NeedsCompaction());

  // Records appended while the file is rewritten land in the new file too.
  std::atomic<bool> stop{false};
  std::thread appender([&] {
    // At least 50 records are appended even if the compaction finishes before this thread gets
    // going; otherwise it goes on until told to stop, to overlap the rewrite.
    for (int i = 0; !stop.load() || i < 50; ++i) store.Append(Sample(kNow + i, 30));
  });
  // The result is stored and asserted only after the join. A failed ASSERT returns from the test,
  // and destroying a thread that is still joinable ends the program.
  const bool compacted = store.Compact(kNow);
  stop.store(true);
  appender.join();
  ASSERT_TRUE(compacted);
  EXPECT_FALSE(store.NeedsCompaction());
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
  EXPECT_EQ(ModeOf(path_), 0600);

  const std::vector<HistoryRecord> kept = store.Records(0);
  EXPECT_EQ(store.FileLines(), kept.size());
  HistoryStore reread(path_);
  const HistoryStore::LoadResult loaded = reread.Load(kNow);
  EXPECT_EQ(loaded.damaged, 0u);
  EXPECT_EQ(reread.Records(0), kept);
  // Counting newlines in the raw file checks the store's own line count independently.
  const std::string text = ReadAll(path_);
  EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), kept.size());
}

TEST_F(HistoryFileTest, CompactionIsDueOnlyPastTwiceTheKeptLines) {
  HistoryStore store(path_);
  store.Load(kNow);
  for (int i = 0; i < 1000; ++i) store.Append(Sample(kNow - kDay + i, 50));
  EXPECT_FALSE(store.NeedsCompaction()) << "a small file is left alone";
  HistoryStore old(path_);
  old.Load(kNow + 8 * kDay);  // everything aged out
  EXPECT_FALSE(old.NeedsCompaction()) << "under the minimum";
  // The file now has 1030 lines for 30 kept. With 1000 lines and none kept it was not yet due, so
  // the minimum lies between those sizes.
  for (int i = 0; i < 30; ++i) old.Append(Sample(kNow + 8 * kDay + i, 50));
  EXPECT_TRUE(old.NeedsCompaction());
}

TEST_F(HistoryFileTest, FailedCompactionLeavesTheFile) {
  HistoryStore store(path_);
  store.Load(kNow);
  // Ten expired records and one current one give compaction something to drop, so an unchanged
  // file shows that nothing was rewritten.
  for (int i = 0; i < 10; ++i) store.Append(Sample(kNow - 8 * kDay + i, 50));
  store.Append(Sample(kNow, 50));
  const std::string before = ReadAll(path_);
  // The temporary file cannot be made where a folder of its name stands.
  std::filesystem::create_directory(path_ + ".tmp");
  EXPECT_FALSE(store.Compact(kNow));
  EXPECT_EQ(ReadAll(path_), before);
  ASSERT_TRUE(store.Append(Sample(kNow + 20, 49))) << "appending goes on";
  std::filesystem::remove(path_ + ".tmp");
  EXPECT_TRUE(store.Compact(kNow + 20));
  HistoryStore reread(path_);
  // Two loaded and two lines in the file: the ten expired records are gone, and the one appended
  // after the failure survived.
  EXPECT_EQ(reread.Load(kNow + 20).loaded, 2u);
  EXPECT_EQ(reread.FileLines(), 2u);
}

TEST_F(HistoryFileTest, WithoutAPathNothingIsWritten) {
  HistoryStore store("");
  EXPECT_EQ(store.Load(kNow).loaded, 0u);
  // Append still reports success and the record is held in memory; the untouched root folder shows
  // that not even a directory was made.
  EXPECT_TRUE(store.Append(Sample(kNow, 50)));
  EXPECT_EQ(store.Records(0).size(), 1u);
  EXPECT_FALSE(store.NeedsCompaction());
  EXPECT_TRUE(std::filesystem::is_empty(root_));
}

TEST(HistoryPath, FollowsTheStateHome) {
  EXPECT_EQ(HistoryFilePath("/x/state", "/home/u"), "/x/state/KorvoWiMaxTool/history.log");
  EXPECT_EQ(HistoryFilePath("", "/home/u"), "/home/u/.local/state/KorvoWiMaxTool/history.log");
  // A state home that is not absolute is passed over in favour of the one under the home folder.
  EXPECT_EQ(HistoryFilePath("relative", "/home/u"),
            "/home/u/.local/state/KorvoWiMaxTool/history.log");
  EXPECT_EQ(HistoryFilePath("", ""), "");
}

TEST(HistoryRuns, GapsAndLongPausesSplit) {
  const std::vector<HistoryRecord> records = {
      Sample(0, 90),  Sample(20, 90),  Gap(40),         Sample(60, 89),
      Sample(80, 89), Sample(300, 88), Sample(320, 88),
  };
  // From 20 to 60 is only 40 seconds, within the limit of 63, so the marker alone splits there.
  // From 80 to 300 no marker stands, and the pause of 220 seconds splits.
  const auto runs = SplitIntoRuns(records, 63);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].size(), 2u);
  EXPECT_EQ(runs[1].front().time, 60);
  EXPECT_EQ(runs[1].size(), 2u);
  EXPECT_EQ(runs[2].front().time, 300);
  // Markers alone yield no runs, not empty ones.
  EXPECT_TRUE(SplitIntoRuns({Gap(0), Gap(10)}, 63).empty());

  // The cycle the records show: pairs across a gap marker do not count.
  EXPECT_EQ(TypicalInterval(records), 20);
  // Differences of 300, 300 and 21: neither the shortest nor the mean of 207 is wanted. Without a
  // pair of neighbouring samples the answer is 0.
  EXPECT_EQ(TypicalInterval({Sample(0, 50), Sample(300, 50), Sample(600, 50), Sample(621, 50)}),
            300);
  EXPECT_EQ(TypicalInterval({Sample(0, 50), Gap(5)}), 0);
  EXPECT_EQ(TypicalInterval({}), 0);
}

// Samples every `step` seconds from `start` to `end` (inclusive of start) with the percentage
// given by `level` of the sample's time.
std::vector<HistoryRecord> Drain(int64_t start, int64_t end, int64_t step,
                                 const std::function<int32_t(int64_t)>& level) {
  std::vector<HistoryRecord> out;
  // The end is included when it lies a whole number of steps from the start: an hour in steps of
  // 20 seconds gives 181 samples.
  for (int64_t t = start; t <= end; t += step) out.push_back(Sample(t, level(t)));
  return out;
}

TEST(HistoryEstimate, SyntheticDrains) {
  const auto oneEveryMinute = [](int64_t t) {  // 1 % a minute, 60 % now
    return static_cast<int32_t>(60 + (kNow - t) / 60);
  };
  std::vector<HistoryRecord> afterCharge =
      Drain(kNow - 3600, kNow - 1500, 20, [](int64_t) { return -1; });
  const auto slow = Drain(kNow - 1200, kNow, 20, [](int64_t t) {  // 1 % per 4 minutes, 50 % now
    return static_cast<int32_t>(50 + (kNow - t) / 240);
  });
  afterCharge.insert(afterCharge.end(), slow.begin(), slow.end());
  // Stopping at kNow - 3601 avoids a second sample at kNow - 3600, where the slow hour begins.
  // Taken over both hours, 90 to 30 % in 120 minutes would suggest 60 minutes left, while the last
  // hour alone gives 180.
  std::vector<HistoryRecord> fastThenSlow = Drain(kNow - 7200, kNow - 3601, 20, [](int64_t t) {
    return static_cast<int32_t>(90 - (t - (kNow - 7200)) / 60);
  });
  const auto slowLastHour = Drain(
      kNow - 3600, kNow, 20, [](int64_t t) { return static_cast<int32_t>(30 + (kNow - t) / 360); });
  fastThenSlow.insert(fastThenSlow.end(), slowLastHour.begin(), slowLastHour.end());
  std::vector<HistoryRecord> withGap = Drain(kNow - 3600, kNow, 20, oneEveryMinute);
  // Sample 60 is at kNow - 2400 and sample 119 at kNow - 1220, so twenty minutes of readings give
  // way to one marker. The level goes on falling meanwhile, and the expected result stays 60
  // minutes.
  withGap.erase(withGap.begin() + 60, withGap.begin() + 120);
  withGap.insert(withGap.begin() + 60, Gap(kNow - 2400));
  std::vector<HistoryRecord> endsInGap = Drain(kNow - 3600, kNow - 20, 20, oneEveryMinute);
  endsInGap.push_back(Gap(kNow));

  // Cases without a value expect no estimate at all. A steady drain is refused when it covers only
  // 500 seconds or ended over an hour ago, and two samples are too few even 900 seconds apart.
  const struct {
    const char* name;
    std::vector<HistoryRecord> records;
    std::optional<int64_t> minutes;  // expected, within the rounding of whole percentages
  } cases[] = {
      {"1 % a minute from 60 %", Drain(kNow - 3600, kNow, 20, oneEveryMinute), 60},
      {"integer steps of a slow drain", slowLastHour, 30 * 6},
      {"only the drain since charging ended", afterCharge, 50 * 4},
      {"only the last hour", fastThenSlow, 30 * 6},
      {"across an outage", withGap, 60},
      {"charging now", Drain(kNow - 3600, kNow, 20, [](int64_t) { return -1; }), std::nullopt},
      {"router unreachable now", endsInGap, std::nullopt},
      {"level not falling", Drain(kNow - 3600, kNow, 20, [](int64_t) { return 70; }), std::nullopt},
      {"level rising without charging",
       Drain(kNow - 3600, kNow, 20,
             [](int64_t t) { return static_cast<int32_t>(90 - (kNow - t) / 120); }),
       std::nullopt},
      {"two samples", {Sample(kNow - 900, 60), Sample(kNow, 50)}, std::nullopt},
      {"under ten minutes", Drain(kNow - 500, kNow, 20, oneEveryMinute), std::nullopt},
      {"nothing recent", Drain(kNow - 9000, kNow - 3700, 20, oneEveryMinute), std::nullopt},
      {"empty at once",
       Drain(kNow - 1200, kNow, 20,
             [](int64_t t) { return static_cast<int32_t>((kNow - t) / 60); }),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<int64_t> seconds = EstimateTimeToEmpty(c.records, kNow);
    // An estimate where none is due fails as much as a missing one. The trace set above names the
    // case.
    ASSERT_EQ(seconds.has_value(), c.minutes.has_value());
    if (seconds) {
      const double expected = static_cast<double>(*c.minutes);
      // The tolerance is 3 % but at least one minute: 5.4 minutes for an expected 180, and one
      // minute where 0 is expected.
      EXPECT_NEAR(static_cast<double>(*seconds) / 60.0, expected, std::max(1.0, expected * 0.03));
    }
  }
}

TEST(HistoryEstimate, StoreUsesItsRecentRecords) {
  HistoryStore store("");
  for (const HistoryRecord& r : Drain(kNow - 7200, kNow, 20, [](int64_t t) {
         return static_cast<int32_t>(60 + (kNow - t) / 60);
       })) {
    store.Append(r);
  }
  // Asserted first because the next line dereferences the optional.
  ASSERT_TRUE(store.EstimateTimeToEmpty(kNow).has_value());
  EXPECT_NEAR(static_cast<double>(*store.EstimateTimeToEmpty(kNow)), 3600.0, 60.0);
  // Ten minutes without a poll: counted from now, ten minutes less.
  EXPECT_NEAR(static_cast<double>(*store.EstimateTimeToEmpty(kNow + 600)), 3000.0, 60.0);
}

}  // namespace
}  // namespace korvo
