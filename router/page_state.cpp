#include "router/page_state.h"

#include <array>

#include "base/encodings.h"
#include "router/form_parser.h"
#include "router/page_tokenizer.h"
#include "router/status_scraper.h"

namespace korvo {

struct PageState::Impl {
  FormParser forms;
  // Holds a reference to forms, so forms must stay declared above it.
  StatusScraper scraper{forms};
  PageTokenizer tokenizer;
  std::array<char, kDecodedLineSize> decoded{};  // one decoded line, reused for every line
};

PageState::PageState() : impl_(new Impl) {}

PageState::~PageState() {
  delete impl_;
}

void PageState::BeginPage() {
  // Also drops a comment or tag text left open by the previous page, which would otherwise swallow
  // the new one.
  impl_->tokenizer.Reset(&impl_->scraper);
}

LinkResult PageState::FeedLine(const char* line, size_t length) {
  // Most lines are ASCII alone, which decodes to itself: it is tokenized where it lies.
  const size_t ascii = AsciiPrefixLength(line, length);
  if (ascii < kDecodedLineSize && (ascii == length || line[ascii] == '\0')) {
    return impl_->tokenizer.TokenizeLine(line, ascii, impl_->scraper) == kTokenizeOk
               ? kLinkOk
               : kLinkPageUnusable;
  }
  const int decodedLength = DecodeEucJp(line, length, impl_->decoded.data());
  if (decodedLength < 0) return kLinkPageUnusable;
  const int result = impl_->tokenizer.TokenizeLine(
      impl_->decoded.data(), static_cast<size_t>(decodedLength), impl_->scraper);
  return result == kTokenizeOk ? kLinkOk : kLinkPageUnusable;
}

void PageState::SetStatusTarget(RouterStatus* status) {
  impl_->scraper.SetTarget(status);
}

void PageState::PrepareSessionCapture(int formFilter) {
  impl_->forms.PrepareSessionCapture(formFilter);
}

void PageState::PreparePermitCheck() {
  impl_->forms.PreparePermitCheck();
}

bool PageState::sessionCaptured() const {
  return impl_->forms.sessionCaptured();
}

const std::string& PageState::session_id() const {
  return impl_->forms.session_id();
}

PermitState PageState::permit() const {
  return impl_->forms.permit();
}

bool PageState::setup_page_seen() const {
  return impl_->scraper.setup_page_seen();
}

void PageState::set_setup_page_seen(bool seen) {
  impl_->scraper.set_setup_page_seen(seen);
}

}  // namespace korvo
