// The per-user key in a real Secret Service. Run by keyring_test.sh inside a private session
// bus with its own GNOME Keyring; refuses to run anywhere else, so the user's keyring is never
// touched.
#include <gtest/gtest.h>

#if KORVO_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/app_settings.h"
#include "settings/key_store.h"
#include "settings/password_protection.h"
#include "settings/support/temp_home.h"

namespace korvo {
namespace {

using test::TempHome;

constexpr char kPrivateBus[] = "KORVO_PRIVATE_KEYRING";

#if KORVO_HAVE_LIBSECRET
// The items for `keyPath` in the collection behind the "default" alias; -1 when there is none.
int ItemsInTheDefaultCollection(const std::string& keyPath) {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (!service) {
    g_error_free(error);
    return -1;
  }
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  g_object_unref(service);
  if (!collection) {
    if (error) g_error_free(error);
    return -1;
  }
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("key-file"),
                      const_cast<char*>(keyPath.c_str()));
  GList* items = secret_collection_search_sync(collection, nullptr, attributes, SECRET_SEARCH_ALL,
                                               nullptr, &error);
  g_hash_table_unref(attributes);
  g_object_unref(collection);
  if (error) {
    g_error_free(error);
    return -1;
  }
  const int count = static_cast<int>(g_list_length(items));
  g_list_free_full(items, g_object_unref);
  return count;
}
#endif

class KeyringTest : public testing::Test {
 protected:
  void SetUp() override {
    SetKeyStorage(KeyStorage::Keyring);
    keyPath_ = KeyFilePath(home_.env());
    keyring_ = SessionKeyring(keyPath_);
    ASSERT_TRUE(keyring_);
  }
  void TearDown() override {
    keyring_->Clear();
    SetKeyStorage(KeyStorage::File);
  }

