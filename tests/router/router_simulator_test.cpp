// The router simulator on the wire, through plain sockets on 127.0.0.1: the pages in EUC-JP,
// the two accounts, the session ids of the command forms, reboot and standby, the password
// setup, the fault modes and the log of raw requests.
#include "tools/router-sim/router_simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/encodings.h"
#include "tools/router-sim/http_request.h"

namespace korvo::sim {
namespace {

// Basic credentials as the program sends them.
std::string Auth(const std::string& user, const std::string& password) {
  // The colon goes in before encoding, so the Base64 text covers the whole pair. The result is a
  // complete header line with its own CRLF, which lets Get and Post paste it between other lines;
  // an empty string in its place simply leaves the header out.
  const std::string joined = user + ":" + password;
  return "Authorization: Basic " + Base64Encode(joined.data(), joined.size()) + "\r\n";
}

// The status page and its info_remote_main forms take kRemote, info_btn and the wizard take
// kAdmin. The password in kAdmin has to match the one the fixture's Begin stores, or every
// administrator request here turns into a 401.
const std::string kRemote = Auth("quiet-fawn", "quiet-fawn");
const std::string kAdmin = Auth("admin", "secret");

// Without `auth` the request carries no credentials. The last CRLF is the empty line that ends the
// header, so a non-empty `auth` must end its own line.
std::string Get(const std::string& path, const std::string& auth = {}) {
  return "GET " + path + " HTTP/1.0\r\nConnection: Keep-Alive\r\n" + auth + "\r\n";
}

// A command post as the program sends it, with the line end and empty line after the body
// that Content-Length does not count.
std::string Post(const std::string& path, const std::string& auth, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHOST: korvo.setup\r\nConnection: keep-alive\r\n" + auth +
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body + "\r\n\r\n";
}

std::string CommandBody(const std::string& sessionId) {
  return "DISABLED_CHECKBOX=&CHECK_ACTION_MODE=1&SESSION_ID=" + sessionId;
}

// A connected socket, or -1 with errno set.
int Connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Bounds each receive at five seconds, so a connection on which nothing arrives ends with an
  // error instead of hanging the test run.
  const timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // close may overwrite errno, and Refused and Exchange both read it after this function
    // returns.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Only ECONNREFUSED counts as refused. Another failure, such as running out of descriptors, gives
// false, just as a connection that was made does.
bool Refused(uint16_t port) {
  const int fd = Connect(port);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == ECONNREFUSED;
}

struct Reply {
  std::string bytes;  // everything received
  int error = 0;      // errno of the receive that ended the reply, 0 at a clean close
};

// Sends one request on a connection of its own and reads until the peer closes, an error occurs or
// `limit` is reached. The limit is tested before each receive, so the reply can exceed it by up to
// 8191 bytes. Stopping at the limit leaves `error` at 0, as a clean close does; a failed connect
// gives its errno and no bytes.
Reply Exchange(uint16_t port, const std::string& request, size_t limit = 4 << 20) {
  Reply reply;
  const int fd = Connect(port);
  if (fd < 0) {
    reply.error = errno;
    return reply;
  }
  // If the peer has already closed, a plain send could raise SIGPIPE and end the whole test
  // program; with this flag it fails with EPIPE instead.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[8192];
  while (reply.bytes.size() < limit) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) reply.error = errno;
    // Zero is the peer's clean close and leaves `error` at 0. After an error the bytes received so
    // far are kept, which the ResetMidPage check depends on.
    if (n <= 0) break;
    reply.bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return reply;
}

// With no CRLF in the reply the whole text comes back, since substr takes npos as "to the end"; an
// empty reply gives "".
std::string StatusLine(const std::string& reply) {
  return reply.substr(0, reply.find("\r\n"));
}

std::string Body(const std::string& reply) {
  const size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// Each line keeps its LF, and a last line without one is kept too: "a\nb" gives "a\n" and "b".
// Joining the lines gives back the text, and line sizes include the LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    const size_t end = lf == std::string::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// The page decoded with the program's own EUC-JP decoder, in lines of at most 4094 bytes as
// the program reads them; "" when a piece fails to decode.
std::string DecodedBody(const std::string& reply) {
  std::string text;
  for (const std::string& line : Lines(Body(reply))) {
    // A line of 5000 bytes is decoded as pieces of 4094 and 906 bytes. The cut counts bytes, not
    // characters.
    for (size_t at = 0; at < line.size(); at += 4094) {
      char out[kDecodedLineSize];
      // One failed piece discards the whole page, so a caller sees "" rather than a text with a
      // gap. A reply without a body gives "" as well.
      if (DecodeEucJp(line.substr(at, 4094).c_str(), out) < 0) return {};
      text += out;
    }
  }
  return text;
}

// Label and value are matched as one string with the closing tag, so a value standing in another
// row, or a longer value that starts the same way, does not pass.
std::string Row(const std::string& label, const std::string& value) {
  return "<td class=\"small_item_td\">" + label + "</td><td class=\"small_item_td2\">" + value +
         "</td>";
}

// Value of the SESSION_ID input that follows the form `name` on a decoded page.
std::string SessionAfterForm(const std::string& page, const std::string& name) {
  // The closing quote is part of the search, so a name that is only the beginning of another
  // form's name does not match that form.
  const size_t form = page.find("<form name=\"" + name + "\"");
  if (form == std::string::npos) return {};
  const std::string marker =
      "<input type=\"hidden\" id=\"SESSION_ID\" name=\"SESSION_ID\" value=\"";
  // Every form uses the same input id, so the search starts at the form and takes the first input
  // after it. This relies on each form carrying an input of its own.
  const size_t input = page.find(marker, form);
  if (input == std::string::npos) return {};
  const size_t start = input + marker.size();
  return page.substr(start, page.find('"', start) - start);
}

// Every test gets a simulator of its own, started with an administrator password, because without
// one the authenticated pages are all the password setup page. A test that needs other options
// calls Begin again, after which session ids taken from the earlier simulator are of no use.
class RouterSimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin({}); }
  void Begin(SimulatorOptions options) {
    // The new simulator is constructed before the assignment destroys the old one, and it is
    // started only after that.
    sim_ = std::make_unique<RouterSimulator>(options);
    ASSERT_TRUE(sim_->Start());
    RouterState state = sim_->state();
    state.adminPassword = "secret";
    sim_->SetState(state);
  }
  // Edits a copy of the current state and hands it back whole, so fields that `edit` leaves alone
  // keep their values, including those set by an earlier Change.
  template <typename Edit>
  void Change(Edit edit) {
    RouterState state = sim_->state();
    edit(state);
    sim_->SetState(state);
  }
  Reply Send(const std::string& request) { return Exchange(sim_->port(), request); }
  // Drops the status line, so a 401 page comes back as text like any other, and "" stands for no
  // reply, no body or a failed decode. A check that something is absent from the page means little
  // unless the page is known not to be empty.
  std::string Page(const std::string& path, const std::string& auth) {
    return DecodedBody(Send(Get(path, auth)).bytes);
  }

