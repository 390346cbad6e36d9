// korvo-wimax in English: under an English locale, with --language and with the desktop
// program's settings choosing it, every message, status line, question and tooltip is the
// English of the catalogue, and the router's known texts too. Against the router simulator
// on 127.0.0.1, in-process and as the built program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/support/cli_run.h"
#include "cli/support/fake_router.h"
#include "res/catalogue.h"
#include "settings/app_settings.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using test::CliRun;

constexpr char kAdminPassword[] = "Adm1n-Secret";
// Only the last of the four variables is set, so nothing ahead of it can decide the language
// instead.
const LocaleVariables kEnglishDesktop{"", "", "", "en_US.UTF-8"};
const LocaleVariables kJapaneseDesktop{"", "", "", "ja_JP.UTF-8"};

// A catalogue entry by its name: in English, or its Japanese source.
const CatalogueEntry& Entry(std::string_view name) {
  for (const CatalogueEntry& entry : EnglishCatalogue()) {
    if (entry.name == name) return entry;
  }
  // A misspelt name fails the test but does not end it. The empty entry returned is static because
  // the caller receives a reference.
  ADD_FAILURE() << name << " is not in the catalogue";
  static const CatalogueEntry none{};
  return none;
}

// The entry's text with each "%s" filled by the next of `values`, "%%" a percent sign.
std::string Filled(std::string_view text, const std::vector<std::string>& values = {}) {
  // "%d" takes the next value just as "%s" does: "%d%%" with {"80"} gives "80" at the first pair
  // and "%" at the second, so "80%". A placeholder without a value left becomes empty, and surplus
  // values are ignored.
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "%s") {
      out += next < values.size() ? values[next++] : "";
      // Steps over the second character of the pair; the loop's own increment steps over the
      // first.
      ++i;
    } else if (text.substr(i, 2) == "%%" || text.substr(i, 2) == "%d") {
      out += text[i + 1] == 'd' ? (next < values.size() ? values[next++] : "") : "%";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}
std::string English(std::string_view name, const std::vector<std::string>& values = {}) {
  return Filled(Entry(name).english, values);
}
std::string Japanese(std::string_view name, const std::vector<std::string>& values = {}) {
  return Filled(Entry(name).source, values);
}

class CliEnglishTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.Start());
    sim::RouterState state = sim_.state();
    state.adminPassword = kAdminPassword;
    sim_.SetState(state);
    WriteSettings("");
  }

  // Writes the settings from scratch, with no app_language key at all when `language` is empty.
  // The hosts must be in the file before LoadSettings reads it, because SaveSettings then stores
  // those settings again with the password added. Tests may call this again to change the
  // language.
  void WriteSettings(const std::string& language) {
    const std::string host = sim_.hostText();
    test::WriteFile(home_.SettingsPath(),
                    "[application_info]\n" +
                        (language.empty() ? std::string() : "app_language=" + language + "\n") +
                        "[router_info]\nrouter_host=" + host + "\nmaker_host=" + host +
                        "\nconnect_domain=" + host + "\n");
    SettingsFiles files = SettingsFiles::ForUser(kProgramBaseName, home_.env());
    AppSettings settings = LoadSettings(files, 0, 0);
    // The same password the simulator was given in SetUp, so commands that need the administrator
    // page are let in.
    settings.connect_rt_pw = kAdminPassword;
    ASSERT_TRUE(SaveSettings(files, settings));
  }

  CliRun Run(const std::vector<std::string>& args, const LocaleVariables& locale,
             const std::string& input = "", bool terminal = false) {
    // The fourth option is where a fake router's factory would go. It is null here, so the run
    // talks to the simulator named in the settings.
    return home_.Run(args, test::CliRunOptions{input, terminal, nullptr, nullptr, locale, nullptr});
  }

  // A reboot has to take no time, because one test reboots the simulator and then asks it for its
  // status.
  sim::RouterSimulator sim_{sim::SimulatorOptions{.rebootSeconds = 0}};
  test::CliHome home_;
};

