// A router page fed line by line to the page state: decoder, tokenizer, status scraper and
// form parser together, as a status fetch or a command's page read drives them.
//
// Input: the first byte chooses the form filter and a few variations, the rest is the page
// as the router sends it (EUC-JP), split into lines as the line reader splits them.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "base/encodings.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_tokenizer.h"
#include "fuzz/reference_utf8.h"
#include "router/form_parser.h"
#include "router/line_reader.h"
#include "router/link_types.h"
#include "router/page_state.h"
#include "router/page_tokenizer.h"
#include "router/status_scraper.h"

namespace {

using korvo::TagAttribute;

// Checks every event against the tokenizer's limits: names and text cut to their buffers,
// at most 15 attributes, attribute views inside the line they came from.
class CheckingHandlers final : public korvo::PageHandlers {
 public:
  void SetLine(const char* line, size_t length) {
    begin_ = line;
    end_ = line + length;
  }

  void OnStartTag(std::string_view name, std::span<const TagAttribute> attributes) override {
    FUZZ_CHECK(name.size() < korvo::PageTokenizer::kNameSize);
    FUZZ_CHECK(attributes.size() <= korvo::PageTokenizer::kMaxAttributes);
    for (const TagAttribute& a : attributes) {
      FUZZ_CHECK(Inside(a.name));
      FUZZ_CHECK(Inside(a.value));
    }
  }
  void OnEndTag(std::string_view name) override {
    FUZZ_CHECK(name.size() < korvo::PageTokenizer::kNameSize);
  }
  void OnText(std::string_view text) override {
    FUZZ_CHECK(text.size() < korvo::PageTokenizer::kTextSize);
    FUZZ_CHECK(text.data()[text.size()] == '\0');
  }

 private:
  bool Inside(std::string_view part) const {
    return part.data() >= begin_ && part.data() + part.size() <= end_;
  }
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
};

// Writes every event down, with the lengths of its parts, so two tokenizers' events compare.
class Recorder final : public korvo::PageHandlers {
 public:
  void OnStartTag(std::string_view name, std::span<const TagAttribute> attributes) override {
    Put('<', name);
    for (const TagAttribute& a : attributes) {
      Put('n', a.name);
      Put('v', a.value);
    }
  }
  void OnEndTag(std::string_view name) override { Put('/', name); }
  void OnText(std::string_view text) override { Put('t', text); }

  std::string events;

 private:
  void Put(char kind, std::string_view part) {
    events += kind;
    events += std::to_string(part.size());
    events += ':';
    events += part;
  }
};

// The router's tokenizer and the plain model side by side: the same line gives the same
// result, the same events and the same state after it.
class Differential {
 public:
  Differential() {
    fast_.Reset(&fastEvents_);
    model_.Reset(&modelEvents_);
  }
  // The result of both.
  int Line(const char* line, size_t length) {
    const int fast = fast_.TokenizeLine(line, length);
    const int model = model_.TokenizeLine(line, length);
    FUZZ_CHECK(fast == model);
    FUZZ_CHECK(fastEvents_.events == modelEvents_.events);
    FUZZ_CHECK(fast_.scanMode() == model_.scanMode());
    FUZZ_CHECK(fast_.pendingText() == model_.pendingText());
    fastEvents_.events.clear();
    modelEvents_.events.clear();
    return fast;
  }