  SecretKey KeyFileBytes() const {
    std::string bytes = test::ReadFile(keyPath_);
    SecretKey key{};
    EXPECT_EQ(bytes.size(), key.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
    return key;
  }

  TempHome home_;
  std::string keyPath_;
  std::shared_ptr<const Keyring> keyring_;
};

TEST_F(KeyringTest, KeyIsStoredInTheKeyring) {
  SecretKey none;
  ASSERT_EQ(keyring_->Lookup(&none), KeyringResult::NotFound);

  auto stored = PasswordProtection(keyPath_).Protect("Adm1n-Secret", "connect_rt_pw");
  ASSERT_TRUE(stored);
  EXPECT_FALSE(test::Exists(keyPath_)) << "no key file beside the keyring";
  SecretKey key;
  ASSERT_EQ(keyring_->Lookup(&key), KeyringResult::Ok);

  // Another process (a fresh protection) finds the same key there.
  EXPECT_EQ(PasswordProtection(keyPath_).Unprotect(*stored, "connect_rt_pw"), "Adm1n-Secret");
  ASSERT_TRUE(PasswordProtection(keyPath_).Protect("again", "connect_rt_pw"));
  SecretKey later;
  ASSERT_EQ(keyring_->Lookup(&later), KeyringResult::Ok);
  EXPECT_EQ(later, key) << "the key is kept";

  // Items are per key file: another data folder has its own.
  TempHome other;
  SecretKey otherKey;
  EXPECT_EQ(SessionKeyring(KeyFilePath(other.env()))->Lookup(&otherKey), KeyringResult::NotFound);
#if KORVO_HAVE_LIBSECRET
  EXPECT_EQ(ItemsInTheDefaultCollection(keyPath_), 1) << "in the login collection";
#endif
}

TEST_F(KeyringTest, KeyFileMovesOnceAndOldPasswordsStillOpen) {
  // Written by an earlier version that knew only the key file.
  auto before = PasswordProtection(std::make_shared<FileKeyStore>(keyPath_), keyPath_)
                    .Protect("Adm1n-Secret", "connect_rt_pw");
  ASSERT_TRUE(before);
  SecretKey fileKey = KeyFileBytes();

  PasswordProtection protection(keyPath_);
  EXPECT_EQ(protection.Unprotect(*before, "connect_rt_pw"), "Adm1n-Secret");
  EXPECT_TRUE(test::Exists(keyPath_)) << "reading does not move the key";
  SecretKey key;
  EXPECT_EQ(keyring_->Lookup(&key), KeyringResult::NotFound);

  auto after = protection.Protect("n3w-Secret", "connect_rt_pw");
  ASSERT_TRUE(after);
  EXPECT_FALSE(test::Exists(keyPath_)) << "removed once the keyring holds it";
  ASSERT_EQ(keyring_->Lookup(&key), KeyringResult::Ok);
  EXPECT_EQ(key, fileKey);
  EXPECT_EQ(protection.Unprotect(*before, "connect_rt_pw"), "Adm1n-Secret");
  EXPECT_EQ(protection.Unprotect(*after, "connect_rt_pw"), "n3w-Secret");

  // Once: later writes leave the item as it is and make no file.
  ASSERT_TRUE(protection.Protect("third", "connect_rt_pw"));
  SecretKey again;
  ASSERT_EQ(keyring_->Lookup(&again), KeyringResult::Ok);
  EXPECT_EQ(again, fileKey);
  EXPECT_FALSE(test::Exists(keyPath_));
}

TEST_F(KeyringTest, CallOutOfTimeHasFailedAndMakesNoKey) {
  // A time-out of 0 runs out before any answer can come: a keyring that is slow is not absent.
  auto hurried = SessionKeyring(keyPath_, 0);
  SecretKey key{};
  EXPECT_EQ(hurried->Lookup(&key), KeyringResult::Failed);
  EXPECT_EQ(hurried->Store(key), KeyringResult::Failed);
  KeyringKeyStore store(hurried, keyPath_);
  EXPECT_EQ(store.LoadOrCreate(&key), KeyStatus::Refused);
  EXPECT_FALSE(test::Exists(keyPath_));
}

TEST_F(KeyringTest, RemoveUserKeyDeletesItemAndFileOfThisFolderOnly) {
  ASSERT_TRUE(PasswordProtection(keyPath_).Protect("Adm1n-Secret", "connect_rt_pw"));
  // A key file beside the item, as one written where no keyring was reachable.
  SecretKey fileKey;
  ASSERT_EQ(FileKeyStore(keyPath_).LoadOrCreate(&fileKey), KeyStatus::Ok);
  TempHome other;
  const std::string otherPath = KeyFilePath(other.env());
  ASSERT_TRUE(PasswordProtection(otherPath).Protect("other", "connect_rt_pw"));

  EXPECT_TRUE(RemoveUserKey(keyPath_));
  SecretKey key;
  EXPECT_EQ(keyring_->Lookup(&key), KeyringResult::NotFound);
  EXPECT_FALSE(test::Exists(keyPath_));
  auto otherKeyring = SessionKeyring(otherPath);
  EXPECT_EQ(otherKeyring->Lookup(&key), KeyringResult::Ok) << "another folder's key stays";
  EXPECT_TRUE(RemoveUserKey(keyPath_)) << "nothing left to delete is no failure";
  otherKeyring->Clear();
}

// The fallback needs a process whose bus connection was never made: GLib keeps the first one.
TEST(KeyringFallbackTest, KeyFileWithoutABus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    const char* busAddress;  // nullptr: unset
  };
  const Case cases[] = {
      {"no bus configured", nullptr},
      {"bus address that leads nowhere", "unix:path=/nonexistent/korvo-bus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          if (c.busAddress) {
            setenv("DBUS_SESSION_BUS_ADDRESS", c.busAddress, 1);
          } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
          }
          unsetenv("XDG_RUNTIME_DIR");
          SetKeyStorage(KeyStorage::Keyring);
          TempHome home;
          std::string path = KeyFilePath(home.env());
          auto stored = PasswordProtection(path).Protect("Adm1n-Secret", "connect_rt_pw");
          bool ok = stored && test::ModeOf(path) == 0600 &&
                    PasswordProtection(path).Unprotect(*stored, "connect_rt_pw") == "Adm1n-Secret";
          if (auto keyring = SessionKeyring(path)) {
            SecretKey key;
            ok = ok && keyring->Lookup(&key) == KeyringResult::Unavailable;
          }
          std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// keyring_test.sh runs these against a keyring started without any collection, as window
// managers and desktops without PAM unlock leave it: nothing may be created or asked for
// (the bus monitor of the script fails the run otherwise), and the key file is used at once.
TEST(KeyringWithoutCollectionTest, KeyFileAtOnceAndNothingAsked) {
  SetKeyStorage(KeyStorage::Keyring);
  // Long enough that any wait on the keyring would show, far beyond the bound below.
  SetKeyringCallTimeout(20000);
  TempHome home;
  const std::string path = KeyFilePath(home.env());
  auto keyring = SessionKeyring(path);
  ASSERT_TRUE(keyring);

  const auto started = std::chrono::steady_clock::now();
  auto stored = PasswordProtection(path).Protect("Adm1n-Secret", "connect_rt_pw");
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(stored);
  EXPECT_LT(took, std::chrono::seconds(1)) << "nothing waited on the keyring";
  EXPECT_EQ(test::ModeOf(path), 0600) << "the key file is used";
  EXPECT_EQ(PasswordProtection(path).Unprotect(*stored, "connect_rt_pw"), "Adm1n-Secret");

  SecretKey key{};
  EXPECT_EQ(keyring->Lookup(&key), KeyringResult::NotFound);
  EXPECT_EQ(keyring->Store(key), KeyringResult::Unavailable) << "no collection to keep it in";
  // Later writes try to move the key over, find nowhere to put it, and keep the file.
  ASSERT_TRUE(PasswordProtection(path).Protect("again", "connect_rt_pw"));
  EXPECT_TRUE(test::Exists(path));

  // The whole save, as the program makes it at exit.
  const SettingsFiles files = SettingsFiles::ForUser(kProgramBaseName, home.env());
  AppSettings settings = LoadSettings(files, 0, 0);
  settings.connect_rt_pw = "Saved-At-Exit";
  EXPECT_TRUE(SaveSettings(files, settings));
  EXPECT_EQ(LoadSettings(files, 0, 0).connect_rt_pw, "Saved-At-Exit");
#if KORVO_HAVE_LIBSECRET
  EXPECT_EQ(ItemsInTheDefaultCollection(path), -1) << "no default collection was made";
#endif
  SetKeyringCallTimeout(kKeyringTimeoutMs);
  SetKeyStorage(KeyStorage::File);
}

#if KORVO_HAVE_LIBSECRET
void LockDefaultCollection() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_TRUE(service) << error->message;
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_TRUE(collection) << (error ? error->message : "no default collection");
  GList* objects = g_list_append(nullptr, collection);
  gint locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);
  ASSERT_EQ(locked, 1) << (error ? error->message : "");
}

