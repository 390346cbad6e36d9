// The messages that tell a failure the user can act on: a save that failed, a stored
// administrator password that cannot be opened, a router name that resolved outside the local
// network. Each is a string of the table and the facts that fill it; the window shows them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controller/controller.h"
#include "res/string_ids.h"
#include "router/link_failure.h"
#include "settings/app_settings.h"

namespace korvo {

// A string of the table (res/strings.h) and what fills its "%s", in order.
struct FilledMessage {
  StringId stringId = kNoString;
  std::vector<std::string> args;
  bool operator==(const FilledMessage&) const = default;
};

// When a failed save is told: while the program runs, the new values are kept for the session
// and saving again is offered; at the exit saving again is offered before the window goes; at an
// end nobody may be there to answer (a signal, the session ending) it is a desktop notification.
enum class SaveMoment { Running, Exit, Unattended };

// A value the file refuses (a password longer than 64 characters, a line break in a value):
// kMsgValueRefused. Saving again would not change that.
bool IsRefusedValue(const SaveResult& result);

// The message of a save that failed for another reason than a refused value: the settings file
// (or, for a password that could not be sealed, where its key was looked for) and the cause.
FilledMessage SaveFailureMessage(const SaveResult& result, SaveMoment moment);

// The message of a stored administrator password that could not be opened: where its key was
// looked for, why, and what to do. A value damaged in the file itself (no key was looked for)
// names `profilePath`. kNoString for KeyProblem::None.
FilledMessage KeyProblemMessage(KeyProblem problem, const std::string& place,
                                const std::string& profilePath);

// Nothing was sent because the router's name resolved outside the local network, or because
// another device than the routers remembered answers there (for a command: its
// administrator page or the page it fell back to).
bool IsNotLocal(const LinkFailure& failure);
// Its message: the host and the address it resolved to (and the device that answered).
FilledMessage NotLocalMessage(const LinkFailure& failure);

// When that message is due: once for each host, address and device, so not at every poll,
// and again only after the router answered. The internet check talks to the maker's host,
// sends no password and counts for neither.
class NotLocalMessageDue {
 public:
  // A run of `operation` ended with `result`; `failure` says why it failed. True when the
  // message is due now.
  bool RunEnded(WorkerOperation operation, LinkResult result, const LinkFailure& failure);

 private:
  std::optional<std::pair<std::string, std::string>> told_;  // host and address told last
};

}  // namespace korvo
