// Router texts as label values of serve's Prometheus exposition. LabelValue makes any bytes
// valid UTF-8 of at most kMaxLabelBytes, cut only between characters; written out by the
// exposition's text format, every sample stays on its own line, and its label values unescape
// to exactly the values given.
//
// The input, split at NUL bytes: the router's name, firmware version, WAN address and domain.
#include <prometheus/metric_family.h>
#include <prometheus/text_serializer.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/reference_json.h"
#include "fuzz/reference_utf8.h"
#include "serve/router_metrics.h"

namespace {

using korvo::fuzz::ReferenceIsValidUtf8;
using korvo::fuzz::ReferenceValidUtf8;

std::vector<std::string> Pieces(std::string_view bytes, size_t count) {
  std::vector<std::string> pieces;
  while (pieces.size() + 1 < count) {
    const size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos) break;
    pieces.emplace_back(bytes.substr(0, nul));
    bytes.remove_prefix(nul + 1);
  }
  pieces.emplace_back(bytes);
  pieces.resize(count);
  return pieces;
}

// The plain model: the text made valid, then as many whole characters as fit.
std::string ReferenceLabelValue(std::string_view text) {
  const std::string valid = ReferenceValidUtf8(text);
  size_t cut = 0;
  for (size_t i = 0; i < valid.size();) {
    const auto lead = static_cast<unsigned char>(valid[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > korvo::kMaxLabelBytes) break;
    i += length;
    cut = i;
  }
  return valid.substr(0, cut);
}

struct Sample {
  std::string name;
  std::map<std::string, std::string> labels;
};

// One sample line of the text format: NAME{LABEL="VALUE",...} NUMBER, values unescaped
// (\\, \" and \n); nullopt when the line is not that.
std::optional<Sample> ReadSample(std::string_view line) {
  Sample sample;
  const size_t brace = line.find('{');
  const size_t blank = line.find(' ');
  if (brace == std::string_view::npos || blank < brace) {
    if (blank == std::string_view::npos) return std::nullopt;
    sample.name = std::string(line.substr(0, blank));
    return line.size() > blank + 1 ? std::optional<Sample>(sample) : std::nullopt;
  }
  sample.name = std::string(line.substr(0, brace));
  size_t pos = brace + 1;
  while (pos < line.size() && line[pos] != '}') {
    const size_t equals = line.find("=\"", pos);
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string label(line.substr(pos, equals - pos));
    std::string value;
    pos = equals + 2;
    for (;;) {
      if (pos >= line.size()) return std::nullopt;
      const char c = line[pos++];
      if (c == '"') break;
      if (c != '\\') {
        value += c;
        continue;
      }
      if (pos >= line.size()) return std::nullopt;
      const char escaped = line[pos++];
      if (escaped == 'n') {
        value += '\n';
      } else if (escaped == '\\' || escaped == '"') {
        value += escaped;
      } else {
        return std::nullopt;
      }
    }
    if (!sample.labels.emplace(label, value).second) return std::nullopt;
    if (pos < line.size() && line[pos] == ',') ++pos;
  }
  if (pos >= line.size() || line.substr(pos, 2) != "} " || line.size() <= pos + 2) {
    return std::nullopt;
  }
  return sample;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string whole = korvo::LabelValue(bytes);
  FUZZ_CHECK(ReferenceIsValidUtf8(whole) && whole.size() <= korvo::kMaxLabelBytes);
  FUZZ_CHECK(whole == ReferenceLabelValue(bytes));
  FUZZ_CHECK(korvo::LabelValue(whole) == whole);

  const std::vector<std::string> pieces = Pieces(bytes, 4);
  korvo::LabelledSnapshot router;
  router.router = korvo::LabelValue(pieces[0]);
  router.snapshot.polled = true;
  router.snapshot.last.result = korvo::kLinkOk;
  korvo::RouterStatus& status = router.snapshot.last.status;
  status.firmware_version = pieces[1];
  status.wan_address = pieces[2];
  status.domain_name = pieces[3];
  status.connection_type = 2;
  const std::vector<prometheus::MetricFamily> families = korvo::RouterStateFamilies({router});
  size_t metrics = 0;
  for (const auto& family : families) metrics += family.metric.size();

  const std::string exposition = prometheus::TextSerializer().Serialize(families);
  size_t samples = 0;
  bool sawInfo = false;
  std::string_view rest = exposition;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    FUZZ_CHECK(end != std::string_view::npos);
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.starts_with("#")) continue;
    const std::optional<Sample> sample = ReadSample(line);
    FUZZ_CHECK(sample.has_value());
    ++samples;
    const auto named = sample->labels.find("router");
    FUZZ_CHECK(named != sample->labels.end() && named->second == router.router);
    if (sample->name == "korvo_router_info") {
      sawInfo = true;
      FUZZ_CHECK(sample->labels.at("firmware_version") == korvo::LabelValue(pieces[1]));
      FUZZ_CHECK(sample->labels.at("wan_address") == korvo::LabelValue(pieces[2]));
      FUZZ_CHECK(sample->labels.at("domain_name") == korvo::LabelValue(pieces[3]));
    }
  }
  FUZZ_CHECK(samples == metrics && sawInfo);
  return 0;
}