// keyring_test.sh runs this one in a session of its own: nothing unlocks the keyring again
// without a person at a prompt.
TEST(KeyringLockedTest, LockedKeyringNeverLeadsToANewKey) {
  SetKeyStorage(KeyStorage::Keyring);
  TempHome home;
  std::string path = KeyFilePath(home.env());
  auto stored = PasswordProtection(path).Protect("Adm1n-Secret", "connect_rt_pw");
  ASSERT_TRUE(stored);
  ASSERT_FALSE(test::Exists(path));

  LockDefaultCollection();
  SecretKey key;
  EXPECT_EQ(SessionKeyring(path)->Lookup(&key), KeyringResult::Failed);
  EXPECT_EQ(PasswordProtection(path).Unprotect(*stored, "connect_rt_pw"), std::nullopt);
  EXPECT_EQ(PasswordProtection(path).Protect("other", "connect_rt_pw"), std::nullopt);
  EXPECT_FALSE(test::Exists(path)) << "no key file may shadow the locked one";

  // Reading the settings tells why and where, without asking for the keyring's password.
  const SettingsFiles files = SettingsFiles::ForUser(kProgramBaseName, home.env());
  test::WriteFile(files.profilePath, "[router_info]\nconnect_rt_pw=" + *stored + "\n");
  const AppSettings settings = LoadSettings(files, 0, 0);
  EXPECT_EQ(settings.rtPwKeyProblem, KeyProblem::KeyringFailed);
  EXPECT_NE(settings.rtPwKeyPlace.find("desktop keyring item"), std::string::npos);
  EXPECT_NE(settings.rtPwKeyPlace.find(path), std::string::npos);

  // No key anywhere yet: the locked keyring takes none, so the key file does.
  TempHome fresh;
  std::string freshPath = KeyFilePath(fresh.env());
  auto first = PasswordProtection(freshPath).Protect("first", "connect_rt_pw");
  ASSERT_TRUE(first);
  EXPECT_EQ(test::ModeOf(freshPath), 0600);
  EXPECT_EQ(PasswordProtection(freshPath).Unprotect(*first, "connect_rt_pw"), "first");
}
#endif

}  // namespace
}  // namespace korvo

int main(int argc, char** argv) {
  if (!korvo::KeyringSupported() || !std::getenv(korvo::kPrivateBus)) {
    std::puts("SKIP: needs keyring support and the private session bus of keyring_test.sh");
    return 77;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
