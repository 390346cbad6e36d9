#include "tools/router-sim/router_simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tools/router-sim/euc_jp_encoder.h"
#include "tools/router-sim/http_request.h"
#include "tools/router-sim/router_pages.h"

namespace korvo::sim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxLoggedRequests = 10000;  // oldest dropped beyond this
constexpr size_t kMaxConnections = 128;       // more are closed at once
// Counted from the start of the connection and not restarted by new data, so a client trickling
// its request is cut off too.
constexpr auto kRequestTimeout = std::chrono::seconds(30);
constexpr int kSendTimeoutSeconds = 30;
constexpr int kLingerMs = 1000;  // reading what the client still sends before closing
constexpr size_t kEndlessRowsPerSend = 64;

// How an answer goes out.
enum class Delivery {
  Whole,        // send it, then close
  Nothing,      // close without answering (standby, CloseAtOnce)
  ResetMidway,  // send the first half, then reset the connection
  Drip,         // one byte at a time
  Silent,       // hold the connection, never answer
  Endless,      // send it, then rows for ever
};

// Bytes and delivery are kept apart so that a fault can change how an answer goes out without
// rebuilding it.
struct Answer {
  std::string bytes;
  Delivery delivery = Delivery::Whole;
};

// Owned by the connection list, while its thread uses a raw pointer to it. It may be destroyed
// only after the thread is joined; destroying a joinable std::thread ends the program.
struct Connection {
  int fd = -1;
  bool reading = true;  // still receiving its request
  // Set by the connection's own thread under the mutex as its last change here. It tells the
  // service thread that joining will not wait for long.
  bool finished = false;
  std::thread thread;
};

std::string Reason(int code) {
  switch (code) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 500:
      return "Internal Server Error";
    default:
      return "Error";
  }
}

// Status line and headers; no Content-Length when `length` is negative (a page that never
// ends).
std::string Headers(const char* version, int code, long length, const std::string& extra = {}) {
  std::string head = std::string(version) + " " + std::to_string(code) + " " + Reason(code) +
                     "\r\nServer: httpd\r\nContent-Type: text/html; charset=EUC-JP\r\n";
  if (length >= 0) head += "Content-Length: " + std::to_string(length) + "\r\n";
  // The extra text must be whole header lines, each with its CR LF, because more headers follow
  // directly.
  head += extra;
  head += "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
  return head;
}

std::string PageAnswer(int code, const std::string& utf8Page, const std::string& extra = {}) {
  // Encoding comes before the length is taken, since Content-Length counts the bytes sent: a
  // two-kanji word is 6 bytes in UTF-8 but 4 in EUC-JP.
  const std::string body = EncodeEucJp(utf8Page);
  return Headers("HTTP/1.1", code, static_cast<long>(body.size()), extra) + body;
}

std::string ErrorAnswer(int code, std::string_view message, const std::string& extra = {}) {
  return PageAnswer(code, MessagePage(std::to_string(code) + " " + Reason(code), message), extra);
}

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // connection into an error instead of a SIGPIPE that would end the process. A send that hits
    // the socket's timeout also fails and gives false.
    const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

struct RouterSimulator::Impl {
  explicit Impl(SimulatorOptions o) : options(o), rng(std::random_device{}()) {}

  SimulatorOptions options;
  mutable std::mutex mutex;
  std::condition_variable wake;  // drips and Stop
  RouterState state;
  Fault fault = Fault::None;
  // The setting for future reboots. The reboot command copies it to rebootForever, which describes
  // the reboot under way.
  bool rebootNeverReturns = false;
  bool running = false;
  bool stopping = false;
  bool rebooting = false;
  bool rebootForever = false;
  Clock::time_point rebootUntil;
  int listenFd = -1;
  std::vector<int> deadListeners;  // shut down; closed by the service thread that polls them
  // Kept once the first bind has settled it, also across Stop, so a listener opened again after a
  // reboot or a new Start has the port that clients know.
  uint16_t boundPort = 0;
  int wakePipe[2] = {-1, -1};
  std::thread service;
  std::list<std::unique_ptr<Connection>> connections;
  std::deque<std::string> log;
  // One id per form name, so loading a page again makes the ids of its earlier copy invalid.
  std::map<std::string, std::string> sessions;  // form name -> session id last issued
  std::mt19937_64 rng;
  Clock::time_point nextDemoTick;
  unsigned long demoTicks = 0;

