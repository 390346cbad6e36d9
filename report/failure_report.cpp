/*
 * Turns a failed or withheld operation into one FailureReport, then renders that report for a
 * program (ErrorJson) or a person (FailureText). Three builders fill it: one from the router
 * link's result and record, one from a stored password that could not be opened, one from a
 * connection type without switching. Each starts from the operation's general message and sets an
 * exit status, a cause name and a line of facts; refusals by the router go on to DescribeRefusal,
 * which works out whose password was meant. Nothing is shared between calls.
 */
#include "report/failure_report.h"

#include "report/exit_status.h"
#include "report/shown_text.h"
#include "res/router_texts.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {

namespace {

constexpr int kMessageFetchFailed = 119;  // "情報の取得に失敗しました。"
constexpr int kMessageNoAdminPassword = 120;  // "管理者パスワードが設定されていません。"
constexpr int kMessageCheckFailed = 155;         // "接続確認に失敗しました。"
constexpr int kMessageWrongAdminPassword = 166;  // "管理者パスワードが違います。"
constexpr int kMessageSwitchFailed = 145;        // "切替に失敗しました。"

// The switch has no default label, so a compiler that warns about unhandled enumerators points out
// a new operation. The return after it covers a value outside the enum.
int FailureMessage(CliOperation operation) {
  switch (operation) {
    case CliOperation::Status:
      return kMessageFetchFailed;
    case CliOperation::Check:
      return kMessageCheckFailed;
    case CliOperation::Reboot:
      return 144;  // "再起動に失敗しました。"
    case CliOperation::Standby:
      return 146;  // "休止状態に失敗しました。"
    case CliOperation::Switch:
      return kMessageSwitchFailed;
  }
  return kMessageFetchFailed;
}

// DescribeRefusal blames the remote-control account at once for an operation not listed here; for
// these three it looks at the step that was refused.
bool IsCommand(CliOperation operation) {
  return operation == CliOperation::Reboot || operation == CliOperation::Standby ||
         operation == CliOperation::Switch;
}

// "host:port: " as the router link tried them, or nothing when it recorded none.
std::string Where(const LinkFailure& failure) {
  // Host "router" with port 80 gives "router:80: ". Port 0 means none was recorded and is left
  // out; with no host either, the result is empty and the line starts with the cause itself.
  std::string where = failure.host;
  if (failure.port != 0) where += ":" + std::to_string(failure.port);
  return where.empty() ? where : where + ": ";
}

// The cause in words, without host and port.
std::string Words(LinkCause cause, int httpStatus) {
  // The fresh record carries no host or port, so DescribeLinkFailure can be used in the middle of
  // a sentence that already began with Where.
  LinkFailure bare;
  bare.cause = cause;
  bare.httpStatus = httpStatus;
  return DescribeLinkFailure(bare);
}

// For a run whose failure the router link did not record: the result in words.
const char* ResultWords(LinkResult result) {
  switch (result) {
    case kLinkNoConnection:
      return "no connection";
    case kLinkSendFailed:
      return "the request could not be sent";
    case kLinkReceiveFailed:
      return "the answer could not be received";
    case kLinkRefused:
      return "refused";
    case kLinkPageUnusable:
      return "the page could not be used";
    case kLinkBadStatus:
      return "unexpected HTTP status";
    case kLinkNoMemory:
      return "out of memory";
    case kLinkOk:
      break;
  }
  return "failed";
}

// Stands in for LinkCauseName in the cause field when the link recorded nothing. kLinkOk is no
// failure and drops through to the general name.
const char* ResultCauseName(LinkResult result) {
  switch (result) {
    case kLinkNoConnection:
      return "no_connection";
    case kLinkSendFailed:
      return "send_failed";
    case kLinkReceiveFailed:
      return "receive_failed";
    case kLinkRefused:
      return "refused";
    case kLinkPageUnusable:
      return "page_unusable";
    case kLinkBadStatus:
      return "bad_http_status";
    case kLinkNoMemory:
      return "no_memory";
    case kLinkOk:
      break;
  }
  return "failed";
}

// The empty name for None does not reach the JSON, since ErrorJson leaves the step field out in
// that case.
const char* StepName(LinkStep step) {
  switch (step) {
    case LinkStep::None:
      return "";
    case LinkStep::StatusPage:
      return "status_page";
    case LinkStep::AdminPage:
      return "admin_page";
    case LinkStep::FallbackPage:
      return "fallback_page";
    case LinkStep::CommandPost:
      return "command_post";
    case LinkStep::PasswordSetup:
      return "password_setup";
    case LinkStep::InternetCheck:
      return "internet_check";
  }
  return "";
}

const char* KeyProblemName(KeyProblem problem) {
  switch (problem) {
    case KeyProblem::None:
      return "none";
    case KeyProblem::KeyMissing:
      return "key_missing";
    case KeyProblem::KeyRefused:
      return "key_refused";
    case KeyProblem::KeyDamaged:
      return "key_damaged";
    case KeyProblem::KeyringFailed:
      return "keyring_failed";
    case KeyProblem::WrongKey:
      return "wrong_key";
  }
  return "unknown";
}

// The settings dialog as its menu item names it, in the language in use ("設定...").
std::string OptionsItem() {
  return WithoutMnemonic(LoadString(kMenuOptions));
}

constexpr const char* kRemoteAccount =
    "the router refused the remote-control account (connect_user and connect_pass in the "
    "settings)";

// A refusal (result 4): whose password, and what to do about it.
void DescribeRefusal(CliOperation operation, const LinkFailure& failure, bool setupPage,
                     FailureReport& report) {
  const std::string where = Where(failure);
  // Tested before the kind of operation, so a status read that met the setup page also reports the
  // missing administrator password instead of blaming the remote-control account.
  if (setupPage) {
    report.messageId = kMessageNoAdminPassword;
    report.reason = "admin_password_not_set";
    report.line = where +
                  "the router has no administrator password yet; set one with KorvoWiMaxTool "
                  "(" +
                  OptionsItem() + ")";
    return;
  }
  // Only Status gets here, as LinkFailureReport keeps Check away. The message id stays the general
  // 119, and the reason and line carry the detail.
  if (!IsCommand(operation)) {
    report.reason = "remote_password_refused";
    report.line = where + kRemoteAccount;
    return;
  }
  switch (failure.step) {
    case LinkStep::FallbackPage:
      // The administrator page failed for another reason; the remote-control account that
      // the command fell back to was refused. The administrator password was never judged.
      report.reason = "remote_password_refused";
      // Both failures are told in the order they happened: first why the administrator page
      // failed, from the admin fields, then the refusal of the fallback account.
      report.line = where + "the administrator page failed (" +
                    Words(failure.adminCause, failure.adminHttpStatus) + "), and then " +
                    kRemoteAccount;
      return;
    // The message id stays the command's own, such as 144 for Reboot: a post that was refused does
    // not show that the password was wrong.
    case LinkStep::CommandPost:
      report.reason = "command_refused";
      report.line = where + "the router refused the command's post (HTTP 401)";
      return;
    // Any other step, also None when the link recorded nothing. This is the one branch for
    // commands that swaps the general message for the wrong-password one.
    default:
      report.messageId = kMessageWrongAdminPassword;
      report.reason = "admin_password_refused";
      report.line = where +
                    "the router refused the administrator password; enter the router's "
                    "password in the settings of KorvoWiMaxTool (" +
                    OptionsItem() + ")";
      return;
  }
}

}  // namespace

