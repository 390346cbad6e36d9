/*
 * Answers router operations from a script instead of a network and logs each call in order. A test
 * fills a FakeScript, passes FakeRouterFactory's result to a run, and reads the FakeLog
 * afterwards. Script and log are held by reference, so all routers from one factory share them.
 */
#include "cli/support/fake_router.h"

namespace korvo::test {

namespace {

class FakeRouter : public RouterOperations {
 public:
  FakeRouter(const FakeScript& script, FakeLog& log) : script_(script), log_(log) {}

  LinkResult FetchStatus(PageKind, const std::optional<std::string>&, const std::string&,
                         const SecretString&, RouterStatus* status) override {
    log_.calls.push_back("status");
    // The scripted status is copied only on success and only if the caller passed a place for it;
    // after a failure the caller's status stays as it was.
    if (Answer(script_.status) == kLinkOk && status) *status = script_.shown;
    return script_.status.result;
  }
  LinkResult SendCommand(const std::string&, const SecretString&, const SecretString& adminPassword,
                         CommandKind kind) override {
    log_.calls.push_back("command " + std::to_string(kind));
    // Copied out as plain text so that a test can compare it after the run; a later command
    // overwrites it.
    log_.adminPassword = std::string(adminPassword.view());
    return Answer(script_.command);
  }
  // Not scripted: it succeeds every time and leaves the last link failure alone.
  LinkResult SetAdminPassword(const SecretString&) override {
    log_.calls.push_back("set-password");
    return kLinkOk;
  }
  LinkResult CheckInternet() override {
    log_.calls.push_back("check");
    return Answer(script_.check);
  }

 private:
  static LinkResult Answer(const FakeAnswer& answer) {
    // Clearing first keeps the reason of an earlier failure from showing after a later success.
    ClearLastLinkFailure();
    if (answer.result != kLinkOk) SetLastLinkFailure(answer.failure);
    return answer.result;
  }

  const FakeScript& script_;
  FakeLog& log_;
};

}  // namespace

RouterStatus FakeStatus(int32_t connectionType) {
  RouterStatus s;
  s.firmware_version = "2.3.1";
  s.battery_bars = 8;
  s.battery_percent = 80;
  s.connection_type = connectionType;
  s.connection_text = connectionType == 1   ? "インターネット利用可能(公衆無線LAN)"
                      : connectionType == 0 ? "インターネット未接続"
                                            : "インターネット利用可能(WiMAX)";
  s.radio_level = 5;
  s.wan_address = "10.64.12.7/255.255.255.0";
  s.domain_name = "wimax.example.ne.jp";
  s.wifi_wan_link = "有効";
  return s;
}

RouterFactory FakeRouterFactory(const FakeScript& script, FakeLog& log) {
  // The two strings the factory receives are ignored, so the configured hosts have no effect on
  // the fake.
  return [&script, &log](const std::string&, const std::string&) {
    return std::make_unique<FakeRouter>(script, log);
  };
}

}  // namespace korvo::test
