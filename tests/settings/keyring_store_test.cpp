// The key in the keyring with the key file as fallback, against a keyring kept in memory: no
// session bus is used here (tests/settings/keyring_test.sh runs a real one).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "settings/key_store.h"
#include "settings/password_protection.h"
#include "settings/support/temp_home.h"

namespace korvo {
namespace {

using test::TempHome;

// Every byte of the key is `byte`, so two keys made from different bytes differ at each position
// and cannot be mistaken for one another.
SecretKey Filled(unsigned char byte) {
  SecretKey key;
  key.fill(byte);
  return key;
}

// WriteKeyFile is called with A only, so a B in a result can have come only from the keyring item.
const SecretKey kKeyA = Filled(0xA1);
const SecretKey kKeyB = Filled(0xB2);

// Unavailable is a system without a keyring, Failed one whose keyring gives no answer. The store
// must keep them apart: with no key file, Unavailable lets LoadOrCreate make a key in a file,
// while Failed has to be refused because the keyring may already hold a key.
enum class Reply { Answers, Unavailable, Failed };
// Counts only while the reply is Answers, so that Lookup can say NotFound and the Store that
// follows can still go wrong.
enum class Storing { Keeps, Fails, Forgets };  // Forgets: says Ok, keeps nothing

// A keyring that is one optional key, steered through public fields. The tests share it with the
// store by shared_ptr, so they can change `reply` between calls and look at `item` afterwards.
class FakeKeyring final : public Keyring {
 public:
  // Mutable because Store and Clear are const in the interface and yet change what is kept.
  mutable std::optional<SecretKey> item;
  Reply reply = Reply::Answers;
  Storing storing = Storing::Keeps;

