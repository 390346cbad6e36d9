#include "poll/poll_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvo {
namespace {

// A router whose status polls give the scripted results in turn, recording a failure where
// the script has one, as the router link records its failures on the calling thread.
class ScriptedRouter : public RouterOperations {
 public:
  struct Poll {
    LinkResult result;
    LinkCause recorded;  // LinkCause::None: the call records nothing
  };
  explicit ScriptedRouter(std::vector<Poll> script) : script_(std::move(script)) {}

  LinkResult FetchStatus(PageKind page, const std::optional<std::string>& host,
                         const std::string& user, const SecretString& password,
                         RouterStatus* status) override {
    asked.push_back(page == kPageStatus && host == "192.168.0.1" && user == "remote" &&
                    password == "secret");
    const Poll& poll = script_.at(calls++);
    if (poll.recorded != LinkCause::None) {
      LinkFailure failure;
      failure.cause = poll.recorded;
      SetLastLinkFailure(failure);
    }
    if (poll.result == kLinkOk) status->battery_percent = 80;
    return poll.result;
  }
  LinkResult SendCommand(const std::string&, const SecretString&, const SecretString&,
                         CommandKind) override {
    return kLinkNoConnection;
  }
  LinkResult SetAdminPassword(const SecretString&) override { return kLinkNoConnection; }
  LinkResult CheckInternet() override { return kLinkNoConnection; }

  size_t calls = 0;
  std::vector<bool> asked;  // per poll: whether it read the status page as the target says

 private:
  std::vector<Poll> script_;
};

// Each poll's outcome reaches the sink with the failure recorded by that poll alone, the pause
// between two polls gets the period, and the sink's false ends the loop at once.
TEST(PollLoopTest, EachOutcomeWithItsOwnFailure) {
  ScriptedRouter router({{kLinkOk, LinkCause::None},
                         {kLinkRefused, LinkCause::Refused},
                         {kLinkReceiveFailed, LinkCause::None}});
  const PollTarget target{"192.168.0.1", "remote", SecretString("secret")};
  LinkFailure stale;
  stale.cause = LinkCause::ConnectionRefused;
  SetLastLinkFailure(stale);  // from an earlier call on this thread

  std::vector<PollOutcome> outcomes;
  std::vector<std::chrono::milliseconds> pauses;
  RunPollLoop(
      router, target, std::chrono::milliseconds(1500),
      [&](const PollOutcome& outcome) {
        outcomes.push_back(outcome);
        return outcomes.size() < 3;
      },
      [&](std::chrono::steady_clock::time_point, std::chrono::milliseconds period) {
        pauses.push_back(period);
        return true;
      });

  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(router.calls, 3u);
  EXPECT_EQ(router.asked, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(outcomes[0].result, kLinkOk);
  EXPECT_EQ(outcomes[0].status.battery_percent, 80);
  EXPECT_EQ(outcomes[0].failure.cause, LinkCause::None);
  EXPECT_EQ(outcomes[1].result, kLinkRefused);
  EXPECT_EQ(outcomes[1].failure.cause, LinkCause::Refused);
  EXPECT_EQ(outcomes[2].result, kLinkReceiveFailed);
  EXPECT_EQ(outcomes[2].failure.cause, LinkCause::None) << "an earlier poll's cause shown";
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(1500))));
}

TEST(PollLoopTest, PauseEndsTheLoop) {
  ScriptedRouter router({{kLinkOk, LinkCause::None}, {kLinkOk, LinkCause::None}});
  const PollTarget target{"192.168.0.1", "remote", SecretString("secret")};
  size_t polls = 0;
  RunPollLoop(
      router, target, std::chrono::milliseconds(1000),
      [&](const PollOutcome&) { return ++polls < 5; },
      [](std::chrono::steady_clock::time_point, std::chrono::milliseconds) { return false; });
  EXPECT_EQ(polls, 1u);
  EXPECT_EQ(router.calls, 1u);
}

TEST(PollLoopTest, PeriodFromReloadCycle) {
  const std::pair<int32_t, int64_t> cases[] = {
      {INT32_MIN, 20000}, {-1, 20000},        {0, 1000},
      {1, 1000},          {999, 1000},        {1000, 1000},
      {20000, 20000},     {1234567, 1234567}, {INT32_MAX, INT32_MAX},
  };
  for (const auto& [reloadCycle, period] : cases) {
    EXPECT_EQ(PollPeriod(reloadCycle).count(), period) << reloadCycle;
  }
}

}  // namespace
}  // namespace korvo