  std::unique_ptr<RouterSimulator> sim_;
};

TEST_F(RouterSimulatorTest, StatusPageIsEucJpWithTheRoutersSections) {
  const Reply reply = Send(Get("/index.cgi/info_remote_main", kRemote));
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(StatusLine(reply.bytes), "HTTP/1.1 200 OK");
  EXPECT_NE(reply.bytes.find("charset=EUC-JP"), std::string::npos);
  // "電池残量" in EUC-JP on the wire, not UTF-8.
  EXPECT_NE(reply.bytes.find("\xC5\xC5\xC3\xD3\xBB\xC4\xCE\xCC"), std::string::npos);
  EXPECT_EQ(reply.bytes.find("\xE9\x9B\xBB"), std::string::npos);  // UTF-8 lead of 電

  const std::string page = DecodedBody(reply.bytes);
  ASSERT_FALSE(page.empty()) << "a line did not decode";
  size_t at = 0;
  for (const char* heading : {"<h2>装置情報</h2>", "<h2>電池残量</h2>", "<h2>接続状態</h2>",
                              "<h2>WAN側状態(IPv4)</h2>", "<h2>無線情報</h2>"}) {
    // The search resumes where the last heading was found, so a heading that comes too early is
    // reported as missing. After a miss `at` stays put, and the remaining headings are still
    // checked.
    const size_t found = page.find(heading, at);
    EXPECT_NE(found, std::string::npos) << heading << " missing or out of order";
    if (found != std::string::npos) at = found;
  }
  for (const std::string& row :
       {Row("ファームウェアバージョン", "2.3.1"),
        Row("ファームウェア更新通知", "最新のファームウェアです"),
        Row("電池残量", "■■■■■■■■□□（80％）"), Row("接続状態", "インターネット利用可能(WiMAX)"),
        Row("電波状態", "レベル：4"), Row("IPアドレス／ネットマスク", "10.64.12.7/255.255.255.0"),
        Row("ドメイン名", "wimax.example.ne.jp"), Row("WiFi WAN側連動", "enable")}) {
    EXPECT_NE(page.find(row), std::string::npos) << row;
  }
  EXPECT_NE(page.find("<input type=\"hidden\" id=\"PERMIT_MODEL\" name=\"PERMIT_MODEL\" "
                      "value=\"enable\">"),
            std::string::npos);
  for (const char* form :
       {"info_remote_main_reboot", "info_remote_main_standby", "info_remote_main_priority"}) {
    // Serving a page issues new ids, so the simulator's ids are compared before any other page is
    // requested.
    EXPECT_EQ(SessionAfterForm(page, form), sim_->sessionIdFor(form)) << form;
  }
  // The closing tags show that the page arrived to its end and was not cut short.
  EXPECT_NE(page.find("</body>\n</html>\n"), std::string::npos);
}