  KeyringResult Lookup(SecretKey* key) const override {
    if (reply == Reply::Unavailable) return KeyringResult::Unavailable;
    if (reply == Reply::Failed) return KeyringResult::Failed;
    if (!item) return KeyringResult::NotFound;
    *key = *item;
    return KeyringResult::Ok;
  }
  KeyringResult Store(const SecretKey& key) const override {
    if (reply == Reply::Unavailable) return KeyringResult::Unavailable;
    if (reply == Reply::Failed || storing == Storing::Fails) return KeyringResult::Failed;
    // Forgets skips this and still reports Ok, so only a second Lookup can tell that the key was
    // not kept.
    if (storing == Storing::Keeps) item = key;
    return KeyringResult::Ok;
  }
  // Ignores `reply` and `storing`: the item is dropped and Ok returned in any state.
  KeyringResult Clear() const override {
    item.reset();
    return KeyringResult::Ok;
  }
};

// Insecure holds the same key A as KeyA but with mode 0644, so the permissions alone make the
// difference.
enum class File { None, KeyA, Insecure };
enum class Expect { None, KeyA, KeyB, Fresh };  // Fresh: a new key, neither A nor B

// The file is the raw key bytes. The mode is set by chmod because, unlike the mode given when a
// file is created, it is not narrowed by the umask.
void WriteKeyFile(const std::string& path, const SecretKey& key, mode_t mode) {
  test::WriteFile(path, std::string(key.begin(), key.end()));
  chmod(path.c_str(), mode);
}

// nullopt means that there is no file. A file of the wrong size gives a filler key instead, so a
// damaged file is not taken for a removed one.
std::optional<SecretKey> KeyFileContent(const std::string& path) {
  if (!test::Exists(path)) return std::nullopt;
  std::string bytes = test::ReadFile(path);
  if (bytes.size() != kSecretKeySize) return Filled(0);
  SecretKey key;
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// Whether `actual` is what `expect` says, with `fresh` the new key of this case.
bool Matches(const std::optional<SecretKey>& actual, Expect expect, const SecretKey& fresh) {
  // An empty optional is unequal to any key, so a missing key fails the comparisons below without
  // a check of its own.
  switch (expect) {
    case Expect::None:
      return !actual;
    case Expect::KeyA:
      return actual == kKeyA;
    case Expect::KeyB:
      return actual == kKeyB;
    case Expect::Fresh:
      return actual == fresh && fresh != kKeyA && fresh != kKeyB;
  }
  return false;
}

// Runs one LoadOrCreate or Load per row from a given file and keyring, then compares the status,
// the returned key and what both places hold afterwards.
TEST(KeyringKeyStoreTest, ChoosesAndMovesTheKey) {
  struct Case {
    const char* name;
    bool create;  // LoadOrCreate (writing a password), else Load (reading one)
    File file;
    std::optional<SecretKey> item;
    Reply reply;
    Storing storing;
    KeyStatus status;
    Expect key;
    Expect fileAfter;
    Expect itemAfter;
  };
  // Short names keep a row on one line. After the name and `create`, a row gives the start (file,
  // item, reply, storing) and then the outcome (status, key, file after, item after); `{}` is an
  // empty keyring.
  const auto A = Expect::KeyA, B = Expect::KeyB, F = Expect::Fresh, N = Expect::None;
  const auto ok = KeyStatus::Ok, missing = KeyStatus::Missing, refused = KeyStatus::Refused;
  const Reply answers = Reply::Answers, unavailable = Reply::Unavailable, failed = Reply::Failed;
  const Storing keeps = Storing::Keeps;
  // The file may go only once the keyring is known to hold its key. In "file moves in" A ends up
  // in the keyring and the file is gone. In "file, store not kept" Store says Ok but the item
  // stays empty, so the file must survive: the Ok alone is no proof. In "file differs from the
  // keyring" the file's A is used and B is neither overwritten nor a reason to delete the file. A
  // file with mode 0644 is refused even though the keyring could supply B.
  const Case cases[] = {
      // Writing.
      {"file moves in", true, File::KeyA, {}, answers, keeps, ok, A, N, A},
      {"file already in, removal left over", true, File::KeyA, kKeyA, answers, keeps, ok, A, N, A},
      {"file differs from the keyring", true, File::KeyA, kKeyB, answers, keeps, ok, A, A, B},
      {"file, no keyring", true, File::KeyA, {}, unavailable, keeps, ok, A, A, N},
      {"file, keyring fails", true, File::KeyA, {}, failed, keeps, ok, A, A, N},
      {"file, store fails", true, File::KeyA, {}, answers, Storing::Fails, ok, A, A, N},
      {"file, store not kept", true, File::KeyA, {}, answers, Storing::Forgets, ok, A, A, N},
      {"keyring only", true, File::None, kKeyA, answers, keeps, ok, A, N, A},
      {"first key into the keyring", true, File::None, {}, answers, keeps, ok, F, N, F},
      {"first key, store fails", true, File::None, {}, answers, Storing::Fails, ok, F, F, N},
      {"first key, no keyring", true, File::None, {}, unavailable, keeps, ok, F, F, N},
      {"keyring fails, no new key", true, File::None, {}, failed, keeps, refused, N, N, N},
      {"insecure file", true, File::Insecure, kKeyB, answers, keeps, refused, N, A, B},
      // Reading never moves or makes a key.
      {"read file", false, File::KeyA, {}, answers, keeps, ok, A, A, N},
      {"read file over keyring", false, File::KeyA, kKeyB, answers, keeps, ok, A, A, B},
      {"read keyring", false, File::None, kKeyB, answers, keeps, ok, B, N, B},
      {"read nothing", false, File::None, {}, answers, keeps, missing, N, N, N},
      {"read, no keyring", false, File::None, {}, unavailable, keeps, missing, N, N, N},
      {"read, keyring fails", false, File::None, {}, failed, keeps, refused, N, N, N},
      {"read insecure file", false, File::Insecure, kKeyB, answers, keeps, refused, N, A, B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    std::string path = KeyFilePath(home.env());
    if (c.file != File::None) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      WriteKeyFile(path, kKeyA, c.file == File::Insecure ? 0644 : 0600);
    }
    auto keyring = std::make_shared<FakeKeyring>();
    keyring->item = c.item;
    keyring->reply = c.reply;
    keyring->storing = c.storing;
    KeyringKeyStore store(keyring, path);

    // Given a value first, so that the comparisons below read defined bytes even when the call is
    // refused.
    SecretKey key = Filled(0);
    KeyStatus status = c.create ? store.LoadOrCreate(&key) : store.Load(&key);
    EXPECT_EQ(status, c.status);
    // The fresh key is whichever new one turned up in the result.
    SecretKey fresh = key;
    // The key counts only with status Ok; for the other statuses the rows expect None.
    EXPECT_TRUE(Matches(status == KeyStatus::Ok ? std::optional(key) : std::nullopt, c.key, fresh));
    std::optional<SecretKey> fileAfter = KeyFileContent(path);
    EXPECT_TRUE(Matches(fileAfter, c.fileAfter, fresh));
    EXPECT_TRUE(Matches(keyring->item, c.itemAfter, fresh));
    // Only a file that the store made itself is checked here, as in "first key, no keyring"; the
    // others got their mode from WriteKeyFile.
    if (fileAfter && c.file == File::None) {
      EXPECT_EQ(test::ModeOf(path), 0600);
    }
  }
}

// The report names the place where the key was found, or the places searched in vain. A keyring
// that does not exist is left out, and one that failed is named alone.
TEST(KeyringKeyStoreTest, ReportsWhyAndWhereTheKeyWasLookedFor) {
  struct Case {
    const char* name;
    bool file;
    std::optional<SecretKey> item;
    Reply reply;
    KeyFault fault;
    std::string place;  // "FILE" and "KEYRING" stand for the two places
  };
  const Case cases[] = {
      {"in the file", true, kKeyB, Reply::Answers, KeyFault::None, "FILE"},
      {"in the keyring", false, kKeyB, Reply::Answers, KeyFault::None, "KEYRING"},
      {"nowhere", false, {}, Reply::Answers, KeyFault::Missing, "FILE and KEYRING"},
      {"no keyring, no file", false, {}, Reply::Unavailable, KeyFault::Missing, "FILE"},
      {"keyring locked or slow", false, kKeyB, Reply::Failed, KeyFault::KeyringFailed, "KEYRING"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const std::string path = KeyFilePath(home.env());
    if (c.file) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      WriteKeyFile(path, kKeyA, 0600);
    }
    auto keyring = std::make_shared<FakeKeyring>();
    keyring->item = c.item;
    keyring->reply = c.reply;
    std::string place = c.place;
    // Turns the words of the row into the real places. "FILE and KEYRING" is changed in both
    // turns; for "FILE" the second turn finds nothing and leaves the text alone.
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"FILE", path}, {"KEYRING", keyring->Place()}}) {
      if (size_t at = place.find(name); at != std::string::npos)
        place.replace(at, name.size(), value);
    }
    SecretKey key;
    KeyReport report;
    KeyringKeyStore(keyring, path).Load(&key, &report);
    EXPECT_EQ(report.fault, c.fault);
    EXPECT_EQ(report.place, place);
  }
}

