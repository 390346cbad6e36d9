// korvo-wimax-helper and the statically linked korvo-wimax's side of it: finding the helper,
// running it, reading its answers (against small stand-in helpers written by the tests), the
// real helper's commands, and the built program reading a stored password's key through it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/helper_link.h"
#include "settings/password_protection.h"
#include "tools/router-sim/router_simulator.h"

// Tests the client side of the helper protocol from the inside out. Small shell scripts stand in
// for the helper first, so a test can fix the exact output and exit status and then read back the
// arguments and standard input that arrived. The lookup, resolver and keyring classes are checked
// against those answers, and later tests run the built binaries and skip themselves when these are
// absent. Environment changes are made in this process and undone by a scoped object; they reach
// child processes by inheritance, so they must be in place before the child starts.
extern char** environ;

namespace korvo {
namespace {

namespace fs = std::filesystem;

const std::string kBuiltHelper = KORVO_BINARY_DIR "/cli/korvo-wimax-helper";
const std::string kBuiltProgram = KORVO_BINARY_DIR "/cli/korvo-wimax";

// A file that cannot be opened gives an empty string and no error, so a comparison with "" also
// passes when the file was never written.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The mode is set with chmod after writing, so neither the umask nor the mode of an existing file
// affects it. A failed ASSERT here returns from this function alone: the calling test is marked
// failed but goes on.
void Write(const std::string& path, const std::string& text, mode_t mode = 0644) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a string literal.
    char pattern[] = "/tmp/korvo-helper-link.XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "";
  }
  ~TempFolder() {
    std::error_code error;
    // The overload taking an error code reports failure without throwing, as an exception leaving
    // a destructor would end the test program.
    fs::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Sets or removes environment variables for the life of the object.
class ScopedEnvironment {
 public:
  void Set(const char* name, const std::optional<std::string>& value) {
    // The pointer refers to the environment itself, so the old value is copied into the map before
    // setenv or unsetenv can change it.
    const char* old = std::getenv(name);
    // emplace does nothing when the name is already there. After Set("HOME", a) and Set("HOME",
    // b), the map still holds the value from before the first call, and that is what gets
    // restored.
    saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Each row lays out a fresh folder and states which path must be found. The rows with a helper
// that is not executable and with a folder of the helper's name show that a matching name is not
// enough: the search must then go on to the installed place.
TEST(FindHelperProgramTest, BesideTheProgramFirstThenItsInstalledPlace) {
  const struct {
    const char* name;
    bool beside;        // an executable helper beside the program
    mode_t besideMode;  // its mode
    bool besideFolder;  // a folder of that name beside the program instead
    bool installed;     // one in ../libexec/korvo-wimax
    const char* want;   // relative to the test folder; "" none
  } cases[] = {
      {"beside only", true, 0755, false, false, "bin/korvo-wimax-helper"},
      {"installed only", false, 0, false, true, "libexec/korvo-wimax/korvo-wimax-helper"},
      {"both", true, 0755, false, true, "bin/korvo-wimax-helper"},
      {"beside not executable", true, 0644, false, true, "libexec/korvo-wimax/korvo-wimax-helper"},
      {"a folder beside", false, 0, true, true, "libexec/korvo-wimax/korvo-wimax-helper"},
      {"a folder beside, none installed", false, 0, true, false, ""},
      {"none", false, 0, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string self = dir.path() + "/bin/korvo-wimax";
    Write(self, "", 0755);
    if (c.beside) Write(dir.path() + "/bin/korvo-wimax-helper", "#!/bin/sh\n", c.besideMode);
    if (c.besideFolder) fs::create_directories(dir.path() + "/bin/korvo-wimax-helper");
    if (c.installed) {
      Write(dir.path() + "/libexec/korvo-wimax/korvo-wimax-helper", "#!/bin/sh\n", 0755);
    }
    // The test looks at the first character of want: an empty one means that no helper may be
    // found, and then the folder must not be put in front.
    const std::string want = *c.want ? dir.path() + "/" + c.want : "";
    EXPECT_EQ(FindHelperProgram(self), want);
  }
  EXPECT_EQ(FindHelperProgram(""), "");
}

// A stand-in helper: records its arguments and standard input, then prints `out` and exits
// with `status`.
class FakeHelper {
 public:
  // dir_ is declared before program_ and is therefore initialised first, which the path built here
  // relies on. The first Answer makes sure a runnable script exists before any test sets its own.
  FakeHelper() : program_(dir_.path() + "/helper") { Answer("", 0); }

  // The output goes into a file of its own that the script prints with cat, so its text needs no
  // shell quoting. The script writes one argument per line, then reads standard input to its end,
  // so it finishes only once the caller has closed that input. Calling this again replaces the
  // script but keeps the args and in files of the last run.
  void Answer(const std::string& out, int status) {
    Write(dir_.path() + "/out", out);
    Write(program_,
          "#!/bin/sh\n"
          "printf '%s\\n' \"$@\" >'" +
              dir_.path() +
              "/args'\n"
              "cat >'" +
              dir_.path() +
              "/in'\n"
              "cat '" +
              dir_.path() +
              "/out'\n"
              "exit " +
              std::to_string(status) + "\n",
          0755);
  }
  // The script's own text, for helpers that misbehave.
  void Script(const std::string& body) { Write(program_, "#!/bin/sh\n" + body, 0755); }

  const std::string& program() const { return program_; }
  // Judged by the args file, which a script set with Script does not write by itself. The file
  // outlives a run, so Forget must come before the call whose absence is to be shown.
  bool ran() const { return fs::exists(dir_.path() + "/args"); }
  std::string args() const { return Read(dir_.path() + "/args"); }
  std::string input() const { return Read(dir_.path() + "/in"); }
  void Forget() { fs::remove(dir_.path() + "/args"); }

 private:
  TempFolder dir_;
  std::string program_;
};

TEST(RunHelperTest, ArgumentsInputOutputAndHowItEnded) {
  FakeHelper helper;
  helper.Answer("first line\nsecond\n", 3);
  // The second argument contains a space and must arrive as one line in args, which shows that the
  // arguments are not split by a shell on the way.
  HelperAnswer answer = RunHelper(helper.program(), {"one", "two words"}, "the input\n");
  EXPECT_TRUE(answer.ran);
  EXPECT_EQ(answer.exitStatus, 3);
  EXPECT_EQ(answer.out, "first line\nsecond\n");
  EXPECT_EQ(helper.args(), "one\ntwo words\n");
  EXPECT_EQ(helper.input(), "the input\n");

  // No input: the helper reads an empty standard input and does not wait for more.
  helper.Answer("x", 0);
  answer = RunHelper(helper.program(), {});
  EXPECT_TRUE(answer.ran);
  EXPECT_EQ(helper.input(), "");

  // The script kills its own shell, so there is no exit status to report. ran is therefore false
  // although the helper did start.
  helper.Script("kill -9 $$\n");
  answer = RunHelper(helper.program(), {});
  EXPECT_FALSE(answer.ran);

  // More than the cap: cut there, and the helper still runs to its end.
  helper.Script("head -c 200000 /dev/zero\nexit 0\n");
  answer = RunHelper(helper.program(), {});
  EXPECT_TRUE(answer.ran);
  EXPECT_EQ(answer.exitStatus, 0);
  EXPECT_EQ(answer.out.size(), 64u * 1024u);

  // An input the helper never reads does not stop the call.
  helper.Script("echo done\n");
  // The script may be gone before its input is written. Writing to a pipe without a reader raises
  // SIGPIPE, whose default action would end this whole test program.
  answer = RunHelper(helper.program(), {}, std::string(1000, 'k'));
  EXPECT_TRUE(answer.ran);
  EXPECT_EQ(answer.out, "done\n");

  EXPECT_FALSE(RunHelper("/nonexistent/korvo-wimax-helper", {}).ran);
  EXPECT_FALSE(RunHelper("", {}).ran);
}

// The mask of one "SigXxx:" line of /proc/PID/status as the helper saw it.
unsigned long long SignalMask(const std::string& status, const std::string& field) {
  const size_t at = status.find(field + ":");
  // With the field missing every bit is set, so the checks for a cleared bit fail instead of
  // passing on output that was never understood.
  if (at == std::string::npos) return ~0ull;
  // The value is hexadecimal without a prefix, hence base 16; stoull skips the tab after the
  // colon.
  return std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
}

// Ignored signals and the blocked mask both survive exec, so a helper would inherit them from its
// caller unless they are reset. The test ignores SIGPIPE and blocks SIGTERM here, then lets the
// helper report what it was started with.
TEST(RunHelperTest, HelperStartsWithTheStopSignalsAtTheirDefaults) {
  FakeHelper helper;
  helper.Script("grep -E '^Sig(Blk|Ign):' /proc/self/status\n");
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldPipe {};
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &oldPipe), 0);
  sigset_t block, oldMask;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &oldMask), 0);
  const HelperAnswer answer = RunHelper(helper.program(), {});
  // Mask and handler are put back before any assertion on the answer, because a failed ASSERT
  // leaves the function and later tests would run with the changed signals.
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);

