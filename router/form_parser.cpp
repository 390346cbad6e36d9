#include "router/form_parser.h"

#include <string_view>

namespace korvo {

namespace {

// The two names of each command's form: the remote-control account's page and the
// administrator's page.
struct CommandForms {
  std::string_view remote;
  std::string_view admin;
};

CommandForms FormsOf(int kind) {
  switch (kind) {
    case kCommandReboot:
      return {"info_remote_main_reboot", "info_btn_reboot"};
    case kCommandStandby:
      return {"info_remote_main_standby", "info_btn_standby"};
    case kCommandSwitchFromLan:
    case kCommandSwitchFromWimax:
      return {"info_remote_main_priority", "info_btn_priority"};
    default:
      return {};
  }
}

// True when the tag starts with type="hidden" id=`field` name=`field`, in that order.
bool IsHiddenField(std::span<const TagAttribute> attributes, std::string_view field) {
  return attributes.size() >= 3 && attributes[0].name == "type" &&
         attributes[0].value == "hidden" && attributes[1].name == "id" &&
         attributes[1].value == field && attributes[2].name == "name" &&
         attributes[2].value == field;
}

}  // namespace

FormParser::FormParser() {
  // Room for the longest id, so that capturing one never allocates while a page is read.
  session_id_.reserve(kSessionIdSize);
}

void FormParser::PrepareSessionCapture(int formFilter) {
  formFilter_ = formFilter;
  formMatched_ = false;
  sessionCaptured_ = false;
}

void FormParser::PreparePermitCheck() {
  permitSeen_ = false;
  permit_ = PermitState::NotSeen;
}

bool FormParser::Accepts(std::string_view formName) const {
  if (formFilter_ == kAnyForm) return true;
  const CommandForms forms = FormsOf(formFilter_);
  return !forms.remote.empty() && (formName == forms.remote || formName == forms.admin);
}

void FormParser::OnForm(std::span<const TagAttribute> attributes) {
  if (sessionCaptured_ || attributes.empty()) return;
  // The form's name is its first attribute's value, whatever that attribute is called.
  if (Accepts(attributes[0].value)) formMatched_ = true;
}

void FormParser::OnInput(std::span<const TagAttribute> attributes) {
  if (!sessionCaptured_ && formMatched_ && IsHiddenField(attributes, "SESSION_ID")) {
    sessionCaptured_ = true;
    if (attributes.size() == 3) {
      session_id_.clear();
    } else if (attributes[3].name == "value") {
      session_id_.assign(attributes[3].value.substr(0, kSessionIdSize));
    }
    // A fourth attribute of another name leaves the previous id in place.
  }
  if (!permitSeen_ && IsHiddenField(attributes, "PERMIT_MODEL")) {
    permitSeen_ = true;
    if (attributes.size() == 3) {
      permit_ = PermitState::Enabled;
    } else if (attributes[3].name == "value" && attributes[3].value == "enable") {
      permit_ = PermitState::Enabled;
    } else {
      permit_ = PermitState::Other;
    }
  }
}

}  // namespace korvo
