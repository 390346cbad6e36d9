// What a local client may send the running instance: whatever the bytes, the parser stays
// within its bounds, takes only whole well-formed requests, and a request it takes says what
// the later start asked for.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/encodings.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_utf8.h"
#include "platform/instance_message.h"

namespace {

using korvo::InstanceRequest;
using korvo::ParseInstanceRequest;
using korvo::ParseStatus;

bool ValueOk(const std::string& value) {
  return value.empty() || korvo::IsValidLaunchToken(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const korvo::ParsedRequest parsed = ParseInstanceRequest(bytes);
  // The check that decides which values may travel, against the plain model.
  FUZZ_CHECK(korvo::IsValidUtf8(bytes) == korvo::fuzz::ReferenceIsValidUtf8(bytes));

  if (size > korvo::kMaxInstanceRequestBytes) FUZZ_CHECK(parsed.status == ParseStatus::Malformed);
  if (parsed.status != ParseStatus::Complete) FUZZ_CHECK(parsed.request == InstanceRequest{});

  switch (parsed.status) {
    case ParseStatus::Complete: {
      // A whole request ends with its empty line, carries only values that may travel, and
      // is one its own encoding gives back.
      FUZZ_CHECK(bytes.starts_with("show\n") && bytes.ends_with("\n\n"));
      FUZZ_CHECK(ValueOk(parsed.request.startupId) && ValueOk(parsed.request.activationToken));
      FUZZ_CHECK(korvo::fuzz::ReferenceIsValidUtf8(parsed.request.startupId));
      FUZZ_CHECK(korvo::fuzz::ReferenceIsValidUtf8(parsed.request.activationToken));
      const std::string encoded = korvo::EncodeInstanceRequest(parsed.request);
      const korvo::ParsedRequest again = ParseInstanceRequest(encoded);
      FUZZ_CHECK(again.status == ParseStatus::Complete && again.request == parsed.request);
      // In the order the encoder writes the lines, it is the very same text.
      const bool tokenFirst = bytes.find("\nactivation-token=") < bytes.find("\nstartup-id=");
      if (!tokenFirst) FUZZ_CHECK(encoded == bytes);
      // Cut short it is not whole yet; with more after it, it is no request of ours.
      FUZZ_CHECK(ParseInstanceRequest(bytes.substr(0, size - 1)).status == ParseStatus::Incomplete);
      FUZZ_CHECK(ParseInstanceRequest(std::string(bytes) + "show\n\n").status ==
                 ParseStatus::Malformed);
      break;
    }
    case ParseStatus::Malformed:
      // Nothing that follows makes it a request.
      FUZZ_CHECK(ParseInstanceRequest(std::string(bytes) + "\n").status == ParseStatus::Malformed);
      FUZZ_CHECK(ParseInstanceRequest(std::string(bytes) + "\n\n").status ==
                 ParseStatus::Malformed);
      break;
    case ParseStatus::Incomplete:
      FUZZ_CHECK(size <= korvo::kMaxInstanceRequestBytes);
      FUZZ_CHECK(std::string_view("show\n").starts_with(bytes.substr(0, 5)));
      break;
  }

  // The same bytes as the two values of a request: the encoding keeps what may travel and
  // leaves out the rest.
  const size_t half = size / 2;
  InstanceRequest request{std::string(bytes.substr(0, half)), std::string(bytes.substr(half))};
  const korvo::ParsedRequest round = ParseInstanceRequest(korvo::EncodeInstanceRequest(request));
  FUZZ_CHECK(round.status == ParseStatus::Complete);
  for (auto [sent, got] : {std::pair{&request.startupId, &round.request.startupId},
                           std::pair{&request.activationToken, &round.request.activationToken}}) {
    FUZZ_CHECK(*got == (korvo::IsValidLaunchToken(*sent) ? *sent : std::string()));
  }
  return 0;
}
