/*
 * Checks how passwords are sealed with a key kept in a file, and how an older scrambled form is
 * read. The sealing tests make a PasswordProtection over a path in a temporary home and call
 * Protect, which creates the key on first use. They then alter the text, its key name or the key
 * file and expect nullopt from the next call on the same object. The scrambled form needs no key:
 * ScramblePassword and UnscramblePassword handle it directly, and Unprotect accepts it too.
 */
#include "settings/password_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "settings/support/temp_home.h"

namespace korvo {
namespace {

using test::ModeOf;
using test::ReadFile;
using test::TempHome;
using test::WriteFile;

TEST(PasswordProtectionTest, KeyIsMadeOnFirstUsePrivately) {
  TempHome home;
  std::string keyPath = KeyFilePath(home.env());
  PasswordProtection protection(keyPath);

  EXPECT_EQ(protection.Unprotect("enc1:AAAA", "connect_rt_pw"), std::nullopt);
  EXPECT_FALSE(test::Exists(keyPath)) << "reading never makes a key";

  auto first = protection.Protect("Secret-99", "connect_rt_pw");
  ASSERT_TRUE(first);
  EXPECT_EQ(ModeOf(keyPath), 0600);
  EXPECT_EQ(ModeOf(std::filesystem::path(keyPath).parent_path()), 0700);
  std::string key = ReadFile(keyPath);
  EXPECT_EQ(key.size(), 32u);

  // The same password under the same key must give a different text each time, and both texts must
  // open.
  auto second = protection.Protect("Secret-99", "connect_rt_pw");
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second) << "every write takes a fresh nonce";
  EXPECT_EQ(ReadFile(keyPath), key) << "the key is kept";
  EXPECT_EQ(protection.Unprotect(*first, "connect_rt_pw"), "Secret-99");
  EXPECT_EQ(protection.Unprotect(*second, "connect_rt_pw"), "Secret-99");
}

TEST(PasswordProtectionTest, StoredFormIsMarkedUrlSafeBase64) {
  TempHome home;
  PasswordProtection protection(KeyFilePath(home.env()));
  // These lengths give 40, 41, 57 and 104 raw bytes, which cover all three remainders a base64
  // group can have.
  for (size_t length : {0u, 1u, 17u, 64u}) {
    std::string password(length, 'p');
    auto stored = protection.Protect(password, "connect_rt_pw");
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->starts_with("enc1:"));
    // Skips the five characters of the marker. For length 1 there are 41 raw bytes, and (41 * 4 +
    // 2) / 3 gives 55 characters: 52 for the 13 whole groups and 3 for the two bytes left over.
    std::string body = stored->substr(5);
    // 24 bytes of nonce, the ciphertext and a 16-byte tag, unpadded.
    EXPECT_EQ(body.size(), ((24 + length + 16) * 4 + 2) / 3) << length;
    EXPECT_EQ(body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789-_"),
              std::string::npos);
    if (length >= 8) {  // shorter runs of one letter may occur in base64 by chance
      EXPECT_EQ(stored->find(password), std::string::npos);
    }
    // The empty password must come back as an empty string, which is not the same as nullopt.
    EXPECT_EQ(protection.Unprotect(*stored, "connect_rt_pw"), password);
  }
}

TEST(PasswordProtectionTest, TamperedOrMovedValuesDoNotOpen) {
  TempHome home;
  PasswordProtection protection(KeyFilePath(home.env()));
  std::string stored = *protection.Protect("Secret-99", "connect_rt_pw");
  std::string flipped = stored;
  // Index 10 lies behind the marker, within the encoded nonce. Choosing between two letters makes
  // sure the character really changes, even if it was an 'A' already.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  const std::pair<std::string, std::string> cases[] = {
      {stored, "connect_pass"},  // the key name is bound in
      {flipped, "connect_rt_pw"},
      {stored.substr(0, stored.size() - 1), "connect_rt_pw"},
      {"enc1:", "connect_rt_pw"},
      {"enc1:!!!!", "connect_rt_pw"},
      {"enc1:" + std::string(stored.substr(5)) + "=", "connect_rt_pw"},
  };
  for (const auto& [value, keyName] : cases) {
    EXPECT_EQ(protection.Unprotect(value, keyName), std::nullopt) << value << " " << keyName;
  }
  // Another user's key (here: a new one) opens nothing either.
  std::filesystem::remove(protection.keyPath());
  // This makes the new key. Without it the check below would pass merely because there is no key
  // at all.
  ASSERT_TRUE(protection.Protect("x", "connect_rt_pw"));
  EXPECT_EQ(protection.Unprotect(stored, "connect_rt_pw"), std::nullopt);
}

