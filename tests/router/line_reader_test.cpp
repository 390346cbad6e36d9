// Line splitting of received pages over a socket pair.
#include "router/line_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvo {
namespace {

class SocketPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    // A receive that waits for bytes that never come fails instead of hanging the test.
    timeval tv{0, 300 * 1000};
    ASSERT_EQ(setsockopt(fds_[0], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv), 0);
  }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Write(const std::string& text) {
    ASSERT_EQ(write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseWriter() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  // Every line up to the end of the stream.
  std::vector<std::string> ReadAll(LineReader& reader) {
    std::vector<std::string> lines;
    char buffer[kLineBufferSize];
    int got;
    while ((got = reader.ReadLine(buffer)) > 0) {
      EXPECT_EQ(buffer[got], '\0');
      lines.emplace_back(buffer, static_cast<size_t>(got));
    }
    EXPECT_EQ(got, 0);
    return lines;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(SocketPair, SplitsAtLineFeedsAndAtTheEnd) {
  Write("a\nbb\r\n\nccc");
  CloseWriter();
  LineReader reader(fds_[0]);
  EXPECT_EQ(ReadAll(reader), (std::vector<std::string>{"a\n", "bb\r\n", "\n", "ccc"}));
  char buffer[kLineBufferSize];
  EXPECT_EQ(reader.ReadLine(buffer), 0);  // stays at the end
}

TEST_F(SocketPair, LongLinesAreCutAt4094Bytes) {
  // Lines that straddle several receives, and one far longer than the receive buffer.
  const std::string first(3000, 'a');
  const std::string second(9000, 'b');
  Write(first + "\n" + second + "\n");
  CloseWriter();
  LineReader reader(fds_[0]);
  const auto lines = ReadAll(reader);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], first + "\n");
  EXPECT_EQ(lines[1], std::string(4094, 'b'));
  EXPECT_EQ(lines[2], std::string(4094, 'b'));
  EXPECT_EQ(lines[3], std::string(9000 - 2 * 4094, 'b') + "\n");
  EXPECT_EQ(reader.received(), first.size() + second.size() + 2);
}

TEST_F(SocketPair, TakesAWholePageInOneReceive) {
  // A page of a few KB, lines of every length up to the cut, waiting whole in the socket.
  std::string page;
  for (size_t n = 0; page.size() < 12 * 1024; n = (n * 7 + 13) % 5000) {
    page += std::string(n, 'x') + "\n";
  }
  Write(page);
  LineReader reader(fds_[0]);
  char buffer[kLineBufferSize];
  ASSERT_GT(reader.ReadLine(buffer), 0);
  EXPECT_EQ(reader.received(), page.size());
  // The line rules are those of any receive: split at line feeds, cut at 4094 bytes.
  std::string joined(buffer);
  int got;
  while ((got = reader.ReadLine(buffer)) > 0) {
    ASSERT_LE(static_cast<size_t>(got), kMaxLineBytes);
    const std::string_view line(buffer, static_cast<size_t>(got));
    EXPECT_TRUE(line.back() == '\n' || line.size() == kMaxLineBytes);
    joined += line;
    if (joined.size() == page.size()) break;
  }
  EXPECT_EQ(joined, page);
}

TEST_F(SocketPair, SaysWhyItGaveUp) {
  LineReader silent(fds_[0]);
  char buffer[kLineBufferSize];
  EXPECT_EQ(silent.ReadLine(buffer), -1);
  EXPECT_EQ(silent.error(), EAGAIN);  // the receive's time-out
  LineReader late(fds_[0], std::chrono::steady_clock::now() - std::chrono::milliseconds(1));
  EXPECT_EQ(late.ReadLine(buffer), -1);
  EXPECT_EQ(late.error(), ETIMEDOUT);  // the whole answer's deadline
}

TEST_F(SocketPair, PeerClosedBeforeAnything) {
  CloseWriter();
  LineReader reader(fds_[0]);
  char buffer[kLineBufferSize];
  EXPECT_EQ(reader.ReadLine(buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(SocketPair, HandsOverReceivedLinesWithoutWaiting) {
  // The peer stays open: only the incomplete last line needs another receive, which times out.
  Write("<p>one</p>\n</BODY>\npartial");
  LineReader reader(fds_[0]);
  char buffer[kLineBufferSize];
  EXPECT_EQ(reader.ReadLine(buffer), 11);
  EXPECT_STREQ(buffer, "<p>one</p>\n");
  EXPECT_EQ(reader.ReadLine(buffer), 8);
  EXPECT_STREQ(buffer, "</BODY>\n");
  EXPECT_EQ(reader.ReadLine(buffer), -1);
}

TEST_F(SocketPair, NoReceiveStartsAfterTheDeadline) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  // Waiting bytes are not taken once the deadline has passed.
  Write("xx");
  LineReader late(fds_[0], steady_clock::now() - milliseconds(1));
  char buffer[kLineBufferSize];
  EXPECT_EQ(late.ReadLine(buffer), -1);
  EXPECT_EQ(late.received(), 0u);

  // A peer that trickles one byte every few milliseconds never lets a receive time out; the
  // deadline still ends the line it is in the middle of. The writer gives up after a few
  // seconds, so a reader that ignored the deadline would see a whole line or the end instead.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000 && !stop.load(); ++i) {
      if (write(fds_[1], "x", 1) != 1) break;
      std::this_thread::sleep_for(milliseconds(2));
    }
    [[maybe_unused]] const ssize_t n = write(fds_[1], "\n", 1);
  });
  LineReader reader(fds_[0], steady_clock::now() + milliseconds(100));
  EXPECT_EQ(reader.ReadLine(buffer), -1);
  EXPECT_GT(reader.received(), 2u);
  stop.store(true);
  writer.join();
}

}  // namespace
}  // namespace korvo