  ASSERT_TRUE(answer.ran) << answer.out;
  // Signal n is bit n - 1 of the mask: SIGTERM, 15 on Linux, is 0x4000 and SIGPIPE, 13, is 0x1000.
  const auto bit = [](int signal) { return 1ull << (signal - 1); };
  EXPECT_EQ(SignalMask(answer.out, "SigBlk") & bit(SIGTERM), 0u) << answer.out;
  EXPECT_EQ(SignalMask(answer.out, "SigIgn") & bit(SIGPIPE), 0u) << answer.out;
}

// Turns a missing address into the word "none", so that tables can list successes and refusals as
// plain strings and a failure prints readably.
std::string Dotted(std::optional<uint32_t> address) {
  return address ? DottedAddress(*address) : "none";
}

// The helper path leads nowhere, so an address that does come back was worked out in this process.
// The localhost rows fix the limits of the match: letter case is ignored and one trailing dot is
// accepted, but not two, nor a longer name that merely contains the word.
TEST(HelperResolverTest, LiteralsAndLocalhostWithoutTheHelper) {
  HelperResolver resolver("/nonexistent/korvo-wimax-helper");
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"192.168.179.1", "192.168.179.1"},
      {"127.0.0.1", "127.0.0.1"},
      {"localhost", "127.0.0.1"},
      {"LocalHost", "127.0.0.1"},
      {"localhost.", "127.0.0.1"},
      // Not literals, not localhost: for the helper, which is missing here.
      {"localhost..", "none"},
      {"localhostx", "none"},
      {"my.localhost", "none"},
      {"192.168.179.256", "none"},
      {"router.invalid", "none"},
      {"", "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Dotted(resolver.ResolveIpv4(c.name, 80)), c.want) << c.name;
  }
}