TEST(PasswordProtectionTest, UnsafeKeyIsRefusedAndKept) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to a plain function pointer.
    void (*prepare)(const std::string& keyPath);
  };
  const Case cases[] = {
      {"group-readable", [](const std::string& p) { chmod(p.c_str(), 0640); }},
      {"others-readable", [](const std::string& p) { chmod(p.c_str(), 0604); }},
      {"group-writable", [](const std::string& p) { chmod(p.c_str(), 0620); }},
      {"short",
       [](const std::string& p) {
         WriteFile(p, "short");
         chmod(p.c_str(), 0600);
       }},
      {"symlink",
       [](const std::string& p) {
         std::filesystem::rename(p, p + ".real");
         std::filesystem::create_symlink(p + ".real", p);
       }},
      {"folder",
       [](const std::string& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       }},
  };
  for (const auto& c : cases) {
    TempHome home;
    PasswordProtection protection(KeyFilePath(home.env()));
    // Sealed while the key is still in order. In the mode and symlink cases the right key can
    // still be read through the path, so the refusals below come from how the file is kept and not
    // from its content.
    std::string stored = *protection.Protect("Secret-99", "connect_rt_pw");
    c.prepare(protection.keyPath());
    // Taken after the change, so the last two checks show that the refused calls neither repaired
    // nor replaced what they found.
    auto before = ReadFile(protection.keyPath());
    int modeBefore = ModeOf(protection.keyPath());

    EXPECT_EQ(protection.Protect("Secret-99", "connect_rt_pw"), std::nullopt) << c.name;
    EXPECT_EQ(protection.Unprotect(stored, "connect_rt_pw"), std::nullopt) << c.name;
    EXPECT_EQ(ReadFile(protection.keyPath()), before) << c.name << ": never replaced";
    EXPECT_EQ(ModeOf(protection.keyPath()), modeBefore) << c.name;
  }
}

TEST(PasswordProtectionTest, KeyOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  TempHome home;
  PasswordProtection protection(KeyFilePath(home.env()));
  std::string stored = *protection.Protect("Secret-99", "connect_rt_pw");
  // Only the owner changes here; the content and the 0600 mode stay as they were.
  ASSERT_EQ(chown(protection.keyPath().c_str(), 65534, 65534), 0);
  EXPECT_EQ(protection.Unprotect(stored, "connect_rt_pw"), std::nullopt);
  EXPECT_EQ(protection.Protect("Secret-99", "connect_rt_pw"), std::nullopt);
}

TEST(PasswordProtectionTest, LegacyFormReadsKnownValues) {
  struct Case {
    const char* stored;
    std::optional<std::string> password;
  };
  // The padded rows are the short groups: one letter takes two padding signs, two letters take
  // one.
  const Case cases[] = {
      {"wjHG", "abc"},  // 'a' rotated left, 'b' right, 'c' left
      {"prLGOco6Wpxy", "Secret-99"},
      {"wg==", "a"},
      {"wjE=", "ab"},
      {"", ""},
      {"ATHG", std::nullopt},  // unscrambles to a byte above ASCII
      {"wjH", std::nullopt},   // not a whole group
      {"wj=G", std::nullopt},  // padding inside
      {"wjH!", std::nullopt},  // outside the alphabet
      {"wjH-", std::nullopt},  // URL-safe letters are not the legacy alphabet
  };
  PasswordProtection protection("");  // the legacy form needs no key
  for (const auto& c : cases) {
    EXPECT_EQ(UnscramblePassword(c.stored), c.password) << c.stored;
    // Text without the "enc1:" marker is taken as the legacy form, and both ways of reading must
    // agree on every row, the refused ones included.
    EXPECT_EQ(protection.Unprotect(c.stored, "connect_rt_pw"), c.password) << c.stored;
  }
}

TEST(PasswordProtectionTest, LegacyFormRoundTripsWithinItsLimits) {
  // 64 characters is the longest password the legacy form takes; 65 are refused below.
  const std::string longest(64, 'z');
  for (const std::string& password : {std::string("abc"), std::string("p@ss w0rd~"), longest}) {
    auto stored = ScramblePassword(password);
    ASSERT_TRUE(stored) << password;
    EXPECT_EQ(UnscramblePassword(*stored), password);
  }
  EXPECT_EQ(ScramblePassword(std::string(65, 'z')), std::nullopt);
  // Text beyond ASCII is refused when writing, just as a byte above ASCII is refused when reading.
  EXPECT_EQ(ScramblePassword("パス"), std::nullopt);
}

}  // namespace
}  // namespace korvo