// Type 0 is no connection and type 3 is WiMAX on a router that does not permit switching, so both
// are turned down, as is any unknown number.
bool SwitchOffered(int32_t connectionType) {
  return connectionType == 1 || connectionType == 2;
}

FailureReport LinkFailureReport(CliOperation operation, LinkResult result,
                                const LinkFailure& failure, bool setupPageSeen) {
  FailureReport report;
  // The link result is the exit status unless one of the two address cases below replaces it with
  // 11 or 12.
  report.exitStatus = result;
  report.messageId = FailureMessage(operation);
  report.link = failure;
  const bool recorded = failure.cause != LinkCause::None;
  // The recorded cause is preferred as the closer one. Without a record, kLinkBadStatus, for
  // example, gives "bad_http_status".
  report.cause = recorded ? LinkCauseName(failure.cause) : ResultCauseName(result);

  // The maker's web host has no accounts of ours: its 401 is just an answer.
  if (result == kLinkRefused && operation != CliOperation::Check) {
    // A setup page is served with 200; a refused password is a 401.
    bool setupPage =
        setupPageSeen || (failure.cause == LinkCause::Refused && failure.httpStatus == 200);
    // The refusal branch returns before the cause is looked at further, and DescribeRefusal
    // overwrites the general message id only where it knows a better one.
    DescribeRefusal(operation, failure, setupPage, report);
    return report;
  }
  // Like the next case, this keeps the operation's message and changes the exit status, so a
  // script can tell it from a plain link failure.
  if (failure.cause == LinkCause::NotLocalAddress) {
    report.exitStatus = kExitNotLocal;
    report.line = DescribeLinkFailure(failure) +
                  " (a router address written in the settings as an IP address is used as "
                  "given)";
    return report;
  }
  if (failure.cause == LinkCause::OtherRouter) {
    report.exitStatus = kExitOtherRouter;
    report.line = DescribeLinkFailure(failure) +
                  " (a new router is accepted by korvo-wimax --accept-new-router, or in the "
                  "settings of KorvoWiMaxTool: 設定... 新しいルーターを登録する)";
    return report;
  }
  // With no record there is no cause to describe, so the line is the result in words, without host
  // or port.
  if (!recorded) {
    report.line = ResultWords(result);
  } else if (result == kLinkRefused) {
    // Only Check can get here, since a refusal of the other operations returned above.
    report.line = Where(failure) + "the web host refused the request (HTTP 401)";
  } else if (failure.step == LinkStep::FallbackPage && failure.adminCause != LinkCause::None &&
             failure.adminCause != failure.cause) {
    // Both causes are named only when they differ. If the administrator page and the fallback page
    // failed alike, the last branch tells it once.
    report.line =
        Where(failure) + "the administrator page failed (" +
        Words(failure.adminCause, failure.adminHttpStatus) +
        "), and then the remote-control page: " + Words(failure.cause, failure.httpStatus);
  } else {
    report.line = DescribeLinkFailure(failure);
  }
  return report;
}