  // --- listener ---------------------------------------------------------------------------

  bool OpenListenerLocked() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, options.address, &address.sin_addr) != 1) {
      close(fd);
      return false;
    }
    address.sin_port = htons(boundPort != 0 ? boundPort : options.port);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      close(fd);
      return false;
    }
    boundPort = ntohs(address.sin_port);
    listenFd = fd;
    return true;
  }

  // Compares the time itself, so the answer is right even before the service thread has cleared
  // the rebooting flag.
  bool DownLocked() const { return rebootForever || (rebooting && Clock::now() < rebootUntil); }

  // Opens or shuts the listener as the fault, standby and reboot state want it. Shutting a
  // listening socket makes the kernel refuse new connections at once.
  void UpdateListenerLocked() {
    const bool wanted =
        running && !stopping && fault != Fault::Refuse && !state.standby && !DownLocked();
    if (wanted && listenFd < 0) {
      if (OpenListenerLocked()) Wake();  // on failure the service thread tries again
    } else if (!wanted && listenFd >= 0) {
      // Not closed here, because the service thread may be polling this descriptor. If it were
      // closed, its number could be given to another socket in the meantime.
      shutdown(listenFd, SHUT_RDWR);
      deadListeners.push_back(listenFd);
      listenFd = -1;
      Wake();
    }
  }

  void Wake() {
    if (wakePipe[1] >= 0) {
      const char byte = 1;
      // The result can be ignored: the pipe does not block, and when it is full it already holds
      // bytes that wake the poll.
      [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
    }
  }

  // --- service thread: accepting, reboot end, demo, reaping -------------------------------

  void ServiceLoop() {
    for (;;) {
      int fd;
      std::list<std::unique_ptr<Connection>> done;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) return;
        // At this point the thread is not in poll, so the descriptors shut earlier can be closed.
        for (int dead : deadListeners) close(dead);
        deadListeners.clear();
        if (rebooting && !rebootForever && Clock::now() >= rebootUntil) rebooting = false;
        // Called on each round, which reopens the listener after a reboot and repeats an open that
        // failed.
        UpdateListenerLocked();
        if (options.demo && Clock::now() >= nextDemoTick) {
          DemoTickLocked();
          // Adding to the planned time instead of the current one keeps ticks from drifting. After
          // a delay, missed ticks are made up one per round.
          nextDemoTick += std::chrono::seconds(1);
        }
        for (auto it = connections.begin(); it != connections.end();) {
          // The next position is taken first, because splice moves the node into the other list
          // and its iterator would then walk that one.
          auto next = std::next(it);
          if ((*it)->finished) done.splice(done.end(), connections, it);
          it = next;
        }
        fd = listenFd;
      }
      // Joined without the mutex. The flag was seen under the lock, so these threads have already
      // released it and only have to return.
      for (auto& connection : done) connection->thread.join();
      done.clear();

      pollfd fds[2] = {{wakePipe[0], POLLIN, 0}, {fd, POLLIN, 0}};
      // Without a listener only the pipe is polled. The 100 ms limit bounds how late a reboot's
      // end, a demo tick or a retried open is noticed.
      poll(fds, fd >= 0 ? 2 : 1, 100);
      if (fds[0].revents & POLLIN) {
        char drain[64];
        // Empties the pipe until the non-blocking read fails; a byte left behind would make the
        // next poll return at once.
        while (read(wakePipe[0], drain, sizeof drain) > 0) {
        }
      }
      if (fd >= 0 && (fds[1].revents & POLLIN)) {
        std::lock_guard<std::mutex> lock(mutex);
        // The number cannot have been reused: only this thread closes listeners.
        if (fd == listenFd && !stopping) AcceptAllLocked();
      }
    }
  }

  void AcceptAllLocked() {
    for (;;) {
      // The client socket is left blocking, as SendAll relies on send waiting for room, up to the
      // timeout set below.
      const int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      // The count includes finished connections that the service thread has not yet joined.
      if (connections.size() >= kMaxConnections) {
        close(client);
        continue;
      }
      const timeval sendTimeout{kSendTimeoutSeconds, 0};
      setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
      auto connection = std::make_unique<Connection>();
      connection->fd = client;
      Connection* raw = connection.get();
      try {
        // The new thread starts while the mutex is held. Serve takes it before changing the
        // connection, so the entry is in the list by then.
        raw->thread = std::thread([this, raw] { Serve(raw); });
      } catch (const std::system_error&) {
        close(client);  // out of threads: this one is turned away
        continue;
      }
      connections.push_back(std::move(connection));
    }
  }

  void DemoTickLocked() {
    ++demoTicks;
    // About 1 % every three seconds down to 5 %, then charging back up, faster.
    if (state.charging) {
      // One step per tick takes 95 seconds from 5 to 100. Draining steps on every third tick and
      // needs 285 seconds for the way back.
      state.batteryPercent = std::min(100, state.batteryPercent + 1);
      if (state.batteryPercent >= 100) state.charging = false;
    } else if (demoTicks % 3 == 0) {
      state.batteryPercent = std::max(0, state.batteryPercent - 1);
      if (state.batteryPercent <= 5) state.charging = true;
    }
    if (demoTicks % 2 == 0) {
      // The remainder is 0, 1 or 2, so the step is -1, 0 or 1. The cast comes first because the
      // generator's type is unsigned.
      const int step = static_cast<int>(rng() % 3) - 1;
      state.radioLevel = std::clamp(state.radioLevel + step, 0, 6);
    }
    if (demoTicks % 37 == 0) {
      // WiMAX is listed twice, so it comes up in about half of the draws.
      static constexpr int kTypes[] = {2, 2, 1, 0};
      state.connectionType = kTypes[rng() % 4];
    }
  }

  // --- one connection ---------------------------------------------------------------------

  void Serve(Connection* connection) {
    // Read without the lock, which is fine because the field was set before this thread was
    // created.
    const int fd = connection->fd;
    std::string received;
    HttpRequest request;
    RequestParse parse = RequestParse::Incomplete;
    bool peerGone = false;
    const Clock::time_point deadline = Clock::now() + kRequestTimeout;
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      // Waits without the mutex, and at most 200 ms, so that Stop and the deadline are noticed
      // even when the client sends nothing.
      poll(&p, 1, 200);
      lock.lock();
      // Receiving and logging under the lock lets requests() know when all that was sent
      // has been taken in.
      char buffer[4096];
      for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
          received.append(buffer, static_cast<size_t>(n));
          // A full request is at most 16384 + 4 + 16384 = 32772 bytes, and this limit is 33792.
          // Past it the parser always has a verdict other than Incomplete, so leaving the inner
          // loop also ends the outer one.
          if (received.size() > kMaxHeaderBytes + kMaxBodyBytes + 1024) break;
          continue;
        }
        // The client closed or the connection failed. Data received before that is still parsed
        // below, so a client that sends its whole request and then shuts its sending side gets its
        // answer.
        if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
          peerGone = true;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
      }
      if (!received.empty()) parse = ParseHttpRequest(received, &request);
      if (parse != RequestParse::Incomplete || peerGone || stopping || Clock::now() >= deadline) {
        // Incomplete and malformed requests are logged too. A connection that sent nothing leaves
        // no entry.
        if (!received.empty()) LogLocked(received);
        connection->reading = false;
        break;
      }
      lock.unlock();
    }

    Answer answer;
    // The loop above is left only with the mutex held, which HandleLocked needs.
    if (stopping || parse == RequestParse::Incomplete) {
      answer.delivery = Delivery::Nothing;
    } else if (parse == RequestParse::Malformed) {
      answer.bytes = ErrorAnswer(400, "リクエストが正しくありません。");
    } else if (parse == RequestParse::TooLarge) {
      answer.bytes = ErrorAnswer(413, "リクエストが大きすぎます。");
    } else {
      answer = HandleLocked(request);
    }
    // Must be released before Deliver, which can last as long as the client stays and takes the
    // mutex itself; std::mutex cannot be locked twice by one thread.
    lock.unlock();

    Deliver(fd, answer);

    lock.lock();
    // Closing and clearing the field under one lock keeps Stop and QuietLocked from using a number
    // the system may have given to another socket.
    close(fd);
    connection->fd = -1;
    connection->finished = true;
    Wake();
  }

  void LogLocked(const std::string& raw) {
    log.push_back(raw);
    while (log.size() > kMaxLoggedRequests) log.pop_front();
  }

  // Cases that break go on to the orderly close at the end, while those that return leave the
  // socket to the close in Serve at once.
  void Deliver(int fd, const Answer& answer) {
    switch (answer.delivery) {
      case Delivery::Whole:
        SendAll(fd, answer.bytes);
        break;
      case Delivery::Nothing:
        break;
      case Delivery::ResetMidway: {
        SendAll(fd, std::string_view(answer.bytes).substr(0, answer.bytes.size() / 2));
        // Linger on with a time of zero makes close drop unsent data and send a reset instead of a
        // normal end.
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        return;  // the close that follows resets the connection
      }
      case Delivery::Drip:
        for (char byte : answer.bytes) {
          if (!SendAll(fd, std::string_view(&byte, 1))) return;
          std::unique_lock<std::mutex> lock(mutex);
          // Waiting on the condition variable releases the mutex between bytes and lets Stop cut
          // the wait short. At the default 1000 ms, a 3000-byte page takes about 50 minutes.
          if (wake.wait_for(lock, std::chrono::milliseconds(options.dripIntervalMs),
                            [this] { return stopping; })) {
            return;
          }
        }
        break;
      case Delivery::Silent:
        HoldUntilClosed(fd, -1);
        return;
      case Delivery::Endless: {
        if (!SendAll(fd, answer.bytes)) return;
        // Rows are sent in batches of 64: the first holds 1 to 64, the second 65 to 128. The stop
        // flag is checked once per batch.
        for (unsigned long row = 1;; row += kEndlessRowsPerSend) {
          std::string rows;
          for (size_t i = 0; i < kEndlessRowsPerSend; ++i) rows += EndlessRow(row + i);
          if (!SendAll(fd, EncodeEucJp(rows))) return;
          std::lock_guard<std::mutex> lock(mutex);
          if (stopping) return;
        }
      }
    }
    // Ends the answer but keeps receiving. Closing with unread input would send a reset, which can
    // destroy an answer the client has not read yet.
    shutdown(fd, SHUT_WR);
    HoldUntilClosed(fd, kLingerMs);
  }

  // Reads and drops what the client still sends until it closes, Stop shuts the socket, or
  // `timeoutMs` passes (-1: no time limit).
  void HoldUntilClosed(int fd, int timeoutMs) {
    // With a timeout of -1 this time lies in the past, so it is used only when a limit was given.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int wait = 1000;
      if (timeoutMs >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return;
        // Each wait is capped at one second so that the stop flag is looked at regularly, even
        // with no time limit.
        wait = static_cast<int>(std::min<long long>(left, 1000));
      }
      pollfd p{fd, POLLIN | POLLRDHUP, 0};
      if (poll(&p, 1, wait) > 0) {
        char buffer[1024];
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
      }
      std::lock_guard<std::mutex> lock(mutex);
      if (stopping) return;
    }
  }

  // --- the router's pages and commands ----------------------------------------------------

  std::string NewSessionLocked(const std::string& form) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    // Two 64-bit draws of 16 hex digits make an id of 32 characters. The lowest four bits come
    // first, so a draw ending in 2A starts with "a2".
    for (int i = 0; i < 2; ++i) {
      uint64_t bits = rng();
      for (int j = 0; j < 16; ++j, bits >>= 4) id.push_back(kHex[bits & 0xF]);
    }
    sessions[form] = id;
    return id;
  }

  bool IsAdmin(const HttpRequest& request) const {
    const auto credentials = request.BasicCredentials();
    // An empty password in the state never matches, so nobody counts as administrator before one
    // is set.
    return credentials && !state.adminPassword.empty() && credentials->first == "admin" &&
           credentials->second == state.adminPassword;
  }

  bool IsRemote(const HttpRequest& request) const {
    const auto credentials = request.BasicCredentials();
    return credentials && credentials->first == state.remoteUser &&
           credentials->second == state.remotePassword;
  }

  std::string Unauthorized() const {
    // The challenge header makes browsers ask for a user name and password.
    return ErrorAnswer(401, "認証に失敗しました。",
                       "WWW-Authenticate: Basic realm=\"WiMAX Router\"\r\n");
  }

  std::string SetupAnswerLocked() {
    return PageAnswer(200, SetupPasswordPage(NewSessionLocked("wizard_password_set")));
  }

  Answer StatusAnswerLocked(const std::string& prefix, bool crlf) {
    StatusPageOptions page;
    page.formPrefix = prefix;
    // Fresh ids for each load, stored under the names that StatusPageTail gives its forms.
    page.sessions.reboot = NewSessionLocked(prefix + "_reboot");
    page.sessions.standby = NewSessionLocked(prefix + "_standby");
    page.sessions.priority = NewSessionLocked(prefix + "_priority");
    page.withPermit = !(prefix == "info_btn" && fault == Fault::NoPermitOnInfoBtn);
    page.longLines = fault == Fault::LongLines;
    page.crlf = crlf;
    Answer answer;
    if (fault == Fault::Endless) {
      // A negative length leaves out Content-Length. The tail is not sent, and the table opened
      // here takes the rows Deliver goes on sending.
      answer.bytes = Headers("HTTP/1.1", 200, -1) + EncodeEucJp(StatusPageHead(state, page)) +
                     EncodeEucJp("<table class=\"item_table\">\n");
      answer.delivery = Delivery::Endless;
      return answer;
    }
    std::string body = EncodeEucJp(StatusPageHead(state, page) + StatusPageTail(page));
    if (fault == Fault::Undecodable) {
      // A half-width katakana character, which the router's EUC-JP readers do not take.
      const size_t at = body.find("K0123456789");
      // The bytes go in after "K0123", before the length is computed below, so Content-Length
      // counts them. The search works on encoded text because ASCII is the same in EUC-JP.
      if (at != std::string::npos) body.insert(at + 5, "\x8E\xB1");
    }
    answer.bytes = Headers("HTTP/1.1", 200, static_cast<long>(body.size())) + body;
    return answer;
  }

  // Checks credentials first, then the administrator password, then the session id, and changes
  // the state only after all three. An empty result is kept for standby, and RouteLocked turns it
  // into a close without an answer.
  std::string CommandAnswerLocked(const HttpRequest& request, const std::string& form, bool admin) {
    if (!(admin ? IsAdmin(request) : IsRemote(request))) return Unauthorized();
    // A router without its administrator password acts on no command.
    if (state.adminPassword.empty()) {
      return ErrorAnswer(403, "管理者パスワードが設定されていません。");
    }
    const auto issued = sessions.find(form);
    const std::optional<std::string> sent = request.FormField("SESSION_ID");
    if (issued == sessions.end() || !sent || *sent != issued->second) {
      return ErrorAnswer(403, "セッションが無効です。画面を読み込み直してください。");
    }
    // Takes what follows the last underscore, so "info_remote_main_reboot" gives "reboot".
    const std::string command = form.substr(form.rfind('_') + 1);
    if (command == "reboot") {
      rebooting = true;
      rebootForever = rebootNeverReturns;
      rebootUntil = Clock::now() + std::chrono::seconds(options.rebootSeconds);
      // Refuses new connections from now on. This answer still goes out, because its connection
      // was accepted before.
      UpdateListenerLocked();
      return PageAnswer(200, MessagePage("再起動", "再起動しています。しばらくお待ちください。"));
    }
    if (command == "standby") {
      // No command here ends standby. The listener comes back when SetState supplies a state
      // without it.
      state.standby = true;
      UpdateListenerLocked();
      return {};
    }
    // Whatever is neither reboot nor standby is the priority command. It swaps 1 and 2 and leaves
    // other connection types as they are.
    if (state.connectionType == 1) {
      state.connectionType = 2;
    } else if (state.connectionType == 2) {
      state.connectionType = 1;
    }
    return PageAnswer(200, MessagePage("優先接続切替", "優先接続を切り替えました。"));
  }

  std::string PasswordSetAnswerLocked(const HttpRequest& request) {
    const std::optional<std::string> password = request.FormField("INIT_PASSWD");
    const std::optional<std::string> retry = request.FormField("INIT_RETRY_PASSWD");
    // Works only while no password is set, so it cannot replace an existing one. A refusal is also
    // sent with status 200, and only the page text tells the two apart.
    if (state.adminPassword.empty() && password && retry && !password->empty() &&
        *password == *retry) {
      state.adminPassword = *password;
      return PageAnswer(200, MessagePage("設定完了", "管理者パスワードを設定しました。"));
    }
    return PageAnswer(200, MessagePage("設定エラー", "管理者パスワードを設定できませんでした。"));
  }

  Answer RouteLocked(const HttpRequest& request) {
    const std::string& path = request.path;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    auto page = [](std::string bytes) { return Answer{std::move(bytes), Delivery::Whole}; };
    // Gives an answer only when the method is wrong; nullopt means the request may go on.
    auto onlyGet = [&]() -> std::optional<Answer> {
      if (get) return std::nullopt;
      return page(ErrorAnswer(405, "この操作はできません。", "Allow: GET\r\n"));
    };
    auto onlyPost = [&]() -> std::optional<Answer> {
      if (post) return std::nullopt;
      return page(ErrorAnswer(405, "この操作はできません。", "Allow: POST\r\n"));
    };

    // Paths are compared whole, so one with a query string added ends in the 404 at the bottom.
    if (path == "/") {
      if (auto refused = onlyGet()) return *refused;
      return page(PageAnswer(200, RootPage(NewSessionLocked("login"))));
    }
    if (path == "/function/wimax/index.html") {
      if (auto refused = onlyGet()) return *refused;
      return page(PageAnswer(200, MakerPage()));
    }
    if (path == "/index.cgi/info_remote_main") {
      if (auto refused = onlyGet()) return *refused;
      // Here the credentials come before the setup page. The administrator's pages check the other
      // way round, as no administrator login can succeed before a password exists.
      if (!IsRemote(request)) return page(Unauthorized());
      if (state.adminPassword.empty()) return page(SetupAnswerLocked());
      return StatusAnswerLocked("info_remote_main", false);
    }
    if (path == "/index.cgi/info_btn" || path == "/index.cgi/wizard_step1") {
      if (auto refused = onlyGet()) return *refused;
      // Until its administrator password is set the router shows nothing but its setup page.
      if (state.adminPassword.empty()) return page(SetupAnswerLocked());
      if (!IsAdmin(request)) return page(Unauthorized());
      if (path == "/index.cgi/wizard_step1") return page(PageAnswer(200, WizardStep1Page()));
      // The administrator's page goes out with CR LF line ends, the remote page above with LF.
      return StatusAnswerLocked("info_btn", true);
    }
    if (path == "/index.cgi/wizard_password_set") {
      if (auto refused = onlyPost()) return *refused;
      return page(PasswordSetAnswerLocked(request));
    }
    static constexpr const char* kCommands[] = {"reboot", "standby", "priority"};
    for (const char* command : kCommands) {
      for (const bool admin : {true, false}) {
        // The same string serves as the path, the form name in the page and the key in the session
        // map, so all three have to change together.
        const std::string form = std::string(admin ? "info_btn_" : "info_remote_main_") + command;
        if (path != "/index.cgi/" + form) continue;
        if (auto refused = onlyPost()) return *refused;
        std::string bytes = CommandAnswerLocked(request, form, admin);
        // A router going to standby does not answer.
        return Answer{bytes, bytes.empty() ? Delivery::Nothing : Delivery::Whole};
      }
    }
    return page(ErrorAnswer(404, "ページが見つかりません。"));
  }

  // The router's answer, shaped by the fault mode. Faults change how it answers, never what
  // it does.
  Answer HandleLocked(const HttpRequest& request) {
    // Runs before the fault is applied, so a reboot command takes effect even when CloseAtOnce or
    // Status500 then replaces its answer.
    Answer answer = RouteLocked(request);
    switch (fault) {
      case Fault::CloseAtOnce:
        answer = Answer{{}, Delivery::Nothing};
        break;
      case Fault::ResetMidPage:
        // The test keeps a standby command unanswered: its delivery is Nothing and must stay so.
        if (answer.delivery == Delivery::Whole) answer.delivery = Delivery::ResetMidway;
        break;
      case Fault::NoStatusLine:
        if (answer.delivery == Delivery::Whole) {
          const size_t end = answer.bytes.find("\r\n\r\n");
          // Removes everything up to and including the blank line, so the client receives the bare
          // page.
          answer.bytes.erase(0, end == std::string::npos ? 0 : end + 4);
        }
        break;
      case Fault::Status500:
        answer = Answer{ErrorAnswer(500, "内部エラーが発生しました。"), Delivery::Whole};
        // ErrorAnswer begins with "HTTP/1.1", which is exactly the 8 bytes replaced here.
        answer.bytes.replace(0, 8, "HTTP/1.0");
        break;
      case Fault::Drip:
        if (answer.delivery == Delivery::Whole) answer.delivery = Delivery::Drip;
        break;
      case Fault::Silent:
        answer = Answer{{}, Delivery::Silent};
        break;
      default:
        break;
    }
    return answer;
  }

  // --- requests() and ClearRequests() -----------------------------------------------------

  // True when everything clients have sent so far has been taken in and logged: no
  // connection waits to be accepted and no connection still receiving has anything unread.
  bool QuietLocked() const {
    if (listenFd >= 0) {
      // A timeout of 0 only looks and does not wait, since the mutex is held here.
      pollfd p{listenFd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) return false;
    }
    // Unread bytes or an unseen close (which ends a partial request) both show as POLLIN.
    for (const auto& connection : connections) {
      // A connection that has its request is passed over. Bytes it still receives are dropped and
      // not logged, so waiting for them would serve nothing.
      if (!connection->reading || connection->fd < 0) continue;
      pollfd p{connection->fd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP))) return false;
    }
    return true;
  }

  // Returns with the mutex held, so the caller reads or clears the log before anything can be
  // added.
  std::unique_lock<std::mutex> LockWhenQuiet() const {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    std::unique_lock<std::mutex> lock(mutex);
    while (!QuietLocked() && Clock::now() < deadline) {
      // Released while sleeping, or the threads that must accept and log could not get on. After
      // two seconds the lock is returned even if clients are still sending.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
    return lock;
  }
};