TEST_F(RouterSimulatorTest, StatusPageShowsTheState) {
  struct Case {
    const char* what;
    // A plain function pointer: the edits have to be lambdas without captures.
    void (*edit)(RouterState&);
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  };
  const std::string permitInput = "id=\"PERMIT_MODEL\" name=\"PERMIT_MODEL\"";
  const Case cases[] = {
      {"charging, empty",
       [](RouterState& s) {
         // While charging, the row shows （充電中） where the percentage would be, and at 0 percent all
         // ten squares are empty.
         s.batteryPercent = 0;
         s.charging = true;
       },
       {Row("電池残量", "□□□□□□□□□□（充電中）")},
       {}},
      {"full, update, link off",
       [](RouterState& s) {
         s.batteryPercent = 100;
         s.firmwareUpdate = true;
         s.wifiWanLink = false;
       },
       {Row("電池残量", "■■■■■■■■■■（100％）"), Row("WiFi WAN側連動", "disable"),
        "<td class=\"small_item_td2\">新ファームウェアへ更新可能"},
       {}},
      {"public wireless LAN, other model",
       [](RouterState& s) {
         s.connectionType = 1;
         s.radioLevel = 0;
         // Five percent is expected to show one filled square of ten, not none; 80 percent shows
         // eight and 100 shows ten.
         s.batteryPercent = 5;
         s.permit = Permit::Other;
       },
       {Row("接続状態", "インターネット利用可能(公衆無線LAN)"), Row("電波状態", "レベル：0"),
        Row("電池残量", "■□□□□□□□□□（5％）"), permitInput + " value=\"disable\">"},
       {}},
      {"not connected, no permit input",
       [](RouterState& s) {
         s.connectionType = 0;
         // Absent drops the input from the page, while Other keeps it with the value "disable".
         // The text looked for here therefore stops before the value, so that an input with any
         // value would fail the case.
         s.permit = Permit::Absent;
       },
       {Row("接続状態", "インターネット未接続")},
       {permitInput}},
      {"texts are escaped",
       [](RouterState& s) { s.domainName = "a<b>&\"c"; },
       {Row("ドメイン名", "a&lt;b&gt;&amp;&quot;c")},
       {"a<b>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The simulator keeps its state from case to case, so each one starts from the defaults;
    // otherwise the charging set by the first would still show in the second. The password is set
    // again because the defaults would bring up the setup page.
    Change([](RouterState& s) { s = RouterState{.adminPassword = "secret"}; });
    Change(c.edit);
    const std::string page = Page("/index.cgi/info_remote_main", kRemote);
    // An empty page would pass every check for absent text.
    ASSERT_FALSE(page.empty());
    for (const std::string& text : c.shown) EXPECT_NE(page.find(text), std::string::npos) << text;
    for (const std::string& text : c.absent) EXPECT_EQ(page.find(text), std::string::npos) << text;
  }
}

TEST_F(RouterSimulatorTest, AccountsAndTheirPages) {
  struct Case {
    std::string request;
    const char* expected;
  };
  // Valid credentials are refused on the other account's pages, and a shortened password or a user
  // name in another case does not match. The two posts carry an id that was not issued and still
  // get 401, not 403, so the account is checked before the session id. With the right account an
  // unknown path gives 404 and a GET of a command path 405.
  const Case cases[] = {
      {Get("/index.cgi/info_remote_main"), "HTTP/1.1 401 Unauthorized"},
      {Get("/index.cgi/info_remote_main", Auth("quiet-fawn", "wrong")),
       "HTTP/1.1 401 Unauthorized"},
      {Get("/index.cgi/info_remote_main", kAdmin), "HTTP/1.1 401 Unauthorized"},
      {Get("/index.cgi/info_remote_main", "Authorization: Basic !!!\r\n"),
       "HTTP/1.1 401 Unauthorized"},
      {Get("/index.cgi/info_btn", kRemote), "HTTP/1.1 401 Unauthorized"},
      {Get("/index.cgi/info_btn", Auth("admin", "secre")), "HTTP/1.1 401 Unauthorized"},
      {Get("/index.cgi/info_btn", Auth("Admin", "secret")), "HTTP/1.1 401 Unauthorized"},
      {Get("/index.cgi/wizard_step1"), "HTTP/1.1 401 Unauthorized"},
      {Get("/index.cgi/info_btn", kAdmin), "HTTP/1.1 200 OK"},
      {Get("/index.cgi/wizard_step1", kAdmin), "HTTP/1.1 200 OK"},
      {Get("/"), "HTTP/1.1 200 OK"},
      {Get("/function/wimax/index.html"), "HTTP/1.1 200 OK"},
      {Get("/index.cgi/fw_main", kAdmin), "HTTP/1.1 404 Not Found"},
      {Get("/index.cgi/info_btn_reboot", kAdmin), "HTTP/1.1 405 Method Not Allowed"},
      {Post("/index.cgi/info_btn_reboot", kRemote, CommandBody("x")), "HTTP/1.1 401 Unauthorized"},
      {Post("/index.cgi/info_remote_main_priority", kAdmin, CommandBody("x")),
       "HTTP/1.1 401 Unauthorized"},
      {"BREW /pot\r\n\r\n", "HTTP/1.1 400 Bad Request"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const Reply reply = Send(c.request);
    EXPECT_EQ(StatusLine(reply.bytes), c.expected);
    // A 401 has to name the scheme the client should use, so the header is checked on each refused
    // request. The spaces around the number tie the match to the status code.
    if (StatusLine(reply.bytes).find(" 401 ") != std::string::npos) {
      EXPECT_NE(reply.bytes.find("WWW-Authenticate: Basic"), std::string::npos);
    }
  }
  EXPECT_EQ(sim_->state().connectionType, 2);  // no refused post had an effect
}

TEST_F(RouterSimulatorTest, AdministratorPageCarriesTheCommandForms) {
  const std::string page = Page("/index.cgi/info_btn", kAdmin);
  ASSERT_FALSE(page.empty());
  EXPECT_NE(page.find("id=\"PERMIT_MODEL\""), std::string::npos);
  EXPECT_NE(page.find(Row("電池残量", "■■■■■■■■□□（80％）")), std::string::npos);
  for (const char* form : {"info_btn_reboot", "info_btn_standby", "info_btn_priority"}) {
    const std::string id = SessionAfterForm(page, form);
    // SessionAfterForm returns "" when the form or its input is missing. This check keeps such a
    // result from being taken for an id.
    EXPECT_FALSE(id.empty()) << form;
    EXPECT_LE(id.size(), 32u) << form;
    EXPECT_EQ(id, sim_->sessionIdFor(form)) << form;
  }
  // Every page served issues fresh ids.
  const std::string before = sim_->sessionIdFor("info_btn_reboot");
  // Fetched for its effect: serving the page replaces the id saved in `before`.
  EXPECT_FALSE(Page("/index.cgi/info_btn", kAdmin).empty());
  EXPECT_NE(sim_->sessionIdFor("info_btn_reboot"), before);

  // This fault is confined to info_btn; the status page has to keep its PERMIT_MODEL input.
  sim_->SetFault(Fault::NoPermitOnInfoBtn);
  EXPECT_EQ(Page("/index.cgi/info_btn", kAdmin).find("PERMIT_MODEL"), std::string::npos);
  EXPECT_NE(Page("/index.cgi/info_remote_main", kRemote).find("PERMIT_MODEL"), std::string::npos);
}

TEST_F(RouterSimulatorTest, CommandsNeedTheSessionIdLastIssuedForTheirForm) {
  // The ids come from serving pages: the second fetch of info_btn replaces the id read after the
  // first, which makes `stale` out of date. The status page is fetched last, and `current` must
  // still be accepted afterwards, so serving it leaves the ids of the info_btn forms alone.
  ASSERT_FALSE(Page("/index.cgi/info_btn", kAdmin).empty());
  const std::string stale = sim_->sessionIdFor("info_btn_priority");
  ASSERT_FALSE(Page("/index.cgi/info_btn", kAdmin).empty());
  const std::string current = sim_->sessionIdFor("info_btn_priority");
  ASSERT_FALSE(Page("/index.cgi/info_remote_main", kRemote).empty());
  const std::string remote = sim_->sessionIdFor("info_remote_main_priority");

  struct Case {
    std::string request;
    const char* expected;
    // The type starts at 2. A refused post leaves it there, the accepted info_btn post switches it
    // to 1, and the info_remote_main post switches it back to 2.
    int connectionType;  // after the post
  };
  const Case cases[] = {
      {Post("/index.cgi/info_btn_priority", kAdmin, CommandBody(stale)), "HTTP/1.1 403 Forbidden",
       2},
      {Post("/index.cgi/info_btn_priority", kAdmin, CommandBody("")), "HTTP/1.1 403 Forbidden", 2},
      {Post("/index.cgi/info_btn_priority", kAdmin, "DISABLED_CHECKBOX=&CHECK_ACTION_MODE=1"),
       "HTTP/1.1 403 Forbidden", 2},
      // The id of another form does not do either.
      {Post("/index.cgi/info_btn_priority", kAdmin,
            CommandBody(sim_->sessionIdFor("info_btn_reboot"))),
       "HTTP/1.1 403 Forbidden", 2},
      {Post("/index.cgi/info_btn_priority", kAdmin, CommandBody(current)), "HTTP/1.1 200 OK", 1},
      {Post("/index.cgi/info_remote_main_priority", kRemote, CommandBody(remote)),
       "HTTP/1.1 200 OK", 2},
  };
  // The cases share one simulator, so their order matters: each expected type builds on the posts
  // before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(StatusLine(Send(c.request).bytes), c.expected);
    EXPECT_EQ(sim_->state().connectionType, c.connectionType);
  }

  // Not connected: nothing to switch.
  Change([](RouterState& s) { s.connectionType = 0; });
  // `current` has already been used for one accepted post and is expected to work again, as no
  // info_btn page has been served since. The 200 shows that the post was accepted even though the
  // type stays at 0.
  EXPECT_EQ(
      StatusLine(Send(Post("/index.cgi/info_btn_priority", kAdmin, CommandBody(current))).bytes),
      "HTTP/1.1 200 OK");
  EXPECT_EQ(sim_->state().connectionType, 0);
}

TEST_F(RouterSimulatorTest, RebootRefusesConnectionsThenComesBack) {
  // One second leaves time to see the port refuse connections before it opens again. The new
  // simulator has issued no ids yet, so a page is fetched before the post.
  Begin({.rebootSeconds = 1});
  ASSERT_FALSE(Page("/index.cgi/info_btn", kAdmin).empty());
  const std::string reboot = Post("/index.cgi/info_btn_reboot", kAdmin,
                                  CommandBody(sim_->sessionIdFor("info_btn_reboot")));
  EXPECT_EQ(StatusLine(Send(reboot).bytes), "HTTP/1.1 200 OK");
  EXPECT_TRUE(Refused(sim_->port()));
  // Back after the reboot, on the same port.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls for up to twenty seconds so that a slow machine does not fail the test. If the port is
  // still closed by then, the request after the loop fails and reports it.
  while (Refused(sim_->port()) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(StatusLine(Send(Get("/index.cgi/info_remote_main", kRemote)).bytes), "HTTP/1.1 200 OK");

  // A reboot that never returns, until told otherwise.
  Begin({.rebootSeconds = 0});
  // Set before the post, so that the zero-second reboot cannot finish first.
  sim_->SetRebootNeverReturns(true);
  ASSERT_FALSE(Page("/index.cgi/info_remote_main", kRemote).empty());
  EXPECT_EQ(StatusLine(Send(Post("/index.cgi/info_remote_main_reboot", kRemote,
                                 CommandBody(sim_->sessionIdFor("info_remote_main_reboot"))))
                           .bytes),
            "HTTP/1.1 200 OK");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the zero-second reboot
  EXPECT_TRUE(Refused(sim_->port()));
  // The port must accept connections by the time this call returns: the next line checks it
  // without waiting.
  sim_->SetRebootNeverReturns(false);
  EXPECT_FALSE(Refused(sim_->port()));
}

TEST_F(RouterSimulatorTest, StandbyStopsAnsweringUntilWokenUp) {
  ASSERT_FALSE(Page("/index.cgi/info_btn", kAdmin).empty());
  const Reply reply = Send(Post("/index.cgi/info_btn_standby", kAdmin,
                                CommandBody(sim_->sessionIdFor("info_btn_standby"))));
  EXPECT_EQ(reply.bytes, "");  // the router goes down without answering
  EXPECT_TRUE(sim_->state().standby);
  EXPECT_TRUE(Refused(sim_->port()));
  // Clearing the flag stands for waking the router up, and the same port must answer straight
  // away.
  Change([](RouterState& s) { s.standby = false; });
  EXPECT_EQ(StatusLine(Send(Get("/", "")).bytes), "HTTP/1.1 200 OK");
}

TEST_F(RouterSimulatorTest, FirstAdministratorPassword) {
  struct Case {
    const char* what;
    std::string body;
    const char* adminAfter;
  };
  // The session id "abc" was not issued by any page, so the "set" case also shows that the first
  // password is accepted without a valid one.
  const std::string tail = "&DISABLED_CHECKBOX=&CHECK_ACTION_MODE=1&SESSION_ID=abc";
  const Case cases[] = {
      {"passwords differ", "INIT_PASSWD=one&INIT_RETRY_PASSWD=two" + tail, ""},
      {"empty", "INIT_PASSWD=&INIT_RETRY_PASSWD=" + tail, ""},
      {"retry missing", "INIT_PASSWD=one" + tail, ""},
      {"set", "INIT_PASSWD=Fresh-pw_9&INIT_RETRY_PASSWD=Fresh-pw_9" + tail, "Fresh-pw_9"},
      {"already set", "INIT_PASSWD=other&INIT_RETRY_PASSWD=other" + tail, "Fresh-pw_9"},
  };
  // The fixture stored a password; clearing it returns the router to its state before setup.
  Change([](RouterState& s) { s.adminPassword.clear(); });
  // Until then every authenticated page is the setup page.
  const std::pair<const char*, std::string> pages[] = {
      {"/index.cgi/info_remote_main", kRemote},
      {"/index.cgi/info_btn", kAdmin},
      {"/index.cgi/wizard_step1", Auth("admin", "anything")},
  };
  for (const auto& [path, auth] : pages) {
    const std::string page = Page(path, auth);
    EXPECT_NE(page.find("<title>[管理者パスワードの初期設定]"), std::string::npos) << path;
    EXPECT_NE(page.find("name=\"INIT_PASSWD\""), std::string::npos) << path;
    EXPECT_NE(page.find("name=\"INIT_RETRY_PASSWD\""), std::string::npos) << path;
    EXPECT_NE(page.find("<input type=\"hidden\" id=\"SESSION_ID\" name=\"SESSION_ID\" value=\""),
              std::string::npos)
        << path;
  }
  // Every post is answered with 200 whether or not it took effect, so only the stored password
  // tells them apart. The order matters: "already set" needs the password that the case before it
  // stored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string request =
        "POST /index.cgi/wizard_password_set HTTP/1.1\r\nHOST: korvo.setup\r\n"
        "Connection: keep-alive\r\nContent-Length: " +
        std::to_string(c.body.size()) +
        "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + c.body;
    EXPECT_EQ(StatusLine(Send(request).bytes), "HTTP/1.1 200 OK");
    EXPECT_EQ(sim_->state().adminPassword, c.adminAfter);
  }
  const std::string page = Page("/index.cgi/wizard_step1", Auth("admin", "Fresh-pw_9"));
  // The setup title must be gone and some title present; the second check keeps an empty page from
  // passing.
  EXPECT_EQ(page.find("[管理者パスワードの初期設定]"), std::string::npos);
  EXPECT_NE(page.find("<title>"), std::string::npos);
}

TEST_F(RouterSimulatorTest, LogKeepsEveryRawRequestInOrder) {
  const std::string get = Get("/index.cgi/info_remote_main", kRemote);
  // This fetch supplies the session id for the post and is itself logged, so it is the first of
  // the five entries expected below.
  ASSERT_FALSE(Page("/index.cgi/info_btn", kAdmin).empty());
  const std::string post = Post("/index.cgi/info_btn_priority", kAdmin,
                                CommandBody(sim_->sessionIdFor("info_btn_priority")));
  Send(get);
  Send(post);
  Send("GET /nowhere HTTP/1.0\r\n\r\n");
  // A client that sends half a request and gives up is logged with what it sent.
  const int fd = Connect(sim_->port());
  ASSERT_GE(fd, 0);
  // These eight bytes stop inside the request line, so only the close that follows tells the
  // simulator that nothing more will come.
  send(fd, "GET / HT", 8, MSG_NOSIGNAL);
  close(fd);

  const std::vector<std::string> log = sim_->requests();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], Get("/index.cgi/info_btn", kAdmin));
  EXPECT_EQ(log[1], get);
  EXPECT_EQ(log[2], post);  // body and the line ends after it, as received
  EXPECT_EQ(log[3], "GET /nowhere HTTP/1.0\r\n\r\n");
  EXPECT_EQ(log[4], "GET / HT");
  sim_->ClearRequests();
  EXPECT_TRUE(sim_->requests().empty());

  // A standby post is answered by nothing: the log still has it as soon as it was sent.
  const int standby = Connect(sim_->port());
  ASSERT_GE(standby, 0);
  const std::string request = Post("/index.cgi/info_btn_standby", kAdmin, CommandBody("x"));
  send(standby, request.data(), request.size(), MSG_NOSIGNAL);
  // Nothing has been read from the socket and it is still open, so the entry cannot depend on the
  // client having received an answer or closed.
  EXPECT_EQ(sim_->requests(), std::vector<std::string>{request});
  close(standby);
}