TEST(HelperResolverTest, OtherNamesAreTheHelpersAnswer) {
  FakeHelper helper;
  HelperResolver resolver(helper.program());
  helper.Answer("192.168.179.1\n", 0);
  EXPECT_EQ(Dotted(resolver.ResolveIpv4("router.invalid", 8080)), "192.168.179.1");
  // One line for each argument: the command, the name unchanged, and the port in decimal.
  EXPECT_EQ(helper.args(), "resolve\nrouter.invalid\n8080\n");

  // Both the status and the text must be good. The second row has a valid address but status 1,
  // and the last three have status 0 without a complete address; all of them must give no address.
  const struct {
    const char* out;
    int status;
  } refused[] = {
      {"", 1}, {"192.168.179.1\n", 1}, {"", 0}, {"not an address\n", 0}, {"192.168.179\n", 0},
  };
  for (const auto& r : refused) {
    helper.Answer(r.out, r.status);
    EXPECT_EQ(Dotted(resolver.ResolveIpv4("router.invalid", 80)), "none") << r.out << r.status;
  }

  // A literal never runs the helper, nor a name that would read as one of its options.
  helper.Answer("192.168.179.1\n", 0);
  // The calls above left an args file behind; without removing it, ran() would be true whatever
  // the next two lookups do.
  helper.Forget();
  EXPECT_EQ(Dotted(resolver.ResolveIpv4("10.0.0.1", 80)), "10.0.0.1");
  EXPECT_EQ(Dotted(resolver.ResolveIpv4("-x", 80)), "none");
  EXPECT_FALSE(helper.ran());
}

