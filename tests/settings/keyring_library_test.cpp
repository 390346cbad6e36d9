// libsecret is loaded on the first keyring call, and a system where it cannot be loaded or
// lacks a function is one without a keyring: the key file is used. The session bus here is a
// socket of the test's own that accepts and never answers, so the real library can only time
// out (Failed), while a missing one must answer Unavailable at once.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/key_store.h"
#include "settings/password_protection.h"
#include "settings/support/temp_home.h"

extern char** environ;

namespace korvo {
namespace {

using test::TempHome;

constexpr char kLibrary[] = "libsecret-1.so.0";
constexpr char kChildMark[] = "KORVO_KEYRING_LIBRARY_CHILD";

// A listening socket nobody serves: the bus client connects and waits for the handshake.
class SilentBus {
 public:
  explicit SilentBus(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof address.sun_path);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd_, 4), 0);
    address_ = "unix:path=" + path;
  }
  ~SilentBus() { close(fd_); }
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;
  const std::string& address() const { return address_; }

 private:
  int fd_;
  std::string address_;
};

bool LibraryLoaded() {
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(KeyringLibraryTest, LoadedOnTheFirstKeyringCallOnly) {
  if (!KeyringSupported()) GTEST_SKIP() << "built without keyring support";
  TempHome home;
  SilentBus bus(home.Path("bus"));
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

  EXPECT_FALSE(LibraryLoaded()) << "libsecret is mapped before anyone asked the keyring";
  auto keyring = SessionKeyring(KeyFilePath(home.env()), 0);
  ASSERT_TRUE(keyring);
  EXPECT_FALSE(LibraryLoaded()) << "making the keyring object must not load it yet";
  SecretKey key{};
  // The real library reached the bus and gave up at the time-out.
  EXPECT_EQ(keyring->Lookup(&key), KeyringResult::Failed);
  EXPECT_TRUE(LibraryLoaded());
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Run only as the child of the test below, with its library path and bus.
TEST(KeyringLibraryChildTest, WithoutAUsableLibraryTheKeyFileIsUsed) {
  if (!std::getenv(kChildMark)) GTEST_SKIP() << "started by KeyringLibraryTest only";
  SetKeyStorage(KeyStorage::Keyring);
  TempHome home;
  std::string path = KeyFilePath(home.env());
  auto keyring = SessionKeyring(path, 0);
  ASSERT_TRUE(keyring);
  SecretKey key{};
  EXPECT_EQ(keyring->Lookup(&key), KeyringResult::Unavailable);
  EXPECT_EQ(keyring->Store(key), KeyringResult::Unavailable);
  EXPECT_EQ(keyring->Clear(), KeyringResult::Unavailable);

  auto stored = PasswordProtection(path).Protect("Adm1n-Secret", "connect_rt_pw");
  ASSERT_TRUE(stored);
  EXPECT_EQ(test::ModeOf(path), 0600);
  EXPECT_EQ(PasswordProtection(path).Unprotect(*stored, "connect_rt_pw"), "Adm1n-Secret");
  SetKeyStorage(KeyStorage::File);
}

// This test program again, finding `kLibrary` in `libraryDir` first; its exit status.
int RunChild(const std::string& libraryDir, const std::string& busAddress) {
  std::vector<std::string> env;
  for (char** at = environ; *at; ++at) {
    std::string entry = *at;
    if (entry.rfind("LD_LIBRARY_PATH=", 0) != 0 &&
        entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) {
      env.push_back(entry);
    }
  }
  env.push_back("LD_LIBRARY_PATH=" + libraryDir);
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
  env.push_back(std::string(kChildMark) + "=1");
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string program = std::filesystem::read_symlink("/proc/self/exe");
  std::string filter = "--gtest_filter=KeyringLibraryChildTest.*";
  char* argv[] = {program.data(), filter.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KeyringLibraryTest, UnusableLibraryMeansNoKeyring) {
  if (!KeyringSupported()) GTEST_SKIP() << "built without keyring support";
  // Some library that is not libsecret: the one holding sodium_init.
  Dl_info sodium{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&sodium_init), &sodium), 0);
  ASSERT_TRUE(sodium.dli_fname);

  struct Case {
    const char* name;
    bool isLibrary;
  };
  const Case cases[] = {
      {"a file that is no library (dlopen fails)", false},
      {"a library without libsecret's functions (dlsym fails)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    SilentBus bus(home.Path("bus"));
    std::string dir = home.Path("lib");
    std::filesystem::create_directory(dir);
    if (c.isLibrary) {
      std::filesystem::create_symlink(sodium.dli_fname, dir + "/" + kLibrary);
    } else {
      test::WriteFile(dir + "/" + kLibrary, "not a shared object\n");
    }
    EXPECT_EQ(RunChild(dir, bus.address()), 0);
  }
}

}  // namespace
}  // namespace korvo
