// The router's answer to a page read, as the router client reads it from its socket: the
// status line, then line by line until the router closes the connection or a line ends the
// body. The bytes come from another thread over a socketpair, so the reader sees the short
// receives and the end of stream of a real connection.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "router/line_reader.h"
#include "router/link_types.h"
#include "router/page_state.h"
#include "router/request_builder.h"
#include "router/router_client.h"

namespace {

// The router's side of the connection: one thread, kept for every input because starting a
// thread for each would cost more than the read it feeds.
class RouterThread {
 public:
  RouterThread() : thread_([this] { Run(); }) {}
  ~RouterThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // Sends `data` on `fd` and then closes `fd`, as a router that answers and hangs up.
  void Start(int fd, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    fd_ = fd, data_ = data, size_ = size, busy_ = true;
    wake_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return !busy_; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stop_ || busy_; });
      if (stop_) return;
      const int fd = fd_;
      const uint8_t* data = data_;
      const size_t size = size_;
      lock.unlock();
      size_t sent = 0;
      while (sent < size) {
        // Uneven pieces, so lines straddle receives.
        const size_t piece = std::min<size_t>(size - sent, 1 + (sent * 7 + 13) % 4096);
        const ssize_t n = send(fd, data + sent, piece, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the reader has gone
        sent += static_cast<size_t>(n);
      }
      close(fd);
      lock.lock();
      busy_ = false;
      wake_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool busy_ = false;
  int fd_ = -1;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  std::thread thread_;
};

RouterThread& Router() {
  static RouterThread router;
  return router;
}

// One connection whose far end sends the answer from the router thread. The reader's end is
// closed first on destruction, so a send still blocked on a full socket gives up.
class FakeRouter {
 public:
  FakeRouter(const uint8_t* data, size_t size) {
    FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) == 0);
    Router().Start(fds_[1], data, size);
  }
  ~FakeRouter() {
    close(fds_[0]);
    Router().Wait();
  }
  FakeRouter(const FakeRouter&) = delete;
  FakeRouter& operator=(const FakeRouter&) = delete;

  int fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

class NoResolver : public korvo::Resolver {
 public:
  std::optional<uint32_t> ResolveIpv4(const std::string&, uint16_t) override {
    return std::nullopt;
  }
};

bool EndsBody(std::string_view line) {
  return line.find("</body>") != std::string_view::npos ||
         line.find("</BODY>") != std::string_view::npos;
}

// Reads every line and checks the reader's contract; returns the lines.
std::vector<std::string> ReadAllLines(const uint8_t* data, size_t size) {
  FakeRouter router(data, size);
  korvo::LineReader reader(router.fd());
  std::vector<std::string> lines;
  std::string joined;
  char buffer[korvo::kLineBufferSize];
  while (true) {
    std::memset(buffer, 'x', sizeof buffer);
    const int n = reader.ReadLine(buffer);
    FUZZ_CHECK(n >= 0);  // a socketpair has no errors to report
    FUZZ_CHECK(static_cast<size_t>(n) <= korvo::kMaxLineBytes);
    FUZZ_CHECK(buffer[n] == '\0');
    if (n == 0) break;
    const std::string_view line(buffer, static_cast<size_t>(n));
    // A line feed only ever ends a line; a line without one is full, or the last.
    const size_t feed = line.find('\n');
    FUZZ_CHECK(feed == std::string_view::npos || feed + 1 == line.size());
    lines.emplace_back(line);
    joined.append(line);
  }
  FUZZ_CHECK(reader.ReadLine(buffer) == 0);  // the end stays the end
  // Nothing lost, nothing doubled, nothing reordered.
  FUZZ_CHECK(joined.size() == size);
  FUZZ_CHECK(size == 0 || std::memcmp(joined.data(), data, size) == 0);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    FUZZ_CHECK(lines[i].back() == '\n' || lines[i].size() == korvo::kMaxLineBytes);
  }
  return lines;
}

// What reading the page of these lines must give: the lines fed one by one up to the first
// unusable one or the first that ends the body, as the router client's rules say.
korvo::LinkResult ExpectedPage(const std::vector<std::string>& lines, korvo::RouterStatus* status,
                               korvo::PageState& state) {
  state.PreparePermitCheck();
  state.set_setup_page_seen(false);
  state.SetStatusTarget(status);
  state.BeginPage();
  korvo::LinkResult result = korvo::kLinkOk;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (state.FeedLine(lines[i].c_str(), lines[i].size()) != korvo::kLinkOk) {
      result = korvo::kLinkPageUnusable;
      break;
    }
    if (i > 0 && EndsBody(lines[i])) break;
  }
  state.SetStatusTarget(nullptr);
  return state.setup_page_seen() ? korvo::kLinkRefused : result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines = ReadAllLines(data, size);

  FakeRouter router(data, size);
  korvo::LineReader reader(router.fd());
  char statusLine[korvo::kLineBufferSize];
  const int length = reader.ReadLine(statusLine);
  FUZZ_CHECK(length >= 0);
  const int code =
      korvo::ParseStatusCode(std::string_view(statusLine, static_cast<size_t>(length)));
  FUZZ_CHECK(code == -1 || (code >= 0 && code <= 100000));
  if (code != 200) return 0;

  korvo::RouterClient client("127.0.0.1", "127.0.0.1", std::make_shared<NoResolver>());
  korvo::PageState& state = client.pageState();
  korvo::RouterStatus status;
  state.PreparePermitCheck();
  state.set_setup_page_seen(false);
  state.SetStatusTarget(&status);
  const korvo::LinkResult result = client.ReadPage(reader, statusLine, static_cast<size_t>(length));
  state.SetStatusTarget(nullptr);
  FUZZ_CHECK(result == korvo::kLinkOk || result == korvo::kLinkRefused ||
             result == korvo::kLinkPageUnusable);
  if (size > korvo::kMaxPageBytes) return 0;  // cut off by the page limit, which is tested apart

  korvo::PageState expectedState;
  korvo::RouterStatus expectedStatus;
  FUZZ_CHECK(result == ExpectedPage(lines, &expectedStatus, expectedState));
  FUZZ_CHECK(state.permit() == expectedState.permit());
  FUZZ_CHECK(status.firmware_version == expectedStatus.firmware_version);
  FUZZ_CHECK(status.battery_bars == expectedStatus.battery_bars);
  FUZZ_CHECK(status.battery_percent == expectedStatus.battery_percent);
  FUZZ_CHECK(status.connection_text == expectedStatus.connection_text);
  FUZZ_CHECK(status.radio_level == expectedStatus.radio_level);
  FUZZ_CHECK(status.wan_address == expectedStatus.wan_address);
  FUZZ_CHECK(status.domain_name == expectedStatus.domain_name);
  return 0;
}
