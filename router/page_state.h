// Everything the router client keeps while it reads pages: the tokenizer, the status
// scraper's capture state, the form parser's session id and permit answer, and the flag
// that the router showed its administrator-password setup page.
#pragma once

#include <cstddef>
#include <string>

#include "router/form_parser.h"  // kAnyForm
#include "router/link_types.h"

namespace korvo {

class PageState {
 public:
  PageState();
  ~PageState();
  PageState(const PageState&) = delete;
  PageState& operator=(const PageState&) = delete;

  // Start of a page read: the tokenizer is reset with the scraper's and form parser's
  // handlers installed. Capture state and session id persist as the router client needs.
  void BeginPage();
  // Decodes one received line (NUL-terminated EUC-JP, at most 4094 bytes) and tokenizes it.
  // kLinkOk, or kLinkPageUnusable when it does not decode or does not tokenize.
  LinkResult FeedLine(const char* line, size_t length);

  // The record that value cells fill; nullptr while no status is being read.
  void SetStatusTarget(RouterStatus* status);

  void PrepareSessionCapture(int formFilter);  // a CommandKind, or kAnyForm
  void PreparePermitCheck();

  bool sessionCaptured() const;
  const std::string& session_id() const;
  PermitState permit() const;

  bool setup_page_seen() const;
  void set_setup_page_seen(bool seen);

 private:
  struct Impl;
  Impl* impl_;
};

// Range checks and the PERMIT_MODEL rule; true when the record passes. May change
// connection_type (2 becomes 3) and radio_level (+1 on public wireless LAN).
bool ValidateStatus(RouterStatus& status, PermitState permit);

}  // namespace korvo
