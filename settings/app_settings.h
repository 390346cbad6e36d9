// The persisted settings of the program. Texts are UTF-8.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret_string.h"
#include "settings/environment.h"

namespace korvo {

// Why a stored password could not be opened.
enum class KeyProblem {
  None,
  KeyMissing,     // there is no key (no key file, no keyring item)
  KeyRefused,     // the key file may not be used: its mode, owner, a link, not a regular file
  KeyDamaged,     // the key file cannot be read or has the wrong size
  KeyringFailed,  // the desktop keyring did not answer in time, is locked or refused
  WrongKey,       // the key is there but does not open the stored value (another key, damage)
};

struct AppSettings {
  // application_info
  std::string app_version;
  int32_t reload_cycle = 20000;  // milliseconds
  int32_t window_pos_x = 0;
  int32_t window_pos_y = 0;
  int32_t app_startup = 0;
  int32_t app_keep_task = 0;
  int32_t app_notify = 0;  // 1: status events also as desktop notifications
  // "ja" or "en" once the user picked a language in the settings dialog; empty follows the
  // desktop. Written only after a pick: a file that never had the key never gets it.
  std::string app_language;
  // router_info
  std::string connect_domain;  // empty: the well-known host
  std::string connect_user;
  // The passwords, opened: wiped from memory when the last copy of the record lets them go.
  SecretString connect_pass;   // built-in default "quiet-fawn"; read, never written
  SecretString connect_rt_pw;  // the administrator password
  // The stored form of connect_rt_pw when it could not be opened (its key refused or gone):
  // saving the empty password that reading gave keeps it, so a passing failure loses nothing.
  std::string unopenedRtPw;
  // Why unopenedRtPw could not be opened, and where its key was looked for (the key file's
  // path, or the keyring item's description). KeyProblem::None while it opened.
  KeyProblem rtPwKeyProblem = KeyProblem::None;
  std::string rtPwKeyPlace;
  // router_info, read but never written
  std::string router_host;  // the router's well-known host, default "korvo.setup"
  std::string maker_host;   // the maker's web host, default "www.pellmont.jp"
  std::string router_name;  // korvo-wimax serve's name for the router; empty: the file's name
  // Not stored: the settings dialog's request that the router link accept a new router
  // (RouterOperations::AcceptNewRouter), taken by its caller.
  bool accept_new_router = false;
};

// Longest administrator password that is saved, in UTF-16 code units as the router counts.
inline constexpr size_t kMaxPasswordLength = 64;

// Where the settings live: the settings file and the key of its stored passwords.
struct SettingsFiles {
  std::string profilePath;
  std::string keyPath;

  // The user's files for program base name `baseName`; `overridePath` from --settings.
  static SettingsFiles ForUser(std::string_view baseName, const Environment& env,
                               const std::optional<std::string>& overridePath = std::nullopt);
};

// Reads every key; missing or empty values take their defaults (the window position
// defaults to half the desktop size). Never writes anything.
AppSettings LoadSettings(const SettingsFiles& files, int32_t desktopWidth, int32_t desktopHeight);

// Only the router's and the maker's hosts, as LoadSettings reads them, without opening any
// stored password: what the router link needs before the window loads the settings.
struct RouterHosts {
  std::string router_host;
  std::string maker_host;
};
RouterHosts LoadRouterHosts(const SettingsFiles& files);
// Only the language picked in the settings dialog ("" when none): what the desktop program
// needs before it builds its window, which loads the settings itself.
std::string LoadLanguageSetting(const SettingsFiles& files);

// Why a save did not write every value.
enum class SaveProblem {
  None,
  DiskFull,              // no space left, or the disk quota used up (ENOSPC, EDQUOT)
  ReadOnly,              // a read-only file system (EROFS)
  Permission,            // the folder or file may not be written (EACCES, EPERM)
  Unreadable,            // the existing file could not be read, so it was not replaced
  Other,                 // the file could not be written for another reason (see error)
  PasswordTooLong,       // the administrator password is longer than kMaxPasswordLength
  ValueRefused,          // a value that would break the file (a line break or NUL)
  PasswordNotProtected,  // the administrator password could not be sealed (see keyProblem)
};

// What a save did. For DiskFull..Other nothing was written (the file is as it was); for the
// problems of one value that value kept its previous stored form and the others were written.
struct SaveResult {
  SaveProblem problem = SaveProblem::None;
  int error = 0;     // the errno behind DiskFull..Other
  std::string path;  // the file that could not be written or read: the settings file, or the
                     // key file when no key could be made for the password
  // PasswordNotProtected: why the key could not be had, and where it was looked for.
  KeyProblem keyProblem = KeyProblem::None;
  std::string keyPlace;

  explicit operator bool() const { return problem == SaveProblem::None; }
};

// Writes the saved keys in one atomic replacement of the file, keeping everything else in it.
// Fails when any value could not be written: an administrator password longer than
// kMaxPasswordLength or one that could not be protected keeps its previous stored value,
// and the other keys are still written. Fails, with the file untouched, when the existing
// file cannot be read or the new one cannot be written; that failure is the one reported.
SaveResult SaveSettings(const SettingsFiles& files, const AppSettings& settings);

// The routers the settings file remembers: router_macs in [router_info], the hardware
// addresses the router link compares whoever answers with (router/router_identity.h). It has
// a writer of its own, as the router link writes it whenever it remembers a router: the
// window's SaveSettings leaves it as it is. Safe to use from any thread.
class StoredRouterMacs {
 public:
  explicit StoredRouterMacs(std::string profilePath);

  // The stored value ("" when there is none); the file is read again only once it changed.
  std::string Read();
  // Writes the one key, everything else in the file as it was; false (the file untouched)
  // when the file cannot be read or written, or the value holds a line break.
  bool Write(const std::string& value);

 private:
  std::mutex mutex_;
  std::string path_;
  bool read_ = false;  // value_ is what the file held when it looked as below
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t size_ = 0;
  timespec modified_{};
  std::string value_;
};

// One line in plain English: what is wrong with the key and where it was looked for, and
// what to do. Empty for KeyProblem::None.
std::string DescribeKeyProblem(KeyProblem problem, const std::string& place);

// One line in plain English: what was not saved, where and why. Empty for a save that
// wrote everything.
std::string DescribeSaveResult(const SaveResult& result);

// The decimal value of a stored number: optional sign and leading digits, no digits reads
// as 0, values beyond 32 bits are clamped.
int32_t ParseStoredNumber(std::string_view text);

// The status poll's host: connect_domain, or nullopt (the well-known host) when it is empty.
std::optional<std::string> StatusHost(const AppSettings& settings);

}  // namespace korvo
