// The request a later start sends the running instance, and what the launch values become on
// each desktop: the X11 startup message, the Wayland token.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/instance_message.h"
#include "platform/launch_feedback.h"

namespace korvo {
namespace {

// Checks the text request a later start sends to the running instance, and what is made of the
// launch values afterwards. A request is the line "show", then at most one line for each of two
// keys, then an empty line that ends it. Encoding leaves out values that cannot travel; parsing
// tells a finished request from one still arriving and from one that can never become valid.
// PlanActivation then picks the value the named platform can use, and the last tests cover the X11
// removal message and the time inside a startup id.
TEST(InstanceMessage, RequestsCarryTheLaunchValuesBothWays) {
  // The rows cover no value, each value alone, both with blanks, quotes and non-ASCII text, and a
  // startup id of exactly the greatest length allowed.
  const InstanceRequest cases[] = {
      {},
      {"gnome-shell-1234-host-jp.pellmont.KorvoWiMaxTool.desktop-3_TIME56789012", ""},
      {"", "6c5f3b9e-1d2a-4f60-9b7e-2a1c0d3e4f5a"},
      {"with blanks and \"quotes\"", "ホスト"},
      {std::string(kMaxLaunchTokenBytes, 'x'), "t"},
  };
  for (const InstanceRequest& request : cases) {
    SCOPED_TRACE(request.startupId + " / " + request.activationToken);
    const std::string encoded = EncodeInstanceRequest(request);
    const ParsedRequest parsed = ParseInstanceRequest(encoded);
    EXPECT_EQ(parsed.status, ParseStatus::Complete);
    EXPECT_EQ(parsed.request, request);
    // Every shorter piece is a request still on its way.
    for (size_t cut = 0; cut < encoded.size(); ++cut) {
      // A reader may get the bytes in pieces, so no cut, not even one just before the last
      // newline, may look complete or malformed.
      ASSERT_EQ(ParseInstanceRequest(encoded.substr(0, cut)).status, ParseStatus::Incomplete)
          << cut;
    }
  }
  EXPECT_EQ(EncodeInstanceRequest({}), "show\n\n");
  EXPECT_EQ(EncodeInstanceRequest({"id_TIME1", "tok"}),
            "show\nstartup-id=id_TIME1\nactivation-token=tok\n\n");
  // A value that could not travel is left out rather than sent broken.
  EXPECT_EQ(EncodeInstanceRequest({"two\nlines", std::string(kMaxLaunchTokenBytes + 1, 'x')}),
            "show\n\n");
}

TEST(InstanceMessage, OnlyWellFormedRequestsAreTaken) {
  struct Case {
    const char* name;
    std::string bytes;
    ParseStatus status;
  };
  // Malformed is expected as soon as no further bytes could help: "x" cannot begin the verb, "scr"
  // begins neither key, and the overlong value fails before its newline arrives. The NUL row gives
  // its length, 5 + 17 + 3 + 2 = 27 bytes, because a plain literal would stop at the NUL. The
  // bytes c0 80 are an overlong encoding and ed a0 80 is the surrogate U+D800; UTF-8 allows
  // neither.
  const Case cases[] = {
      {"both, the other order", "show\nactivation-token=t\nstartup-id=s\n\n",
       ParseStatus::Complete},
      {"nothing yet", "", ParseStatus::Incomplete},
      {"an older start's request", "show\n", ParseStatus::Incomplete},
      {"a value on its way", "show\nstartup-id=abc", ParseStatus::Incomplete},
      {"another verb", "quit\n\n", ParseStatus::Malformed},
      {"not a verb at all", "x", ParseStatus::Malformed},
      {"upper case", "SHOW\n\n", ParseStatus::Malformed},
      {"carriage returns", "show\r\n\r\n", ParseStatus::Malformed},
      {"unknown key", "show\nscreen=0\n\n", ParseStatus::Malformed},
      {"unknown key on its way", "show\nscr", ParseStatus::Malformed},
      {"no value", "show\nstartup-id=\n\n", ParseStatus::Malformed},
      {"the same key twice", "show\nstartup-id=a\nstartup-id=b\n\n", ParseStatus::Malformed},
      {"a tab in the value", "show\nstartup-id=a\tb\n\n", ParseStatus::Malformed},
      {"NUL in the value", std::string("show\nactivation-token=a\0b\n\n", 27),
       ParseStatus::Malformed},
      {"not UTF-8", "show\nstartup-id=\xc0\x80\n\n", ParseStatus::Malformed},
      {"a surrogate", "show\nstartup-id=\xed\xa0\x80\n\n", ParseStatus::Malformed},
      {"value too long", "show\nstartup-id=" + std::string(kMaxLaunchTokenBytes + 1, 'x'),
       ParseStatus::Malformed},
      {"more after the end", "show\n\nshow\n\n", ParseStatus::Malformed},
      {"request too long", "show\n" + std::string(kMaxInstanceRequestBytes, 'x'),
       ParseStatus::Malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedRequest parsed = ParseInstanceRequest(c.bytes);
    EXPECT_EQ(parsed.status, c.status);
    // Values read before the fault or the cut must not leak out: the request stays empty unless
    // the status is Complete.
    if (parsed.status != ParseStatus::Complete) {
      EXPECT_EQ(parsed.request, InstanceRequest{});
    }
  }
}

TEST(InstanceMessage, LaunchValuesComeFromTheEnvironmentWhenTheyCanTravel) {
  struct Case {
    std::optional<std::string> startupId;
    std::optional<std::string> token;
    InstanceRequest expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {}},
      {"id_TIME5", "tok", {"id_TIME5", "tok"}},
      {"", "tok", {"", "tok"}},
      {"two\nlines", std::string(kMaxLaunchTokenBytes + 1, 'x'), {}},
  };
  // Sets or removes the variable, so that nullopt tests an absent variable and "" one that is
  // present but empty. Each row writes both variables, which keeps the previous row's values out.
  const auto set = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    set("DESKTOP_STARTUP_ID", c.startupId);
    set("XDG_ACTIVATION_TOKEN", c.token);
    EXPECT_EQ(LaunchTokensFromEnvironment(), c.expected);
  }
  // The environment belongs to the whole process, so later tests must not find these values.
  unsetenv("DESKTOP_STARTUP_ID");
  unsetenv("XDG_ACTIVATION_TOKEN");
}

TEST(LaunchFeedback, EachPlatformUsesTheValueItKnows) {
  const InstanceRequest both{"x11-id_TIME7", "wayland-token"};
  const InstanceRequest idOnly{"x11-id_TIME7", ""};
  struct Case {
    const char* platform;
    InstanceRequest launch;
    ActivationPlan plan;
  };
  // A plan holds the Wayland token first and the X11 startup id second. The fallback goes one way:
  // Wayland takes the startup id when there is no token, but xcb with only a token gets an empty
  // plan.
  const Case cases[] = {
      {"xcb", both, {"", "x11-id_TIME7"}},
      {"wayland", both, {"wayland-token", ""}},
      {"wayland-egl", both, {"wayland-token", ""}},
      // Some launchers give Wayland programs the token under the X11 name only.
      {"wayland", idOnly, {"x11-id_TIME7", ""}},
      {"xcb", InstanceRequest{"", "wayland-token"}, {}},
      {"offscreen", both, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform);
    EXPECT_EQ(PlanActivation(c.platform, c.launch), c.plan);
  }
}

TEST(LaunchFeedback, StartupMessagesQuoteWhatNeedsIt) {
  EXPECT_EQ(StartupRemoveMessage("gnome-shell-1234-host-app-3_TIME5678"),
            "remove: ID=gnome-shell-1234-host-app-3_TIME5678");
  EXPECT_EQ(StartupRemoveMessage("with blank"), "remove: ID=\"with blank\"");
  // A quote or backslash is escaped with a backslash inside the quoted value: a"b\c becomes
  // "a\"b\\c".
  EXPECT_EQ(StartupRemoveMessage("a\"b\\c"), "remove: ID=\"a\\\"b\\\\c\"");
}

TEST(LaunchFeedback, TheLaunchTimeIsReadFromTheStartupId) {
  struct Case {
    const char* id;
    uint32_t time;
  };
  // The digits after the last "_TIME" count, up to the first other character: "_TIME1_TIME2" gives
  // 2 and "12abc" gives 12. 4294967295 is the largest 32-bit value; one more gives 0 instead of
  // wrapping, the same result as an id without a time.
  const Case cases[] = {
      {"launcher-1-host-app-3_TIME56789012", 56789012u},
      {"_TIME1_TIME2", 2u},
      {"id_TIME4294967295", 4294967295u},
      {"id_TIME4294967296", 0u},  // no X server time
      {"id_TIME", 0u},
      {"id_TIMEx", 0u},
      {"id_TIME12abc", 12u},
      {"no time", 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(StartupIdTimestamp(c.id), c.time);
  }
}

}  // namespace
}  // namespace korvo
