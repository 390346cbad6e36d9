// The requests as the router expects them, byte for byte, and the small parsers of the link.
#include "router/request_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "router/resolver.h"
#include "support/secret_releases.h"

namespace korvo {
namespace {

constexpr const char* kAdminSecret = "YWRtaW46c2VjcmV0";  // base64 of "admin:secret"

// The expected text is put together from request line, connection header, optional credentials and
// an empty line. User and password are passed for all five pages, but the maker index and the root
// page must leave them out.
TEST(BuildGetRequest, EveryPageAsHttp10WithoutHost) {
  struct Case {
    PageKind page;
    const char* expected;
  };
  const std::string auth = std::string("Authorization: Basic ") + kAdminSecret + "\r\n";
  const std::string keep = "Connection: Keep-Alive\r\n";
  const Case cases[] = {
      {kPageStatus, "GET /index.cgi/info_remote_main HTTP/1.0\r\n"},
      {kPageMakerIndex, "GET /function/wimax/index.html HTTP/1.0\r\n"},
      {kPageRoot, "GET / HTTP/1.0\r\n"},
      {kPageWizardStep1, "GET /index.cgi/wizard_step1 HTTP/1.0\r\n"},
      {kPageInfoBtn, "GET /index.cgi/info_btn HTTP/1.0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const bool credentials = c.page != kPageMakerIndex && c.page != kPageRoot;
    const std::string expected = c.expected + keep + (credentials ? auth : "") + "\r\n";
    EXPECT_EQ(BuildGetRequest(c.page, "admin", "secret"), expected);
  }
}

// A value that matches no page gives an empty result instead of a request with a wrong path.
TEST(BuildGetRequest, UnknownPageBuildsNothing) {
  EXPECT_FALSE(BuildGetRequest(static_cast<PageKind>(5), "admin", "secret"));
  EXPECT_FALSE(BuildGetRequest(static_cast<PageKind>(-1), "admin", "secret"));
}

// The body has 54 characters: 50 up to and including "SESSION_ID=" and 4 for the id. The two line
// ends after it are sent but not counted.
TEST(BuildCommandRequest, AdminRebootWithSessionId) {
  EXPECT_EQ(
      BuildCommandRequest(kCommandReboot, "admin", "secret", std::string("4711"), "korvo.setup"),
      std::string("POST /index.cgi/info_btn_reboot HTTP/1.1\r\n"
                  "HOST: korvo.setup\r\n"
                  "Connection: keep-alive\r\n"
                  "Authorization: Basic ") +
          kAdminSecret +
          "\r\n"
          "Content-Type: application/x-www-form-urlencoded\r\n"
          "Content-Length: 54\r\n"
          "\r\n"
          "DISABLED_CHECKBOX=&CHECK_ACTION_MODE=1&SESSION_ID=4711\r\n"
          "\r\n");
}

TEST(BuildCommandRequest, PagePerKindAndUser) {
  struct Case {
    CommandKind kind;
    const char* user;
    const char* requestLine;
  };
  const Case cases[] = {
      {kCommandReboot, "admin", "POST /index.cgi/info_btn_reboot HTTP/1.1\r\n"},
      {kCommandStandby, "admin", "POST /index.cgi/info_btn_standby HTTP/1.1\r\n"},
      {kCommandSwitchFromLan, "admin", "POST /index.cgi/info_btn_priority HTTP/1.1\r\n"},
      {kCommandSwitchFromWimax, "admin", "POST /index.cgi/info_btn_priority HTTP/1.1\r\n"},
      {kCommandReboot, "quiet-fawn", "POST /index.cgi/info_remote_main_reboot HTTP/1.1\r\n"},
      {kCommandStandby, "quiet-fawn", "POST /index.cgi/info_remote_main_standby HTTP/1.1\r\n"},
      {kCommandSwitchFromLan, "Admin", "POST /index.cgi/info_remote_main_priority HTTP/1.1\r\n"},
      {kCommandSwitchFromWimax, "admin ", "POST /index.cgi/info_remote_main_priority HTTP/1.1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requestLine);
    const auto request = BuildCommandRequest(c.kind, c.user, "pw", std::nullopt, "korvo.setup");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->view().rfind(c.requestLine, 0), 0u) << request->view();
  }
  EXPECT_FALSE(BuildCommandRequest(static_cast<CommandKind>(4), "admin", "pw", std::nullopt, "h"));
  EXPECT_FALSE(BuildCommandRequest(static_cast<CommandKind>(-1), "admin", "pw", std::nullopt, "h"));
}

// The direction of the switch does not appear in the request; both kinds post the same body to the
// same page.
TEST(BuildCommandRequest, BothPrioritySwitchesAreTheSameRequest) {
  EXPECT_EQ(BuildCommandRequest(kCommandSwitchFromLan, "u", "p", std::string("9"), "h"),
            BuildCommandRequest(kCommandSwitchFromWimax, "u", "p", std::string("9"), "h"));
}

TEST(BuildCommandRequest, LengthCountsBodyWithoutTrailingLines) {
  // Without a captured session id the body ends at "SESSION_ID=" (50 characters).
  const auto none = BuildCommandRequest(kCommandStandby, "u", "p", std::nullopt, "10.0.0.1:8080");
  ASSERT_TRUE(none);
  EXPECT_NE(none->view().find("HOST: 10.0.0.1:8080\r\n"), std::string::npos);
  EXPECT_NE(none->view().find("Content-Length: 50\r\n\r\n"
                              "DISABLED_CHECKBOX=&CHECK_ACTION_MODE=1&SESSION_ID=\r\n\r\n"),
            std::string::npos);
  EXPECT_TRUE(none->view().ends_with("SESSION_ID=\r\n\r\n"));
  // A captured but empty id is the same body.
  EXPECT_EQ(BuildCommandRequest(kCommandStandby, "u", "p", std::string(), "10.0.0.1:8080"), none);
  const std::string id(32, 'f');
  const auto full = BuildCommandRequest(kCommandStandby, "u", "p", id, "h");
  ASSERT_TRUE(full);
  EXPECT_NE(full->view().find("Content-Length: 82\r\n"), std::string::npos);
}

// The password is sent twice and the body ends without the line ends a command request has. The
// length is 82 fixed characters, twice the 8 of the password and 2 for the id, 100 in all.
TEST(BuildPasswordSetupRequest, ExactBytesWithoutAuthorization) {
  EXPECT_EQ(BuildPasswordSetupRequest("new-pw_1", "77", "korvo.setup"),
            "POST /index.cgi/wizard_password_set HTTP/1.1\r\n"
            "HOST: korvo.setup\r\n"
            "Connection: keep-alive\r\n"
            "Content-Length: 100\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "\r\n"
            "INIT_PASSWD=new-pw_1&INIT_RETRY_PASSWD=new-pw_1"
            "&DISABLED_CHECKBOX=&CHECK_ACTION_MODE=1&SESSION_ID=77");
}

TEST(BuildPasswordSetupRequest, BodyLimit) {
  // The longest password the options dialog allows and the longest session id fit.
  const std::string longest(64, 'a');
  const auto fits = BuildPasswordSetupRequest(longest, std::string(32, '1'), "korvo.setup");
  ASSERT_TRUE(fits);
  EXPECT_NE(fits->view().find("Content-Length: 242\r\n"), std::string::npos);
  // A body past 255 characters is not built rather than sent cut.
  EXPECT_FALSE(BuildPasswordSetupRequest(std::string(90, 'a'), "", "korvo.setup"));
}

// A host that makes the request too long gives no request at all from either builder, rather than
// one with a cut header.
TEST(BuildRequests, OverlongHostIsNotBuilt) {
  const std::string host(1000, 'h');
  EXPECT_FALSE(BuildCommandRequest(kCommandReboot, "admin", "pw", std::nullopt, host));
  EXPECT_FALSE(BuildPasswordSetupRequest("pw", "", host));
}

TEST(EncodeCredentials, CutAsTheRouterExpects) {
  EXPECT_EQ(EncodeCredentials("admin", "secret"), kAdminSecret);
  EXPECT_EQ(EncodeCredentials("", ""), "Og==");
  // 72 bytes joined are sent whole: 96 characters, no padding.
  const std::string whole(EncodeCredentials("u", std::string(70, 'p')).view());
  EXPECT_EQ(whole.size(), 96u);
  EXPECT_TRUE(whole.starts_with("dTpw"));
  EXPECT_TRUE(whole.ends_with("cHBw"));
  // 73 bytes encode to 100 characters, cut to 99: the padding is lost.
  const std::string cut(EncodeCredentials("u", std::string(71, 'p')).view());
  EXPECT_EQ(cut, whole + "cA=");
  // Past 99 bytes the joined text itself is cut first.
  EXPECT_EQ(EncodeCredentials("u", std::string(120, 'p')).size(), 99u);
  EXPECT_EQ(EncodeCredentials("u", std::string(120, 'p')),
            EncodeCredentials("u", std::string(97, 'p')));
}

// The parser looks for "HTTP" in capitals, goes on to the next blank, skips further blanks and
// reads digits. If one of these steps finds nothing the result is -1. The number is not checked
// for a sensible range, so 2000 is returned as it stands.
TEST(ParseStatusCode, Table) {
  struct Case {
    const char* line;
    int code;
  };
  const Case cases[] = {
      {"HTTP/1.0 200 OK\r\n", 200},
      {"HTTP/1.1 401 Unauthorized\r\n", 401},
      {"HTTP/1.0   500 Internal Server Error\r\n", 500},
      {"garbage HTTP/1.0 200\n", 200},  // the first "HTTP" anywhere in the line
      {"HTTP/1.0 200x", 200},           // digits up to the first non-digit
      {"HTTP/1.0 2000 OK", 2000},
      {"HTTP/1.0 99999999999999999999", 100000},  // saturates instead of overflowing
      {"HTTP/1.0 00200", 200},
      {"http/1.0 200 OK", -1},
      {"<html><body>\r\n", -1},
      {"HTTP/1.0\r\n", -1},  // no blank after "HTTP"
      {"HTTP/1.0 OK", -1},   // no digit after the blanks
      {"HTTP/1.0 ", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ParseStatusCode(c.line), c.code);
  }
}

TEST(HostText, Ipv4LiteralRule) {
  struct Case {
    const char* host;
    bool literal;
  };
  const Case cases[] = {
      {"192.168.0.1", true},     {"127.0.0.1", true},       {"0.0.0.0", true},
      {"255.255.255.255", true}, {"010.001.000.001", true}, {"192.168.0.256", false},
      {"1.2.3", false},          {"1.2.3.4.5", false},      {"1.2.3.", false},
      {".1.2.3", false},         {"1..2.3", false},         {"1234.1.1.1", false},
      {"1.2.3.4 ", false},       {"korvo.setup", false},    {"", false},
      {"0x7f.0.0.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(IsIpv4Literal(c.host), c.literal);
  }
  // Runs of digits past what an int holds (UBSan stopped on the overflow).
  for (const char* host : {"99999999999", "4294967296.1", "1.2.3.99999999999", "000000000000001"}) {
    EXPECT_FALSE(IsIpv4Literal(host)) << host;
  }
  // Parts are decimal even with leading zeros.
  EXPECT_EQ(ParseIpv4Literal("010.001.000.001"), ParseIpv4Literal("10.1.0.1"));
}

// Without a colon the port is 80. With one, a number from 1 to 65535 must follow, so "host:" is
// refused and does not fall back to 80.
TEST(HostText, OptionalPort) {
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    uint16_t port;
  };
  const Case cases[] = {
      {"korvo.setup", true, "korvo.setup", 80},
      {"127.0.0.1:8080", true, "127.0.0.1", 8080},
      {"localhost:65535", true, "localhost", 65535},
      {"host:1", true, "host", 1},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:", false, "", 0},
      {"host:http", false, "", 0},
      {"host:123456", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto split = SplitHostPort(c.text);
    ASSERT_EQ(split.has_value(), c.valid);
    // A refused text has no host or port to compare; the empty values in those rows only fill the
    // table.
    if (!split) continue;
    EXPECT_EQ(split->host, c.host);
    EXPECT_EQ(split->port, c.port);
  }
}

// A request with credentials is built and dropped in wiped blocks only: the credentials, the
// whole request and whatever the building grew out of.
TEST(SecretRequests, AreBuiltAndDroppedInWipedBlocks) {
  test::Releases r;
  {
    auto get = BuildGetRequest(kPageStatus, "admin", "hunter2");
    auto post = BuildCommandRequest(kCommandReboot, "admin", "hunter2", std::string("1"), "h");
    auto setup = BuildPasswordSetupRequest("hunter2", "1", "h");
    ASSERT_TRUE(get && post && setup);
    EXPECT_NE(get->view().find("Authorization: Basic YWRtaW46aHVudGVyMg==\r\n"),
              std::string_view::npos);
  }
  EXPECT_GE(r.count(), 3u);
  EXPECT_TRUE(r.allZero());
}

}  // namespace
}  // namespace korvo