// Follows one key from file to keyring: a password sealed before the move must still open after
// it, which works only if the key itself is moved and not replaced.
TEST(KeyringKeyStoreTest, PasswordsOutliveTheMove) {
  TempHome home;
  std::string path = KeyFilePath(home.env());
  auto before = PasswordProtection(path).Protect("Adm1n-Secret", "connect_rt_pw");
  ASSERT_TRUE(before);
  ASSERT_TRUE(test::Exists(path));

  auto keyring = std::make_shared<FakeKeyring>();
  PasswordProtection protection(std::make_shared<KeyringKeyStore>(keyring, path), path);
  EXPECT_EQ(protection.Unprotect(*before, "connect_rt_pw"), "Adm1n-Secret");
  EXPECT_TRUE(test::Exists(path)) << "reading leaves the key where it is";

  // Protect writes, so this call moves the key; the Unprotect above only read it.
  auto after = protection.Protect("n3w", "connect_rt_pw");
  ASSERT_TRUE(after);
  EXPECT_FALSE(test::Exists(path));
  ASSERT_TRUE(keyring->item);
  EXPECT_EQ(protection.Unprotect(*before, "connect_rt_pw"), "Adm1n-Secret");
  EXPECT_EQ(protection.Unprotect(*after, "connect_rt_pw"), "n3w");

  // The keyring gone later: the passwords wait for it; nothing new is made for reading.
  keyring->reply = Reply::Failed;
  // Failed must not be taken for "no key yet": a new key made here could not open the passwords
  // sealed with the old one.
  EXPECT_EQ(protection.Unprotect(*after, "connect_rt_pw"), std::nullopt);
  EXPECT_EQ(protection.Protect("x", "connect_rt_pw"), std::nullopt);
  EXPECT_FALSE(test::Exists(path));
}