TEST_F(RouterSimulatorTest, FaultModesOnTheWire) {
  const std::string status = Get("/index.cgi/info_remote_main", kRemote);
  struct Case {
    Fault fault;
    void (*check)(const Reply& reply);
  };
  const Case cases[] = {
      {Fault::CloseAtOnce,
       [](const Reply& r) {
         EXPECT_EQ(r.bytes, "");
         // An error of 0 with no bytes means a clean close, which tells this fault apart from a
         // reset or a timeout.
         EXPECT_EQ(r.error, 0);
       }},
      {Fault::ResetMidPage,
       [](const Reply& r) {
         EXPECT_EQ(StatusLine(r.bytes), "HTTP/1.1 200 OK");
         EXPECT_EQ(r.bytes.find("</body>"), std::string::npos);
         EXPECT_EQ(r.error, ECONNRESET);
       }},
      {Fault::NoStatusLine,
       [](const Reply& r) {
         // `at` throws when there are no lines, so an empty reply fails the test instead of
         // reading past the end.
         EXPECT_EQ(Lines(r.bytes).at(0).find("HTTP"), std::string::npos);
         EXPECT_NE(r.bytes.find("</html>"), std::string::npos);
       }},
      {Fault::Status500,
       [](const Reply& r) {
         EXPECT_EQ(StatusLine(r.bytes), "HTTP/1.0 500 Internal Server Error");
       }},
      {Fault::Undecodable,
       [](const Reply& r) {
         EXPECT_EQ(StatusLine(r.bytes), "HTTP/1.1 200 OK");
         // The raw byte is looked for first: the "" expected from DecodedBody would also come from
         // a reply without a body.
         EXPECT_NE(r.bytes.find('\x8E'), std::string::npos);
         EXPECT_EQ(DecodedBody(r.bytes), "");
       }},
      {Fault::LongLines,
       [](const Reply& r) {
         int longLines = 0;
         // Each comparison adds 0 or 1. The size includes the LF, so a line that counts has 4999
         // bytes before it.
         for (const std::string& line : Lines(Body(r.bytes))) longLines += line.size() == 5000;
         EXPECT_GE(longLines, 1);
         EXPECT_NE(DecodedBody(r.bytes).find("</body>"), std::string::npos);
       }},
      {Fault::Endless,
       [](const Reply& r) {
         EXPECT_GE(r.bytes.size(), 2u << 20);  // still streaming when the reader stopped
         EXPECT_EQ(r.bytes.find("</body>"), std::string::npos);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    sim_->SetFault(c.fault);
    // The limit equals the size the Endless check asks for. That reply has no end of its own, so
    // the limit is what stops the reading.
    c.check(Exchange(sim_->port(), status, 2u << 20));
  }
  // Kept out of the table because there is no reply to inspect. The request after it shows that
  // setting Fault::None opens the port again and restores the normal page.
  sim_->SetFault(Fault::Refuse);
  EXPECT_TRUE(Refused(sim_->port()));
  sim_->SetFault(Fault::None);
  EXPECT_EQ(StatusLine(Send(status).bytes), "HTTP/1.1 200 OK");
}

TEST_F(RouterSimulatorTest, DripSendsTheSameAnswerByteByByte) {
  Begin({.dripIntervalMs = 1});
  const std::string request = Get("/function/wimax/index.html");
  // Taken before the fault is set, as the reference for the dripped answer. The page must
  // therefore be the same each time it is served.
  const std::string whole = Send(request).bytes;
  sim_->SetFault(Fault::Drip);
  const int fd = Connect(sim_->port());
  ASSERT_GE(fd, 0);
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string dripped;
  size_t largestReceive = 0;
  char buffer[4096];
  // The receive timeout applies to each receive and not to the whole answer, so a slow but steady
  // drip does not run into it.
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    dripped.append(buffer, static_cast<size_t>(n));
    largestReceive = std::max(largestReceive, static_cast<size_t>(n));
  }
  close(fd);
  EXPECT_EQ(dripped, whole);
  // With a millisecond between bytes the answer comes in many small pieces.
  EXPECT_LT(largestReceive, whole.size() / 2);
}

TEST_F(RouterSimulatorTest, StopEndsHeldConnections) {
  // Connections the router holds open without end: Stop shuts them instead of waiting.
  std::vector<int> held;
  for (const Fault fault : {Fault::Silent, Fault::Endless, Fault::Drip}) {
    // Set before each connect, so that the three sockets are held in three different ways when
    // Stop is called.
    sim_->SetFault(fault);
    const int fd = Connect(sim_->port());
    ASSERT_GE(fd, 0);
    const std::string request = Get("/index.cgi/info_remote_main", kRemote);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    held.push_back(fd);
  }
  // Stop is called only once all three requests have been received, so it meets connections that
  // are really in use.
  EXPECT_EQ(sim_->requests().size(), 3u);
  sim_->Stop();
  EXPECT_TRUE(Refused(sim_->port()));
  for (int fd : held) {
    // Each connection ends: whatever was sent, then the close.
    char buffer[65536];
    ssize_t n;
    // Data that arrived before the shutdown is delivered first, so it has to be read away before
    // the end of the connection shows.
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
    }
    EXPECT_LE(n, 0);
    close(fd);
  }
}

