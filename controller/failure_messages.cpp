/*
 * Turns the facts of a failed save, an unopened password or a rejected router address into a
 * string id and the arguments that fill it. SaveFailureMessage and KeyProblemMessage share
 * KeyReason, so a key problem is worded alike whether it stops a save or an opening. The functions
 * keep no state; NotLocalMessageDue alone remembers something, the address last told, and decides
 * after a run whether that message is due again.
 */
#include "controller/failure_messages.h"

#include <system_error>

#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {
namespace {

// By SaveMoment.
constexpr StringId kFileNotSaved[] = {kMsgFileNotSavedRunning, kMsgFileNotSavedAtExit,
                                      kMsgFileNotSavedUnattended};
// Both arrays are indexed by the number of a SaveMoment, so their entries must follow the order
// Running, Exit, Unattended.
constexpr StringId kPasswordNotSaved[] = {kMsgPasswordNotSavedRunning, kMsgPasswordNotSavedAtExit,
                                          kMsgPasswordNotSavedUnattended};

// The system's own words for an errno, in the language of the user's locale.
std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::string Text(StringId id) {
  return std::string(LoadString(id));
}

StringId KeyReason(KeyProblem problem) {
  switch (problem) {
    case KeyProblem::KeyRefused:
      return kReasonKeyRefused;
    case KeyProblem::KeyDamaged:
      return kReasonKeyDamaged;
    case KeyProblem::KeyringFailed:
      return kReasonKeyringFailed;
    case KeyProblem::WrongKey:
      return kReasonWrongKey;
    case KeyProblem::None:
    case KeyProblem::KeyMissing:
      break;
  }
  return kReasonKeyMissing;
}

// Refused values would end in the general cause with the errno text, so callers sort them out with
// IsRefusedValue first.
std::string SaveCause(const SaveResult& result) {
  switch (result.problem) {
    case SaveProblem::DiskFull:
      return Text(kCauseDiskFull);
    case SaveProblem::ReadOnly:
      return Text(kCauseReadOnly);
    case SaveProblem::Permission:
      return Text(kCausePermission);
    case SaveProblem::Unreadable:
      return FormatString(kCauseUnreadable, {ErrorText(result.error)});
    case SaveProblem::PasswordNotProtected:
      // An errno here means no key could be made where it belongs.
      if (result.error != 0) return FormatString(kCauseKeyNotMade, {ErrorText(result.error)});
      return Text(KeyReason(result.keyProblem));
    case SaveProblem::None:
    case SaveProblem::Other:
    case SaveProblem::PasswordTooLong:
    case SaveProblem::ValueRefused:
      break;
  }
  return FormatString(kCauseOther, {ErrorText(result.error)});
}

}  // namespace

bool IsRefusedValue(const SaveResult& result) {
  return result.problem == SaveProblem::PasswordTooLong ||
         result.problem == SaveProblem::ValueRefused;
}

FilledMessage SaveFailureMessage(const SaveResult& result, SaveMoment moment) {
  const auto index = static_cast<size_t>(moment);
  if (result.problem == SaveProblem::PasswordNotProtected) {
    // Without a known key place the message names the settings file instead.
    const std::string place = result.keyPlace.empty() ? result.path : result.keyPlace;
    return {kPasswordNotSaved[index], {place, SaveCause(result)}};
  }
  return {kFileNotSaved[index], {result.path, SaveCause(result)}};
}

FilledMessage KeyProblemMessage(KeyProblem problem, const std::string& place,
                                const std::string& profilePath) {
  if (problem == KeyProblem::None) return {};
  StringId reason = KeyReason(problem);
  std::string where = place;
  if (problem == KeyProblem::WrongKey && place.empty()) {
    // No key was looked for: the stored text itself is not one we can read.
    reason = kReasonValueDamaged;
    where = profilePath;
  }
  // Entering the password again is the advice for a missing, damaged or wrong key; the two cases
  // below point to the key's storage instead.
  StringId advice = kAdviceEnterAgain;
  if (problem == KeyProblem::KeyRefused) advice = kAdviceMendKeyFile;
  if (problem == KeyProblem::KeyringFailed) advice = kAdviceUnlockKeyring;
  return {kMsgKeyUnopened, {where, Text(reason), Text(advice)}};
}

bool IsNotLocal(const LinkFailure& failure) {
  for (const LinkCause cause : {failure.cause, failure.adminCause}) {
    if (cause == LinkCause::NotLocalAddress || cause == LinkCause::OtherRouter) return true;
  }
  return false;
}

FilledMessage NotLocalMessage(const LinkFailure& failure) {
  const std::string address = failure.address.empty() ? "-" : failure.address;
  // OtherRouter in either cause wins over NotLocalAddress, because its message also names the
  // device that answered. A "-" stands in for an empty address, so no place in the text stays
  // blank.
  if (failure.cause == LinkCause::OtherRouter || failure.adminCause == LinkCause::OtherRouter) {
    return {kMsgOtherRouter,
            {failure.host, address, failure.linkAddress.empty() ? "-" : failure.linkAddress}};
  }
  return {kMsgNotLocal, {failure.host, address}};
}

bool NotLocalMessageDue::RunEnded(WorkerOperation operation, LinkResult result,
                                  const LinkFailure& failure) {
  // Returns before told_ is touched, so a successful internet check does not make the message due
  // again.
  if (operation == WorkerOperation::InternetCheck) return false;
  if (result == kLinkOk) {
    told_.reset();
    return false;
  }
  // Other failures leave told_ as it is: a time-out between two identical non-local failures does
  // not repeat the message.
  if (!IsNotLocal(failure)) return false;
  // Both addresses go into the second half, so a change of either one makes the message due again.
  std::pair<std::string, std::string> now{failure.host,
                                          failure.address + ' ' + failure.linkAddress};
  if (told_ == now) return false;
  told_ = std::move(now);
  return true;
}

}  // namespace korvo
