// korvo-wimax and korvo-wimax-helper with a real Secret Service. Run by keyring_test.sh inside a
// private session bus with its own GNOME Keyring; refuses to run anywhere else, so the user's
// keyring is never touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/helper_link.h"
#include "settings/app_settings.h"
#include "settings/key_store.h"
#include "settings/password_protection.h"
#include "settings/support/temp_home.h"
#include "tools/router-sim/router_simulator.h"

// Checks that a key stored through the helper and one stored by direct keyring calls are the same
// item, and that the built program can open a password with it. Both tests derive the item from
// the key file path of a temporary home, so they start without an entry. The guard in main has to
// pass before a test may run, because the tests write to and clear whatever keyring the session
// bus leads to.
extern char** environ;

namespace korvo {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

constexpr char kPrivateBus[] = "KORVO_PRIVATE_KEYRING";
const std::string kBuiltHelper = KORVO_BINARY_DIR "/cli/korvo-wimax-helper";
const std::string kBuiltProgram = KORVO_BINARY_DIR "/cli/korvo-wimax";

struct ProgramRun {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// Waits for the program to end and then reads its output back from files in work, which the next
// run overwrites. Standard input is /dev/null, so a prompt meets end of file instead of waiting.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& work) {
  const std::string outPath = work + "/stdout";
  const std::string errPath = work + "/stderr";
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers stay valid because words is not changed after this loop.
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
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = test::ReadFile(outPath);
  run.err = test::ReadFile(errPath);
  return run;
}

SecretKey TestKey(unsigned char first) {
  SecretKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(first + i);
  return key;
}

TEST(CliKeyringTest, HelperStoresLooksUpAndClearsTheItem) {
  TempHome home;
  const std::string keyPath = KeyFilePath(home.env());
  HelperKeyring keyring(kBuiltHelper, keyPath, kKeyringTimeoutMs);
  SecretKey key{};
  // Nothing has been stored for this path yet. The answer must be NotFound and not Failed, which
  // shows that the keyring was reached and asked.
  EXPECT_EQ(keyring.Lookup(&key), KeyringResult::NotFound);
  ASSERT_EQ(keyring.Store(TestKey(7)), KeyringResult::Ok);
  EXPECT_EQ(keyring.Lookup(&key), KeyringResult::Ok);
  EXPECT_EQ(key, TestKey(7));
  // The same item as the program's own keyring calls, under the same name.
  SecretKey direct{};
  // Reading through SessionKeyring bypasses the helper. If the two sides named the item
  // differently, each would still find its own key, and only this cross-check would notice.
  EXPECT_EQ(SessionKeyring(keyPath)->Lookup(&direct), KeyringResult::Ok);
  EXPECT_EQ(direct, TestKey(7));
  EXPECT_EQ(keyring.Place(), SessionKeyring(keyPath)->Place());
  EXPECT_EQ(keyring.Clear(), KeyringResult::Ok);
  EXPECT_EQ(keyring.Lookup(&key), KeyringResult::NotFound);
}

// The key of a stored administrator password only in the keyring (the key file moved there,
// as the desktop program does on its first save): korvo-wimax opens the password.
TEST(CliKeyringTest, ProgramOpensAPasswordWhoseKeyIsInTheKeyring) {
  TempHome home;
  // The storage choice belongs to this process and is switched just for the Protect call; the
  // program started below is a separate process. It goes back to File before the first assertion,
  // so a failure cannot carry the keyring setting into another test.
  SetKeyStorage(KeyStorage::Keyring);
  const std::string keyPath = KeyFilePath(home.env());
  const std::optional<std::string> sealed =
      PasswordProtection(keyPath).Protect("Adm1n-Secret", "connect_rt_pw");
  SetKeyStorage(KeyStorage::File);
  ASSERT_TRUE(sealed);
  // Without this check the test could pass with the key read from the file, and would say nothing
  // about the keyring.
  ASSERT_FALSE(fs::exists(keyPath)) << "the key did not move into the keyring";

  sim::RouterSimulator sim;
  ASSERT_TRUE(sim.Start());
  sim::RouterState state = sim.state();
  state.adminPassword = "Adm1n-Secret";
  sim.SetState(state);
  const std::string host = sim.hostText();
  const std::string settings = home.Path("settings.ini");
  test::WriteFile(settings, "[router_info]\nconnect_domain=" + host + "\nrouter_host=" + host +
                                "\nmaker_host=" + host + "\nconnect_rt_pw=" + *sealed + "\n");
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write);

  ProgramRun run =
      RunProgram(kBuiltProgram, {"--settings", settings, "status", "--json"}, home.root());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // An unreadable key would be reported on standard error while the status query still succeeded,
  // so the empty text is what shows that the password was opened.
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\"firmware_version\""), std::string::npos) << run.out;

#if KORVO_CLI_STATIC
  // Without its helper the program cannot ask; it never makes a key in the keyring's place.
  fs::create_directories(home.Path("alone"));
  fs::copy_file(kBuiltProgram, home.Path("alone/korvo-wimax"));
  run = RunProgram(home.Path("alone/korvo-wimax"), {"--settings", settings, "status", "--json"},
                   home.root());
  EXPECT_NE(run.err.find("did not answer in time or is locked"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(keyPath));
#endif
  // The item lives in the keyring, not in the temporary home, so removing the home would leave it
  // behind.
  SessionKeyring(keyPath)->Clear();
}

}  // namespace
}  // namespace korvo

int main(int argc, char** argv) {
  // Runs before GoogleTest is set up, so no test body can touch a keyring when either condition is
  // missing. The separate exit status lets the caller tell a skip from a pass or a failure.
  if (!korvo::KeyringSupported() || !std::getenv(korvo::kPrivateBus)) {
    std::puts("SKIP: needs keyring support and the private session bus of keyring_test.sh");
    return 77;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