RouterSimulator::RouterSimulator(SimulatorOptions options)
    : impl_(std::make_unique<Impl>(options)) {}

// The threads use the Impl, so they have to end before it is freed. Stop does nothing when the
// simulator is not running.
RouterSimulator::~RouterSimulator() {
  Stop();
}

// A second call while running changes nothing and returns true. On failure everything opened so
// far is closed, so the call can be repeated.
bool RouterSimulator::Start() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->running) return true;
  if (pipe2(impl_->wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // Bind first even when connections are to be refused, so the port is known.
  if (!impl_->OpenListenerLocked()) {
    close(impl_->wakePipe[0]);
    close(impl_->wakePipe[1]);
    impl_->wakePipe[0] = impl_->wakePipe[1] = -1;
    return false;
  }
  impl_->running = true;
  impl_->stopping = false;
  impl_->nextDemoTick = Clock::now() + std::chrono::seconds(1);
  // Shuts the listener just opened if the fault, standby or a reboot calls for it.
  impl_->UpdateListenerLocked();
  // The thread starts with the mutex held and waits at its first lock until Start returns.
  impl_->service = std::thread([impl = impl_.get()] { impl->ServiceLoop(); });
  return true;
}

void RouterSimulator::Stop() {
  std::list<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->running) return;
    impl_->stopping = true;
    // Only shut, not closed, because the service thread may still be polling it.
    if (impl_->listenFd >= 0) shutdown(impl_->listenFd, SHUT_RDWR);
    // Unblocks every connection thread, whatever it is waiting for.
    for (const auto& connection : impl_->connections) {
      if (connection->fd >= 0) shutdown(connection->fd, SHUT_RDWR);
    }
    impl_->wake.notify_all();
    impl_->Wake();
  }
  // Joined without the mutex, which ServiceLoop needs in order to see the stop flag.
  impl_->service.join();
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // With the service thread gone, nothing adds connections any more. They are moved out so that
    // the joins run without the mutex, which Serve takes to finish.
    connections.swap(impl_->connections);
  }
  for (auto& connection : connections) connection->thread.join();
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->listenFd >= 0) close(impl_->listenFd);
  impl_->listenFd = -1;
  for (int dead : impl_->deadListeners) close(dead);
  impl_->deadListeners.clear();
  close(impl_->wakePipe[0]);
  close(impl_->wakePipe[1]);
  impl_->wakePipe[0] = impl_->wakePipe[1] = -1;
  // Clearing both flags after the threads are gone allows Start to be called again.
  impl_->running = false;
  impl_->stopping = false;
}

