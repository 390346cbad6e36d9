/*
 * Reads and writes the settings profile, turns stored texts into typed values with defaults, and
 * puts key and save problems into words. A load has no failure result: a file that cannot be read
 * gives defaults, and an administrator password that cannot be opened is kept in its stored form
 * so that a later save can leave it in place. The two writers, SaveSettings and
 * StoredRouterMacs::Write, load the file afresh, change their own keys and save it whole, under
 * the one mutex from FileWrites.
 */
#include "settings/app_settings.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <system_error>

#include "res/strings.h"
#include "settings/password_protection.h"
#include "settings/profile.h"

namespace korvo {

namespace {

constexpr std::string_view kApplicationInfo = "application_info";
constexpr std::string_view kRouterInfo = "router_info";

constexpr std::string_view kRouterMacs = "router_macs";

// Held by every writer of the settings file in this process: the window's save and the router
// link remembering a router must not each write over what the other just wrote.
std::mutex& FileWrites() {
  static std::mutex writes;
  return writes;
}

constexpr int kStringRemoteUser = 149;
constexpr int kStringRemotePassword = 150;
constexpr int kStringRouterHost = 152;
constexpr std::string_view kMakerHost = "www.pellmont.jp";

// For keys where an empty value means the same as a missing one, so that value_or supplies the
// default for both.
std::optional<std::string> NonEmpty(const Profile& profile, std::string_view section,
                                    std::string_view key) {
  auto value = profile.GetString(section, key);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// The fallback is for a missing or empty value only; a text such as "abc" reads as 0.
int32_t ReadNumber(const Profile& profile, std::string_view key, int32_t fallback) {
  auto value = NonEmpty(profile, kApplicationInfo, key);
  return value ? ParseStoredNumber(*value) : fallback;
}

SecretString ReadPassword(const Profile& profile, const PasswordProtection& protection,
                          std::string_view key, std::string_view fallback) {
  auto value = NonEmpty(profile, kRouterInfo, key);
  // The fallback is for a password that is not stored; one that cannot be opened comes back empty,
  // with no report of why.
  if (!value) return SecretString(fallback);
  SecretString opened = protection.Unprotect(*value, key).value_or(SecretString());
  sodium_memzero(value->data(), value->size());  // the older stored form reverses to it
  return opened;
}

// UTF-16 code units of a UTF-8 text: four-byte sequences count twice.
size_t Utf16Length(std::string_view text) {
  size_t units = 0;
  for (unsigned char c : text) {
    // Continuation bytes (10xxxxxx) are skipped, and a lead byte of 0xF0 or above counts twice,
    // for its surrogate pair: an "a", an "é" and an emoji of four bytes make 1 + 1 + 2 = 4.
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Several faults share a problem, and with it one text and one piece of advice in
// DescribeKeyProblem. A new fault needs a case here, or it is reported as WrongKey.
KeyProblem ProblemOf(KeyFault fault) {
  switch (fault) {
    case KeyFault::None:
      return KeyProblem::None;
    case KeyFault::Missing:
    case KeyFault::NotCreated:
      return KeyProblem::KeyMissing;
    case KeyFault::OpenToOthers:
    case KeyFault::NotOwned:
    case KeyFault::Link:
    case KeyFault::Folder:
    case KeyFault::NotRegular:
      return KeyProblem::KeyRefused;
    case KeyFault::Empty:
    case KeyFault::WrongSize:
    case KeyFault::Unreadable:
      return KeyProblem::KeyDamaged;
    case KeyFault::KeyringFailed:
      return KeyProblem::KeyringFailed;
    case KeyFault::WrongKey:
      return KeyProblem::WrongKey;
  }
  return KeyProblem::WrongKey;
}

SaveProblem ProblemOfError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return SaveProblem::DiskFull;
    case EROFS:
      return SaveProblem::ReadOnly;
    case EACCES:
    case EPERM:
      return SaveProblem::Permission;
    default:
      return SaveProblem::Other;
  }
}

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// What is wrong with the key, as the middle of a sentence.
std::string KeyReason(KeyProblem problem, const std::string& place) {
  const std::string where = place.empty() ? std::string("the key file") : place;
  switch (problem) {
    case KeyProblem::None:
      break;
    case KeyProblem::KeyMissing:
      return "its key was not found (looked for: " + where + ")";
    case KeyProblem::KeyRefused:
      return "the key file " + where +
             " may not be used: it must be a regular file of yours that only you can read "
             "(mode 0600)";
    case KeyProblem::KeyDamaged:
      return "the key file " + where + " is damaged or cannot be read (a key file holds " +
             std::to_string(kSecretKeySize) + " bytes)";
    case KeyProblem::KeyringFailed:
      return (place.empty() ? std::string("the desktop keyring") : place) +
             " did not answer in time or is locked";
    case KeyProblem::WrongKey:
      if (place.empty()) return "the stored text is damaged";
      return "the key " + place +
             " does not open it (it was stored with another key, on another account or "
             "machine, or it was changed since)";
  }
  return std::string();
}

}  // namespace

// The override moves only the settings file; the key file's place comes from the environment
// alone.
SettingsFiles SettingsFiles::ForUser(std::string_view baseName, const Environment& env,
                                     const std::optional<std::string>& overridePath) {
  return {SettingsFilePath(baseName, env, overridePath), KeyFilePath(env)};
}

// Takes optional blanks, a sign and digits and stops at the first other character, so it has no
// failure result: " 12abc" gives 12, and "" or "-" gives 0. Numbers out of range go to the nearest
// int32_t limit.
int32_t ParseStoredNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  // This is 2147483648, one past the largest int32_t, so that the smallest one survives:
  // "-2147483648" reaches the limit, is negated and fits exactly, while the same digits without
  // the sign end as 2147483647. Capping after each digit also keeps a long run of digits from
  // overflowing int64_t.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;  // saturate; the clamp below settles the sign
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Joins the reason from KeyReason with advice. A refused key file and a failed keyring get a
// second way out, put before the general one.
std::string DescribeKeyProblem(KeyProblem problem, const std::string& place) {
  if (problem == KeyProblem::None) return std::string();
  std::string advice = "enter the password again in the settings";
  if (problem == KeyProblem::KeyRefused) {
    advice = "make it a file of yours with mode 0600, or " + advice;
  } else if (problem == KeyProblem::KeyringFailed) {
    advice = "unlock the keyring and start the program again, or " + advice;
  }
  return "the stored administrator password cannot be opened: " + KeyReason(problem, place) + "; " +
         advice;
}

// The problems fall into two groups: in the cases down to Other nothing was written, and from
// PasswordTooLong on the file was saved without the value in question.
std::string DescribeSaveResult(const SaveResult& result) {
  const std::string file = result.path.empty() ? std::string("the settings file") : result.path;
  const std::string notSaved = "the settings were not saved to " + file + ": ";
  const std::string othersSaved = "; the other settings were saved to " + file;
  switch (result.problem) {
    case SaveProblem::None:
      break;
    case SaveProblem::DiskFull:
      return notSaved + "the disk is full";
    case SaveProblem::ReadOnly:
      return notSaved + "the file system is read-only";
    case SaveProblem::Permission:
      return notSaved + "permission denied";
    case SaveProblem::Unreadable:
      return notSaved + "the file there cannot be read (" + ErrorText(result.error) +
             "), so it was left as it is";
    case SaveProblem::Other:
      return notSaved + ErrorText(result.error);
    case SaveProblem::PasswordTooLong:
      return "the administrator password was not saved: it is longer than " +
             std::to_string(kMaxPasswordLength) + " characters" + othersSaved;
    case SaveProblem::ValueRefused:
      return "a value was not saved: it holds a line break or a NUL character" + othersSaved;
    case SaveProblem::PasswordNotProtected:
      // SaveSettings sets an error beside this problem only when a key could not be created;
      // otherwise keyProblem holds the reason.
      if (result.error != 0) {
        return "the administrator password was not saved: no key could be made at " +
               result.keyPlace + " (" + ErrorText(result.error) + ")" + othersSaved;
      }
      return "the administrator password was not saved: " +
             KeyReason(result.keyProblem, result.keyPlace) + othersSaved;
  }
  return std::string();
}

// An empty connect_domain is a value of its own, which LoadSettings keeps apart from a missing
// one; here it means no host.
std::optional<std::string> StatusHost(const AppSettings& settings) {
  if (settings.connect_domain.empty()) return std::nullopt;
  return settings.connect_domain;
}

namespace {

RouterHosts ReadHosts(const Profile& profile) {
  RouterHosts hosts;
  hosts.router_host = NonEmpty(profile, kRouterInfo, "router_host")
                          .value_or(std::string(LoadString(kStringRouterHost)));
  hosts.maker_host = NonEmpty(profile, kRouterInfo, "maker_host").value_or(std::string(kMakerHost));
  return hosts;
}

}  // namespace

// Reads the hosts without opening any password. With an empty path the profile stays empty and the
// defaults come back.
RouterHosts LoadRouterHosts(const SettingsFiles& files) {
  Profile profile;
  if (!files.profilePath.empty()) profile.Load(files.profilePath);
  return ReadHosts(profile);
}

std::string LoadLanguageSetting(const SettingsFiles& files) {
  Profile profile;
  if (!files.profilePath.empty()) profile.Load(files.profilePath);
  return NonEmpty(profile, kApplicationInfo, "app_language").value_or(std::string());
}

// The one failure reported is an administrator password that would not open, in rtPwKeyProblem and
// rtPwKeyPlace. The desktop size is only used for a window without a stored position, which gets
// half the width and half the height.
AppSettings LoadSettings(const SettingsFiles& files, int32_t desktopWidth, int32_t desktopHeight) {
  Profile profile;
  // An unreadable file reads as an empty one: every value takes its default.
  if (!files.profilePath.empty()) profile.Load(files.profilePath);
  PasswordProtection protection(files.keyPath);

  AppSettings s;
  s.app_version = NonEmpty(profile, kApplicationInfo, "app_version").value_or(std::string());
  s.reload_cycle = ReadNumber(profile, "reload_cycle", 20000);
  s.window_pos_x = ReadNumber(profile, "window_pos_x", desktopWidth / 2);
  s.window_pos_y = ReadNumber(profile, "window_pos_y", desktopHeight / 2);
  s.app_startup = ReadNumber(profile, "app_startup", 0);
  s.app_keep_task = ReadNumber(profile, "app_keep_task", 0);
  s.app_notify = ReadNumber(profile, "app_notify", 0);
  s.app_language = NonEmpty(profile, kApplicationInfo, "app_language").value_or(std::string());

  // Only a missing key takes the well-known host; an empty one stays empty.
  s.connect_domain = profile.GetString(kRouterInfo, "connect_domain")
                         .value_or(std::string(LoadString(kStringRouterHost)));
  s.connect_user = NonEmpty(profile, kRouterInfo, "connect_user")
                       .value_or(std::string(LoadString(kStringRemoteUser)));
  s.connect_pass =
      ReadPassword(profile, protection, "connect_pass", LoadString(kStringRemotePassword));
  if (auto stored = NonEmpty(profile, kRouterInfo, "connect_rt_pw")) {
    KeyReport report;
    auto opened = protection.Unprotect(*stored, "connect_rt_pw", &report);
    if (opened) {
      s.connect_rt_pw = std::move(*opened);
      sodium_memzero(stored->data(), stored->size());
    } else {
      // Kept so that SaveSettings can tell this stored text from a password the user has cleared,
      // and does not overwrite it.
      s.unopenedRtPw = std::move(*stored);
      s.rtPwKeyProblem = ProblemOf(report.fault);
      // A failed opening needs a problem even when no key fault was reported: RunCommand takes
      // None as leave to send the password.
      if (s.rtPwKeyProblem == KeyProblem::None) s.rtPwKeyProblem = KeyProblem::WrongKey;
      s.rtPwKeyPlace = std::move(report.place);
    }
  }
  RouterHosts hosts = ReadHosts(profile);
  s.router_host = std::move(hosts.router_host);
  s.maker_host = std::move(hosts.maker_host);
  s.router_name = NonEmpty(profile, kRouterInfo, "router_name").value_or(std::string());
  return s;
}

// Keys not set here, such as connect_user, connect_pass and router_name, stay as the file has
// them, because the profile is loaded first and saved whole. A refused value does not stop the
// others from being saved; it is reported once the save has worked.
SaveResult SaveSettings(const SettingsFiles& files, const AppSettings& s) {
  SaveResult result;
  result.path = files.profilePath;
  if (files.profilePath.empty()) {
    result.problem = SaveProblem::Other;
    result.error = ENOENT;
    return result;
  }
  // Held from the load to the save. Otherwise a router_macs value written in between by
  // StoredRouterMacs::Write would be overwritten with the older one read here.
  const std::lock_guard<std::mutex> writing(FileWrites());
  Profile profile;
  // Never replace a file whose contents could not be read: they would be lost.
  if (profile.Load(files.profilePath, &result.error) == Profile::LoadResult::Failed) {
    result.problem = SaveProblem::Unreadable;
    return result;
  }
  result.error = 0;

  SaveProblem valueProblem = SaveProblem::None;
  auto set = [&](std::string_view section, std::string_view key, std::string_view value) {
    if (!profile.SetString(section, key, value) && valueProblem == SaveProblem::None) {
      valueProblem = SaveProblem::ValueRefused;
    }
  };
  set(kApplicationInfo, "app_version", s.app_version);
  set(kApplicationInfo, "reload_cycle", std::to_string(s.reload_cycle));
  set(kApplicationInfo, "window_pos_x", std::to_string(s.window_pos_x));
  set(kApplicationInfo, "window_pos_y", std::to_string(s.window_pos_y));
  set(kApplicationInfo, "app_startup", std::to_string(s.app_startup));
  set(kApplicationInfo, "app_keep_task", std::to_string(s.app_keep_task));
  set(kApplicationInfo, "app_notify", std::to_string(s.app_notify));
  // Written once picked; back to following the desktop it is kept, empty.
  if (!s.app_language.empty() || profile.GetString(kApplicationInfo, "app_language")) {
    set(kApplicationInfo, "app_language", s.app_language);
  }
  set(kRouterInfo, "connect_domain", s.connect_domain);

  KeyReport keyReport;
  // A password that is too long changes nothing in the profile, an empty one clears the stored
  // value unless that is still the text LoadSettings could not open, and any other is protected
  // and stored. The length counts UTF-16 units, so an emoji of four UTF-8 bytes uses two.
  // PasswordTooLong and PasswordNotProtected replace a ValueRefused noted earlier, as the result
  // holds one problem.
  if (Utf16Length(s.connect_rt_pw.view()) > kMaxPasswordLength) {
    valueProblem = SaveProblem::PasswordTooLong;  // the previous stored value stays
  } else if (s.connect_rt_pw.empty()) {
    // Nothing to protect, and no key needed. A stored password that could not be opened is
    // kept: its key may be back next time (a locked keyring, a key file's mode put right).
    if (s.unopenedRtPw.empty() ||
        profile.GetString(kRouterInfo, "connect_rt_pw") != s.unopenedRtPw) {
      set(kRouterInfo, "connect_rt_pw", "");
    }
  } else {
    PasswordProtection protection(files.keyPath);
    auto stored = protection.Protect(s.connect_rt_pw.view(), "connect_rt_pw", &keyReport);
    if (stored) {
      set(kRouterInfo, "connect_rt_pw", *stored);
    } else {
      valueProblem = SaveProblem::PasswordNotProtected;
    }
  }

  // A file that could not be written is what the user must hear of first: nothing was saved.
  if (!profile.Save(files.profilePath, &result.error)) {
    result.problem = ProblemOfError(result.error);
    return result;
  }
  result.error = 0;
  result.problem = valueProblem;
  // Only this problem carries key details. The error stays 0 unless creating the key failed, since
  // DescribeSaveResult chooses its wording by it.
  if (valueProblem == SaveProblem::PasswordNotProtected) {
    result.keyProblem = ProblemOf(keyReport.fault);
    result.keyPlace = keyReport.place;
    if (keyReport.fault == KeyFault::NotCreated) result.error = keyReport.error;
  }
  return result;
}

// Remembers the last router_macs value together with the file's device, inode, size and
// modification time, and loads the profile again when one of them differs.
StoredRouterMacs::StoredRouterMacs(std::string profilePath) : path_(std::move(profilePath)) {}

std::string StoredRouterMacs::Read() {
  const std::lock_guard<std::mutex> hold(mutex_);
  // The stat comes before the load: if the file changes between the two, the older times are
  // stored with the newer text, so the next call sees a difference and loads again.
  struct stat info {};
  if (path_.empty() || stat(path_.c_str(), &info) != 0) {
    read_ = false;
    value_.clear();
    return value_;
  }
  // Device and inode catch a file replaced by another; size and the time in nanoseconds catch one
  // rewritten in place.
  if (read_ && info.st_dev == device_ && info.st_ino == inode_ && info.st_size == size_ &&
      info.st_mtim.tv_sec == modified_.tv_sec && info.st_mtim.tv_nsec == modified_.tv_nsec) {
    return value_;
  }
  Profile profile;
  if (profile.Load(path_) == Profile::LoadResult::Failed) {
    // Nothing is remembered from a failed load, so the next call tries again even if the file
    // looks the same.
    read_ = false;
    value_.clear();
    return value_;
  }
  value_ = profile.GetString(kRouterInfo, kRouterMacs).value_or(std::string());
  read_ = true;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  size_ = info.st_size;
  modified_ = info.st_mtim;
  return value_;
}

bool StoredRouterMacs::Write(const std::string& value) {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (path_.empty()) return false;
  {
    // Taken after mutex_. SaveSettings takes only this lock, so the two cannot wait for each other
    // in a circle; code that holds FileWrites must not call Read or Write.
    const std::lock_guard<std::mutex> writing(FileWrites());
    Profile profile;
    // A file that could not be read is never replaced: its contents would be lost.
    if (profile.Load(path_) == Profile::LoadResult::Failed ||
        !profile.SetString(kRouterInfo, kRouterMacs, value) || !profile.Save(path_)) {
      return false;
    }
  }
  read_ = false;  // read back at the next look, with the file's new times
  return true;
}

}  // namespace korvo