// Shares its exit status with a refusal by the router; the cause and the key fields tell the two
// apart. The link record is left at its defaults, as no request is described here.
FailureReport KeyFailureReport(CliOperation operation, KeyProblem problem,
                               const std::string& place) {
  FailureReport report;
  report.exitStatus = kLinkRefused;
  report.messageId = FailureMessage(operation);
  report.cause = "stored_password_unopened";
  report.keyProblem = problem;
  report.keyPlace = place;
  report.line = DescribeKeyProblem(problem, place);
  return report;
}

FailureReport SwitchNotOfferedReport(const RouterStatus& status) {
  FailureReport report;
  report.exitStatus = kExitSwitchNotOffered;
  report.messageId = kMessageSwitchFailed;
  report.cause = "switch_not_offered";
  // Set even for type 0: ErrorJson asks whether the optional holds a value, not whether the number
  // is nonzero.
  report.connectionType = status.connection_type;
  report.connectionText = status.connection_text;
  // Type 0 gives "connection type 0: no internet connection"; a type without a known explanation,
  // such as 5, gives just "connection type 5".
  std::string kind = "connection type " + std::to_string(status.connection_type);
  if (status.connection_type == 0) kind += ": no internet connection";
  if (status.connection_type == 3) kind += ": WiMAX on a router that does not permit switching";
  report.line = "switching is not offered while the connection in use is \"" +
                ShownRouterText(status.connection_text) + "\" (" + kind +
                "); switching is offered on public wireless LAN and WiMAX only, and nothing "
                "was sent";
  return report;
}

// Cause and message are written for every report. The other fields appear only when there is
// something to say, so a reader must take a missing field as not known or not applicable.
JsonWriter ErrorJson(const FailureReport& report) {
  JsonWriter json;
  json.Field("cause", report.cause).Field("message", report.line);
  if (!report.reason.empty()) json.Field("reason", report.reason);
  const LinkFailure& link = report.link;
  if (link.step != LinkStep::None) json.Field("step", StepName(link.step));
  if (!link.host.empty()) json.Field("host", link.host);
  if (link.port != 0) json.Field("port", static_cast<int64_t>(link.port));
  if (!link.address.empty()) json.Field("address", link.address);
  // Depends on the cause, not on the text: for another router the field is written even when the
  // address is empty.
  if (link.cause == LinkCause::OtherRouter) json.Field("link_address", link.linkAddress);
  if (link.httpStatus != 0) json.Field("http_status", static_cast<int64_t>(link.httpStatus));
  if (link.adminCause != LinkCause::None) {
    json.Field("admin_cause", LinkCauseName(link.adminCause));
    // Nested, because a status of the administrator page means nothing without its cause.
    if (link.adminHttpStatus != 0) {
      json.Field("admin_http_status", static_cast<int64_t>(link.adminHttpStatus));
    }
  }
  if (report.keyProblem != KeyProblem::None) {
    json.Field("key_problem", KeyProblemName(report.keyProblem))
        .Field("key_place", report.keyPlace);
  }
  if (report.connectionType) {
    json.Field("connection_type", static_cast<int64_t>(*report.connectionType))
        .Field("connection_text", report.connectionText);
  }
  return json;
}

// An empty line gives nothing at all, not a bare prefix. TerminalText goes over the whole line
// here, so callers pass it unprocessed; the JSON message takes the line without this step.
std::string FactsLine(const std::string& line) {
  if (line.empty()) return std::string();
  return "korvo-wimax: " + TerminalText(line) + "\n";
}

std::string FailureText(const FailureReport& report) {
  std::string text;
  // Id 0 stands for no message. Otherwise the message in the language in use comes first on a line
  // of its own, followed by the facts.
  if (report.messageId != 0) {
    text += LoadString(report.messageId);
    text += '\n';
  }
  return text + FactsLine(report.line);
}

}  // namespace korvo