// Fills the key with consecutive bytes, so a shifted, shortened or reordered key compares unequal.
// TestKey(1) is 1, 2, ... 32, the same bytes as kKeyBase64.
SecretKey TestKey(unsigned char first) {
  SecretKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(first + i);
  return key;
}

// 32 bytes 1, 2, ... 32 in base64; and 31 bytes.
constexpr char kKeyBase64[] = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
// Well-formed base64, so it is refused for the length it decodes to and not for its characters.
constexpr char kShortKeyBase64[] = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHw==";

// An answer is a result word on the first line, followed by the key in base64 on the second when
// the word is ok. A result other than Failed needs exit status 0 as well: the last two rows carry
// answers that are fine as text but come with status 2 and 64.
TEST(HelperKeyringTest, LookupReadsTheResultAndTheKey) {
  FakeHelper helper;
  HelperKeyring keyring(helper.program(), "/home/u/.local/share/KorvoWiMaxTool/secret.key", 1234);
  helper.Answer(std::string("ok\n") + kKeyBase64 + "\n", 0);
  SecretKey key{};
  EXPECT_EQ(keyring.Lookup(&key), KeyringResult::Ok);
  EXPECT_EQ(key, TestKey(1));
  EXPECT_EQ(helper.args(),
            "keyring-lookup\n/home/u/.local/share/KorvoWiMaxTool/secret.key\n1234\n");

  const struct {
    std::string out;
    int status;
    KeyringResult want;
  } cases[] = {
      {"not-found\n", 0, KeyringResult::NotFound},
      {"unavailable\n", 0, KeyringResult::Unavailable},
      {"failed\n", 0, KeyringResult::Failed},
      // Whatever cannot be read as an answer has failed: the keyring may hold the key.
      {"ok\n", 0, KeyringResult::Failed},
      {std::string("ok\n") + kShortKeyBase64 + "\n", 0, KeyringResult::Failed},
      {"ok\nnot base64!\n", 0, KeyringResult::Failed},
      {"maybe\n", 0, KeyringResult::Failed},
      {"", 0, KeyringResult::Failed},
      {std::string("ok\n") + kKeyBase64 + "\n", 2, KeyringResult::Failed},
      {"not-found\n", 64, KeyringResult::Failed},
  };
  for (const auto& c : cases) {
    helper.Answer(c.out, c.status);
    // Starts at 100 so that it differs from the key in the answers. If a failed lookup wrote even
    // part of a key to the caller, the comparison below would show it.
    SecretKey untouched = TestKey(100);
    EXPECT_EQ(keyring.Lookup(&untouched), c.want) << c.out << c.status;
    EXPECT_EQ(untouched, TestKey(100)) << c.out;
  }

  HelperKeyring missing("/nonexistent/korvo-wimax-helper", "/k", 1000);
  EXPECT_EQ(missing.Lookup(&key), KeyringResult::Failed);
  EXPECT_EQ(missing.Store(key), KeyringResult::Failed);
  EXPECT_EQ(missing.Clear(), KeyringResult::Failed);
  // Place returns text for messages and has no way to report failure, so it falls back to a
  // general name when the helper gives none.
  EXPECT_EQ(missing.Place(), "the desktop keyring");
  HelperKeyring none("", "/k", 1000);
  EXPECT_EQ(none.Lookup(&key), KeyringResult::Failed);
}