TEST(HttpRequestParse, CompletesAtTheHeaderEndPlusTheBody) {
  struct Case {
    std::string received;
    RequestParse expected;
    const char* body;
  };
  // A bare LF ends lines as CRLF does, header names match in any case, and bytes beyond
  // Content-Length are left out of the body: five are taken from "abcde\r\n\r\n". The twenty-digit
  // length does not fit in 64 bits and must come out as TooLarge, not wrap to a small number. The
  // last case has no header end, so the size limit has to apply while the header is still
  // incomplete.
  const Case cases[] = {
      {"GET / HTTP/1.0\r\n", RequestParse::Incomplete, ""},
      {"GET / HTTP/1.0\r\n\r\n", RequestParse::Complete, ""},
      {"GET / HTTP/1.0\n\n", RequestParse::Complete, ""},
      {"POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", RequestParse::Incomplete, ""},
      {"POST /x HTTP/1.1\r\ncontent-length: 5\r\n\r\nabcde\r\n\r\n", RequestParse::Complete,
       "abcde"},
      {"POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", RequestParse::Malformed, ""},
      {"POST /x HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", RequestParse::TooLarge,
       ""},
      {"POST /x HTTP/1.1\r\nContent-Length: 999999\r\n\r\n", RequestParse::TooLarge, ""},
      {"GET\r\n\r\n", RequestParse::Malformed, ""},
      {"GET / HTTP/1.0\r\nno colon\r\n\r\n", RequestParse::Malformed, ""},
      {"GET / HTTP/1.0\r\nX: " + std::string(kMaxHeaderBytes, 'a'), RequestParse::TooLarge, ""},
  };
  for (const Case& c : cases) {
    // Cut to 60 characters because the last case is longer than kMaxHeaderBytes and would flood a
    // failure message.
    SCOPED_TRACE(c.received.substr(0, 60));
    HttpRequest request;
    EXPECT_EQ(ParseHttpRequest(c.received, &request), c.expected);
    // For the other results the `body` column is only a filler and is not compared.
    if (c.expected == RequestParse::Complete) {
      EXPECT_EQ(request.body, c.body);
    }
  }
}

}  // namespace
}  // namespace korvo::sim