// Restores one environment variable at the end of a scope.
class EnvVar {
 public:
  explicit EnvVar(const char* name) : name_(name) {
    // Copied into a string, since a later setenv may invalidate the pointer from getenv. An unset
    // variable leaves `saved_` empty, which differs from one set to "".
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~EnvVar() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // nullopt removes the variable, while "" sets it to an empty value; the table below tests both.
  void Set(const std::optional<std::string>& value) const {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // The pointer is kept, not the text, so the name must outlive the object, as a string literal
  // does.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(KeyringKeyStoreTest, SessionBusOnlyWhenConfigured) {
  TempHome home;
  std::string runtime = home.Path("run");
  std::string notSocket = home.Path("plain");
  std::filesystem::create_directories(runtime);
  std::filesystem::create_directories(notSocket);
  test::WriteFile(notSocket + "/bus", "");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = runtime + "/bus";
  // Strictly less leaves room for the closing NUL, which the zeroed `address` supplies because the
  // copy below does not. Binding creates the socket file; nothing needs to listen on it.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::optional<std::string> busAddress;
    std::optional<std::string> runtimeDir;
    bool configured;
  };
  // An address counts as configured without being tried, even one under /nonexistent. An empty
  // address counts as unset, so `runtime` decides in the fifth row. There the "bus" entry must be
  // a socket: the plain file in `notSocket` is not enough.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false},
      {"", std::nullopt, false},
      {"unix:path=/nonexistent/bus", std::nullopt, true},
      {std::nullopt, runtime, true},
      {"", runtime, true},
      {std::nullopt, notSocket, false},
      {std::nullopt, "relative/run", false},
  };
  // Declared outside the loop, so the values from before the test come back once, after the last
  // row.
  EnvVar bus("DBUS_SESSION_BUS_ADDRESS");
  EnvVar run("XDG_RUNTIME_DIR");
  for (const Case& c : cases) {
    bus.Set(c.busAddress);
    run.Set(c.runtimeDir);
    SCOPED_TRACE(c.busAddress.value_or("(unset)") + " " + c.runtimeDir.value_or("(unset)"));
    EXPECT_EQ(SessionBusConfigured(), c.configured);
    EXPECT_EQ(SessionKeyring(KeyFilePath(home.env())) != nullptr,
              c.configured && KeyringSupported());
  }
  close(fd);
}

TEST(KeyringKeyStoreTest, FileStorageIsTheDefault) {
  // Tests and tools keep to the key file unless a program asks for the keyring.
  EXPECT_EQ(CurrentKeyStorage(), KeyStorage::File);
  // With a bus address set, it is the storage setting and not the lack of a bus that leads to the
  // key file.
  EnvVar bus("DBUS_SESSION_BUS_ADDRESS");
  bus.Set("unix:path=/nonexistent/bus");
  TempHome home;
  std::string path = KeyFilePath(home.env());
  ASSERT_TRUE(PasswordProtection(path).Protect("p", "connect_rt_pw"));
  EXPECT_EQ(test::ModeOf(path), 0600);
}

}  // namespace
}  // namespace korvo