// The exact argument lists show that the key is not among them. Arguments can be read by other
// processes through /proc, whereas standard input reaches the helper alone.
TEST(HelperKeyringTest, StoreHandsTheKeyOnStandardInputClearAndPlaceAsked) {
  FakeHelper helper;
  HelperKeyring keyring(helper.program(), "/k/secret.key", 3000);
  helper.Answer("ok\n", 0);
  EXPECT_EQ(keyring.Store(TestKey(1)), KeyringResult::Ok);
  EXPECT_EQ(helper.args(), "keyring-store\n/k/secret.key\n3000\n");
  EXPECT_EQ(helper.input(), std::string(kKeyBase64) + "\n");
  helper.Answer("failed\n", 0);
  EXPECT_EQ(keyring.Store(TestKey(1)), KeyringResult::Failed);

  helper.Answer("not-found\n", 0);
  EXPECT_EQ(keyring.Clear(), KeyringResult::NotFound);
  EXPECT_EQ(helper.args(), "keyring-clear\n/k/secret.key\n3000\n");

  // The line break that ends the answer is not part of the place. This command is also called
  // without the timeout that the other three pass.
  helper.Answer("the desktop keyring item \"x\" (key-file /k/secret.key)\n", 0);
  EXPECT_EQ(keyring.Place(), "the desktop keyring item \"x\" (key-file /k/secret.key)");
  EXPECT_EQ(helper.args(), "keyring-place\n/k/secret.key\n");
  helper.Answer("", 0);
  EXPECT_EQ(keyring.Place(), "the desktop keyring");
}

class BuiltHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests of this fixture need no check
    // of their own.
    if (!fs::exists(kBuiltHelper)) GTEST_SKIP() << "korvo-wimax-helper is not built";
  }
};

TEST_F(BuiltHelperTest, ResolvesLocalhostAndRefusesWrongCalls) {
  HelperAnswer answer = RunHelper(kBuiltHelper, {"resolve", "localhost", "80"});
  EXPECT_EQ(answer.exitStatus, 0);
  EXPECT_EQ(answer.out, "127.0.0.1\n");
  EXPECT_EQ(Dotted(HelperResolver(kBuiltHelper).ResolveIpv4("localhost", 80)), "127.0.0.1");

  // Each row breaks one rule of the command line: missing or extra arguments, port 0, port 65536
  // (one above the largest 16-bit value), a letter o in the port, a zero timeout, an empty key
  // path, or an unknown command. Such calls must end with 64 and print nothing, so that no text
  // can be taken for an answer.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"resolve", "localhost"},
      {"resolve", "localhost", "0"},
      {"resolve", "localhost", "65536"},
      {"resolve", "localhost", "8o"},
      {"keyring-lookup", "/k", "0"},
      {"keyring-lookup", "", "100"},
      {"keyring-unlock", "/k", "100"},
      {"home", "extra"},
      {"--help"},
  };
  for (const auto& args : wrong) {
    answer = RunHelper(kBuiltHelper, args);
    EXPECT_TRUE(answer.ran);
    EXPECT_EQ(answer.exitStatus, 64) << ::testing::PrintToString(args);
    EXPECT_EQ(answer.out, "") << ::testing::PrintToString(args);
  }
}

TEST_F(BuiltHelperTest, HomeIsTheUserDatabasesEvenWithoutHomeSet) {
  const passwd* entry = getpwuid(geteuid());
  if (!entry || !entry->pw_dir || !*entry->pw_dir) GTEST_SKIP() << "no home in the database";
  ScopedEnvironment env;
  // HOME is removed here and the helper inherits that, so the folder it prints cannot come from
  // the variable.
  env.Set("HOME", std::nullopt);
  EXPECT_EQ(HelperHome(kBuiltHelper), entry->pw_dir);
  EXPECT_EQ(HelperHome("/nonexistent/korvo-wimax-helper"), "");
}

TEST_F(BuiltHelperTest, WithoutASessionBusTheKeyringIsUnavailable) {
  TempFolder runtime;
  ScopedEnvironment env;
  env.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  // An empty runtime folder is needed besides the missing address, because D-Bus clients may
  // otherwise find the session bus by its socket in the runtime folder.
  env.Set("XDG_RUNTIME_DIR", runtime.path());
  HelperKeyring keyring(kBuiltHelper, runtime.path() + "/secret.key", 1000);
  SecretKey key{};
  EXPECT_EQ(keyring.Lookup(&key), KeyringResult::Unavailable);
  EXPECT_EQ(keyring.Store(TestKey(1)), KeyringResult::Unavailable);
  EXPECT_EQ(keyring.Clear(), KeyringResult::Unavailable);
  // A key that is not one is refused before any keyring is asked.
  HelperAnswer answer =
      RunHelper(kBuiltHelper, {"keyring-store", runtime.path() + "/secret.key", "1000"},
                std::string(kShortKeyBase64) + "\n");
  EXPECT_EQ(answer.exitStatus, 64);
}