 private:
  Recorder fastEvents_;
  Recorder modelEvents_;
  korvo::PageTokenizer fast_;
  korvo::fuzz::ReferenceTokenizer model_;
};

// The page read put together from its plain parts: the model tokenizer on every decoded line,
// its events through PageHandlers to a scraper and form parser of its own. It must come to
// the same record, session id and permit answer as the page state.
struct ModelRead {
  korvo::FormParser forms;
  korvo::StatusScraper scraper{forms};
  korvo::fuzz::ReferenceTokenizer tokenizer;
};

bool SameStatus(const korvo::RouterStatus& a, const korvo::RouterStatus& b) {
  return a.firmware_version == b.firmware_version && a.firmware_update == b.firmware_update &&
         a.battery_bars == b.battery_bars && a.battery_percent == b.battery_percent &&
         a.connection_type == b.connection_type && a.connection_text == b.connection_text &&
         a.radio_level == b.radio_level && a.wan_address == b.wan_address &&
         a.domain_name == b.domain_name && a.wifi_wan_link == b.wifi_wan_link;
}

void CheckText(const std::string& text, size_t limit) {
  FUZZ_CHECK(text.size() <= limit);
  FUZZ_CHECK(korvo::fuzz::ReferenceIsValidUtf8(text));
}

void CheckStatus(const korvo::RouterStatus& s) {
  CheckText(s.firmware_version, korvo::kShortTextSize);
  CheckText(s.connection_text, korvo::kLongTextSize);
  CheckText(s.wan_address, korvo::kShortTextSize);
  CheckText(s.domain_name, korvo::kLongTextSize);
  CheckText(s.wifi_wan_link, korvo::kShortTextSize);
  FUZZ_CHECK(s.firmware_update == 0 || s.firmware_update == 1);
  FUZZ_CHECK(s.connection_type >= -2 && s.connection_type <= 2);
}

// One page read; true when every line was usable.
bool ReadPage(korvo::PageState& state, CheckingHandlers& checker, korvo::PageTokenizer& plain,
              ModelRead& model, const char* page, size_t size) {
  state.BeginPage();
  plain.Reset(&checker);
  model.tokenizer.Reset(&model.scraper);
  // The decoded lines as the page read sees them, and the received bytes as they are (NUL
  // bytes, broken characters and all), each through both tokenizers.
  Differential decodedLines;
  Differential rawLines;
  bool rawFailed = false;
  char line[korvo::kLineBufferSize];
  char decoded[korvo::kDecodedLineSize];
  size_t pos = 0;
  while (pos < size) {
    // The reader's split: up to and with the line feed, at most kMaxLineBytes.
    size_t take = size - pos < korvo::kMaxLineBytes ? size - pos : korvo::kMaxLineBytes;
    if (const void* feed = std::memchr(page + pos, '\n', take)) {
      take = static_cast<size_t>(static_cast<const char*>(feed) - (page + pos)) + 1;
    }
    std::memcpy(line, page + pos, take);
    line[take] = '\0';
    pos += take;

    const korvo::LinkResult result = state.FeedLine(line, take);
    if (!rawFailed) rawFailed = rawLines.Line(line, take) != korvo::kTokenizeOk;
    const int n = korvo::DecodeEucJp(line, decoded);
    // A line that does not decode makes the page unusable.
    if (n < 0) FUZZ_CHECK(result == korvo::kLinkPageUnusable);
    if (n >= 0) {
      checker.SetLine(decoded, static_cast<size_t>(n));
      const int tokenized = plain.TokenizeLine(decoded, static_cast<size_t>(n));
      FUZZ_CHECK(tokenized >= korvo::kTokenizeOk && tokenized <= korvo::kTokenizeUnfinishedValue);
      FUZZ_CHECK((tokenized == korvo::kTokenizeOk) == (result == korvo::kLinkOk));
      FUZZ_CHECK(decodedLines.Line(decoded, static_cast<size_t>(n)) == tokenized);
      FUZZ_CHECK(model.tokenizer.TokenizeLine(decoded, static_cast<size_t>(n)) == tokenized);
      FUZZ_CHECK(plain.pendingText().size() < korvo::PageTokenizer::kTextSize);
    }
    if (result != korvo::kLinkOk) return false;
    const std::string_view text(line, take);
    if (text.find("</body>") != std::string_view::npos ||
        text.find("</BODY>") != std::string_view::npos) {
      break;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr int kFilters[] = {korvo::kAnyForm, korvo::kCommandReboot, korvo::kCommandStandby,
                                     korvo::kCommandSwitchFromLan, korvo::kCommandSwitchFromWimax};
  const uint8_t options = data[0];
  const int filter = kFilters[options % 5];
  const bool withTarget = (options & 0x08) == 0;  // a command's page read fills no record
  const bool twice = (options & 0x10) != 0;       // state carried over into the next page
  const char* page = reinterpret_cast<const char*>(data + 1);
  const size_t pageSize = size - 1;

  korvo::PageState state;
  CheckingHandlers checker;
  korvo::PageTokenizer plain;
  ModelRead model;
  for (int round = 0; round < (twice ? 2 : 1); ++round) {
    korvo::RouterStatus status;
    korvo::RouterStatus modelStatus;
    state.PrepareSessionCapture(filter);
    state.PreparePermitCheck();
    state.set_setup_page_seen(false);
    state.SetStatusTarget(withTarget ? &status : nullptr);
    model.forms.PrepareSessionCapture(filter);
    model.forms.PreparePermitCheck();
    model.scraper.set_setup_page_seen(false);
    model.scraper.SetTarget(withTarget ? &modelStatus : nullptr);
    const bool usable = ReadPage(state, checker, plain, model, page, pageSize);
    state.SetStatusTarget(nullptr);
    model.scraper.SetTarget(nullptr);

    FUZZ_CHECK(SameStatus(status, modelStatus));
    FUZZ_CHECK(state.sessionCaptured() == model.forms.sessionCaptured());
    FUZZ_CHECK(state.session_id() == model.forms.session_id());
    FUZZ_CHECK(state.permit() == model.forms.permit());
    FUZZ_CHECK(state.setup_page_seen() == model.scraper.setup_page_seen());

    CheckStatus(status);
    FUZZ_CHECK(state.session_id().size() <= korvo::FormParser::kSessionIdSize);
    if (!state.sessionCaptured()) FUZZ_CHECK(round > 0 || state.session_id().empty());
    if (usable && ValidateStatus(status, state.permit())) {
      FUZZ_CHECK(state.permit() != korvo::PermitState::NotSeen);
      FUZZ_CHECK(status.battery_bars >= 0 && status.battery_bars <= 10);
      FUZZ_CHECK(status.battery_percent >= -1 && status.battery_percent <= 100);
      FUZZ_CHECK(status.radio_level >= -1 && status.radio_level <= 7);
      if (state.permit() == korvo::PermitState::Other) {
        FUZZ_CHECK(status.connection_type != 1 && status.connection_type != 2);
      }
    }
  }
  return 0;
}