// Expected lines are built from the catalogue, not typed out, so a reworded entry needs no change
// here. What is checked is which entries appear, in which order, and with which values of the
// simulator's state.
TEST_F(CliEnglishTest, TheStatusLinesAreTheCatalogues) {
  const std::vector<std::string> english = {
      English("kTipConnection", {English("kRouterInternetWimax")}),
      English("kTipRadio", {English("kRadioStrong") + " (4)"}),
      English("kTipBattery", {English("kPercent", {"80"})}),
      English("kDetailWanAddress", {"10.64.12.7/255.255.255.0"}),
      English("kDetailWifiWanLink", {English("kWifiWanLinkOn")}),
      English("kDetailDomainName", {"wimax.example.ne.jp"}),
      English("kDetailFirmware", {"2.3.1"}),
  };
  std::string lines;
  for (const std::string& line : english) lines += line + "\n";
  std::string japanese;
  // Only the first three lines are built in Japanese, which is enough to tell the languages apart.
  // The output is therefore compared by its start, while the English output must match in full.
  for (const std::string& line : {
           Japanese("kTipConnection", {"インターネット利用可能(WiMAX)"}),
           Japanese("kTipRadio", {Japanese("kRadioStrong") + " (4)"}),
           Japanese("kTipBattery", {"80％"}),
       }) {
    japanese += line + "\n";
  }
  // What decides, as the desktop program decides it: --language, its settings, the locale.
  const struct {
    // The cases fix the order of precedence: --language beats the settings, the settings beat the
    // locale, and with nothing set the output is Japanese. The option is taken before or after the
    // command, and as two words or joined with "=".
    const char* why;
    std::vector<std::string> args;
    const char* setting;
    LocaleVariables locale;
    bool inEnglish;
  } cases[] = {
      {"an English desktop", {"status"}, "", kEnglishDesktop, true},
      {"a Japanese desktop", {"status"}, "", kJapaneseDesktop, false},
      {"nothing set", {"status"}, "", {}, false},
      {"--language en", {"--language", "en", "status"}, "", kJapaneseDesktop, true},
      {"--language ja", {"status", "--language=ja"}, "", kEnglishDesktop, false},
      {"the settings' choice", {"status"}, "en", {}, true},
      {"--language over the settings",
       {"--language", "ja", "status"},
       "en",
       kEnglishDesktop,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Rewritten for each case, so the language chosen by the one before does not carry over.
    WriteSettings(c.setting);
    CliRun run = Run(c.args, c.locale);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    if (c.inEnglish) {
      EXPECT_EQ(run.out, lines);
    } else {
      EXPECT_TRUE(run.out.starts_with(japanese)) << run.out;
    }
  }
}

TEST_F(CliEnglishTest, MessagesQuestionsAndBarsAreTheCatalogues) {
  // The one-line summary and the bar's tooltip.
  CliRun text = Run({"status", "--format", "text"}, kEnglishDesktop);
  EXPECT_EQ(text.out, English("kTipConnection", {English("kRouterInternetWimax")}) + " / " +
                          English("kTipRadio", {English("kRadioStrong") + " (4)"}) + " / " +
                          English("kTipBattery", {English("kPercent", {"80"})}) + "\n");
  // The tooltip has the same three lines as the summary, but its radio line leaves out the level
  // "(4)". The doubled backslash stands for the two characters \n, as JSON writes a line break
  // inside a string.
  CliRun bar = Run({"status", "--format", "waybar"}, kEnglishDesktop);
  EXPECT_NE(
      bar.out.find("\"tooltip\":\"" + English("kTipConnection", {English("kRouterInternetWimax")}) +
                   "\\n" + English("kTipRadio", {English("kRadioStrong")}) + "\\n" +
                   English("kTipBattery", {English("kPercent", {"80"})}) + "\""),
      std::string::npos)
      << bar.out;

  // A success, a question answered no, and the facts of a refusal naming the settings dialog.
  CliRun check = Run({"check"}, kEnglishDesktop);
  EXPECT_EQ(check.out, English("kMsgCheckSucceeded") + "\n");
  // The last argument makes the input count as a terminal, which is what lets the question be
  // asked. Comparing the whole of stderr shows that nothing follows the question after "n".
  CliRun asked = Run({"reboot"}, kEnglishDesktop, "n\n", true);
  EXPECT_EQ(asked.exitStatus, kExitCancelled);
  EXPECT_EQ(asked.err, English("kAskReboot") + " [y/N] ");
  CliRun rebooted = Run({"reboot", "--yes"}, kEnglishDesktop);
  EXPECT_EQ(rebooted.out, English("kNoticeRebooting") + "\n");

  // With an empty password the simulator plays a router on which none has been set. It is done
  // last, because the runs above need to be let in.
  sim::RouterState state = sim_.state();
  state.adminPassword = "";
  sim_.SetState(state);
  CliRun refused = Run({"status"}, kEnglishDesktop);
  EXPECT_EQ(refused.exitStatus, kLinkRefused);
  EXPECT_TRUE(refused.err.starts_with(English("kNoticeNoAdminPassword") + "\nkorvo-wimax: "))
      << refused.err;
  std::string options(Entry("kMenuOptions").english);
  // The '&' in a menu entry marks its shortcut key and is not shown to the user, so the message
  // names the entry without it. The entry must contain one, since erase() throws when find() gives
  // npos.
  options.erase(options.find('&'), 1);
  EXPECT_NE(refused.err.find("(" + options + ")"), std::string::npos) << refused.err;
}

TEST_F(CliEnglishTest, ARouterTextOfUnknownMeaningStaysAsSent) {
  // The switch is not offered without an internet connection: its line names the connection
  // in the language's words where they are known.
  sim::RouterState state = sim_.state();
  // Type 0 is a router without an internet connection, which also means that the switch command is
  // refused.
  state.connectionType = 0;
  sim_.SetState(state);
  CliRun none = Run({"switch"}, kEnglishDesktop);
  EXPECT_EQ(none.exitStatus, kExitSwitchNotOffered);
  EXPECT_NE(none.err.find("\"" + English("kNoInternet") + "\""), std::string::npos) << none.err;
  // JSON carries the router's own text in every language.
  CliRun json = Run({"status", "--json"}, kEnglishDesktop);
  // An English desktop still gets the Japanese text here, so scripts that read the JSON see the
  // same value under any locale.
  EXPECT_NE(json.out.find("\"connection_text\":\"インターネット未接続\""), std::string::npos)
      << json.out;
  // While the router connects, in its words' meaning; one it has never been seen to send,
  // as it came.
  state.connectionType = 3;
  sim_.SetState(state);
  CliRun connecting = Run({"status", "--format", "text"}, kEnglishDesktop);
  EXPECT_TRUE(
      connecting.out.starts_with(English("kTipConnection", {English("kRouterConnecting")}) + " / "))
      << connecting.out;
  // The fake lets the test set the text of the connection itself, here one that has no English in
  // the catalogue. Only the words around it are then in English.
  test::FakeScript script;
  script.shown = test::FakeStatus();
  script.shown.connection_text = "インターネット利用可能(5G)";
  test::FakeLog log;
  CliRun unknown =
      home_.Run({"status", "--format", "text"},
                test::CliRunOptions{"", false, nullptr, test::FakeRouterFactory(script, log),
                                    kEnglishDesktop, nullptr});
  EXPECT_TRUE(
      unknown.out.starts_with(English("kTipConnection", {"インターネット利用可能(5G)"}) + " / "))
      << unknown.out;
}

// The other tests pass the locale in as a value; this one starts the built program, so that the
// locale comes from a real environment. LANG=C expects Japanese, as does a run with nothing set.
TEST_F(CliEnglishTest, TheProgramReadsTheLocaleOfItsEnvironment) {
  const std::string program = KORVO_BINARY_DIR "/cli/korvo-wimax";
  for (const auto& [lang, expected] :
       {std::pair{"LANG=en_US.UTF-8", English("kMsgCheckSucceeded")},
        std::pair{"LANG=ja_JP.UTF-8", Japanese("kMsgCheckSucceeded")},
        std::pair{"LANG=C", Japanese("kMsgCheckSucceeded")}}) {
    SCOPED_TRACE(lang);
    std::vector<std::string> words = {program, "check"};
    // This is the child's whole environment. Variables of the machine running the test, such as
    // LC_ALL, cannot decide the language.
    std::vector<std::string> env = {"HOME=" + home_.env().home,
                                    "XDG_CONFIG_HOME=" + home_.env().xdgConfigHome,
                                    "XDG_DATA_HOME=" + home_.env().xdgDataHome, lang};
    // posix_spawn wants arrays of pointers ending in a null pointer. They point into `words` and
    // `env`, which must stay alive and unchanged until the child has been spawned.
    std::vector<char*> argv, envp;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    // With O_CLOEXEC the child loses both original ends when it starts the program. The copy that
    // adddup2 makes on its standard output does not carry the flag and stays open.
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the reading starts; while it is open,
    // read() would never report the end of the output.
    close(out[1]);
    ASSERT_EQ(spawned, 0);
    std::string written;
    char buffer[512];
    // Read to the end before waiting: a child blocked on a full pipe would never exit, and waitpid
    // would then wait for ever.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) written.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(written, expected + "\n");
  }
}

}  // namespace
}  // namespace korvo