// The built korvo-wimax, run as a program against the simulator.
struct ProgramRun {
  // Stays -1 when the program could not be started or was ended by a signal.
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// Output goes to files, not pipes, so a program that prints a lot cannot block while this function
// waits for it. Both files are truncated at the start of each run and read back before returning.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& work) {
  const std::string outPath = work + "/stdout";
  const std::string errPath = work + "/stderr";
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so the pointers are taken after the last insertion;
  // growing the vector later would leave them dangling.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ProgramRun run;
  pid_t pid = -1;
  // Passing environ is what hands the variables set by ScopedEnvironment to the program.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = Read(outPath);
  run.err = Read(errPath);
  return run;
}

// A stored administrator password whose key is in neither the key file nor (with a session
// bus configured that nobody listens on) a keyring: the program says the key was not found.
// Without the helper, the statically linked program cannot know whether the keyring holds
// the key, and says the keyring did not answer.
TEST(StaticProgramTest, KeyringQuestionsGoThroughTheHelperBesideIt) {
  if (!fs::exists(kBuiltProgram)) GTEST_SKIP() << "korvo-wimax is not built";
  sim::RouterSimulator sim;
  ASSERT_TRUE(sim.Start());
  sim::RouterState state = sim.state();
  state.adminPassword = "Adm1n-Secret";
  sim.SetState(state);
  TempFolder home;
  ScopedEnvironment env;
  env.Set("HOME", home.path());
  env.Set("XDG_CONFIG_HOME", home.path() + "/config");
  env.Set("XDG_DATA_HOME", home.path() + "/data");
  env.Set("XDG_RUNTIME_DIR", home.path());
  // The address is well formed but no socket exists at that path, so connecting fails at once and
  // the user's real bus is not reached.
  env.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/no-bus");

  // Sealed with a key kept elsewhere.
  PasswordProtection elsewhere(std::make_shared<FileKeyStore>(home.path() + "/other/secret.key"),
                               home.path() + "/other/secret.key");
  const std::optional<std::string> sealed = elsewhere.Protect("Adm1n-Secret", "connect_rt_pw");
  ASSERT_TRUE(sealed);
  const std::string settings = home.path() + "/settings.ini";
  const std::string host = sim.hostText();
  Write(settings,
        "[router_info]\nconnect_domain=" + host + "\nrouter_host=" + host + "\nmaker_host=" + host +
            "\nconnect_rt_pw=" + *sealed + "\n",
        0600);
  // The path the program derives from XDG_DATA_HOME. It appears in the expected message and must
  // still not exist after the run.
  const std::string keyFile = home.path() + "/data/KorvoWiMaxTool/secret.key";

  ProgramRun run =
      RunProgram(kBuiltProgram, {"--settings", settings, "status", "--json"}, home.path());
  // The status query succeeds even though the stored password cannot be opened; the trouble with
  // the key is reported on standard error and does not change the exit status.
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("\"firmware_version\""), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("its key was not found (looked for: " + keyFile + ")"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(keyFile)) << "reading made a key";

#if KORVO_CLI_STATIC
  // The copy sits in a folder without a helper, and there is no libexec folder next to it either,
  // so both places that are searched come up empty.
  const std::string alone = home.path() + "/alone/korvo-wimax";
  fs::create_directories(home.path() + "/alone");
  fs::copy_file(kBuiltProgram, alone);
  run = RunProgram(alone, {"--settings", settings, "status", "--json"}, home.path());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("the desktop keyring did not answer in time or is locked"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(keyFile)) << "a key was made where the keyring may hold one";
#endif
}

}  // namespace
}  // namespace korvo
