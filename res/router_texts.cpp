#include "res/router_texts.h"

#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {
namespace {

// Strings whose Japanese is exactly the router's text.
constexpr StringId kKnownTexts[] = {
    kNoInternet,         // インターネット未接続
    kRouterInternetLan,  // インターネット利用可能(公衆無線LAN)
    kRouterInternetWimax,
    kRouterConnecting,  // 接続処理中, while the router dials
    kWifiWanLinkOn,     // する: the router's "enable"
    kWifiWanLinkOff,    // しない: its "disable"
};

}  // namespace

std::string ShownRouterText(std::string_view text) {
  for (StringId id : kKnownTexts) {
    if (text == SourceString(id)) return std::string(LoadString(id));
  }
  return std::string(text);
}

}  // namespace korvo
