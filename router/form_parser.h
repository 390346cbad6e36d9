// Picks the session id of a command form and the router's PERMIT_MODEL answer out of the
// "form" and "input" start tags of a page.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "router/link_types.h"
#include "router/page_tokenizer.h"

namespace korvo {

// formFilter value that accepts any form with at least one attribute.
constexpr int kAnyForm = -1;

class FormParser {
 public:
  static constexpr size_t kSessionIdSize = 32;  // longer ids are cut

  FormParser();

  // Before a page read that must yield the session id of the form `formFilter` selects
  // (a CommandKind, or kAnyForm).
  void PrepareSessionCapture(int formFilter);
  // Before every status fetch.
  void PreparePermitCheck();

  void OnForm(std::span<const TagAttribute> attributes);
  void OnInput(std::span<const TagAttribute> attributes);

  int formFilter() const { return formFilter_; }
  bool formMatched() const { return formMatched_; }
  bool sessionCaptured() const { return sessionCaptured_; }
  const std::string& session_id() const { return session_id_; }
  bool permitSeen() const { return permitSeen_; }
  PermitState permit() const { return permit_; }

 private:
  bool Accepts(std::string_view formName) const;

  int formFilter_ = kCommandReboot;
  bool formMatched_ = false;
  bool sessionCaptured_ = false;
  std::string session_id_;
  bool permitSeen_ = false;
  PermitState permit_ = PermitState::NotSeen;
};

}  // namespace korvo