uint16_t RouterSimulator::port() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // 0 until a bind has succeeded; after Stop it still gives the last port.
  return impl_->boundPort;
}

std::string RouterSimulator::hostText() const {
  return std::string(impl_->options.address) + ":" + std::to_string(port());
}

RouterState RouterSimulator::state() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->state;
}

void RouterSimulator::SetState(const RouterState& state) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Replaces the whole state, passwords included. To change one field, read state() first and pass
  // back the altered copy. Session ids and a reboot under way are not touched.
  impl_->state = state;
  impl_->UpdateListenerLocked();
}

void RouterSimulator::SetFault(Fault fault) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Counts for answers built from now on. One already being delivered keeps its delivery, so a
  // silent or endless connection goes on.
  impl_->fault = fault;
  impl_->UpdateListenerLocked();
}

void RouterSimulator::SetRebootNeverReturns(bool never) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->rebootNeverReturns = never;
  // Switching the setting off also ends a reboot that was to last for ever, and the listener opens
  // again below. A timed reboot runs on to its end.
  if (!never && impl_->rebootForever) {
    impl_->rebootForever = false;
    impl_->rebooting = false;
  }
  impl_->UpdateListenerLocked();
}

std::vector<std::string> RouterSimulator::requests() const {
  const std::unique_lock<std::mutex> lock = impl_->LockWhenQuiet();
  return std::vector<std::string>(impl_->log.begin(), impl_->log.end());
}

void RouterSimulator::ClearRequests() {
  // Waiting first keeps a request sent before this call from being logged after the clearing.
  const std::unique_lock<std::mutex> lock = impl_->LockWhenQuiet();
  impl_->log.clear();
}

std::string RouterSimulator::sessionIdFor(const std::string& formName) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const auto it = impl_->sessions.find(formName);
  // Empty when no page holding that form has been served yet.
  return it == impl_->sessions.end() ? std::string() : it->second;
}

}  // namespace korvo::sim
