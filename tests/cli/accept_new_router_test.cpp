// korvo-wimax and the routers a settings file remembers, in network namespaces of the test's
// own: it never writes them at a first use, --accept-new-router remembers the router that
// answers, and a replaced router gets no password (exit status 12) until it is accepted.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "cli/support/cli_run.h"
#include "report/exit_status.h"
#include "router/resolver.h"
#include "settings/app_settings.h"
#include "support/network_namespaces.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using test::InNamespace;
using test::NetworkNamespaces;

// "korvo.setup" is the router's address in the test's namespace; no other name resolves.
class RouterName : public Resolver {
 public:
  // The address is handed out as inet_pton stores it, in network byte order. The port plays no
  // part, and any other name gives nullopt, as a failed lookup would.
  std::optional<uint32_t> ResolveIpv4(const std::string& name, uint16_t) override {
    if (name != "korvo.setup") return std::nullopt;
    in_addr address{};
    inet_pton(AF_INET, NetworkNamespaces::kRouterAddress, &address);
    return address.s_addr;
  }
};

class AcceptNewRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!spaces.ready()) GTEST_SKIP() << "network namespaces cannot be made here";
    {
      // A socket stays in the network namespace it was made in, so the simulator has to start
      // while the thread is inside the router's. The block ends before the settings are written,
      // and the test body enters the client's namespace for its runs.
      InNamespace inRouter(spaces.router());
      ASSERT_TRUE(inRouter.entered());
      sim::SimulatorOptions options;
      // Listening on every address of the namespace includes kRouterAddress, the one RouterName
      // gives out.
      options.address = "0.0.0.0";
      router = std::make_unique<sim::RouterSimulator>(options);
      ASSERT_TRUE(router->Start());
      sim::RouterState state = router->state();
      state.adminPassword = "secret";
      router->SetState(state);
    }
    const std::string host = "korvo.setup:" + std::to_string(router->port());
    // All three host keys lead to the simulator's port. No router is listed, so the first run of a
    // test starts from an empty memory.
    test::WriteFile(home.SettingsPath(), "[router_info]\nconnect_domain=" + host +
                                             "\nrouter_host=" + host + "\nmaker_host=" + host +
                                             "\n");
  }

  test::CliRun Run(const std::vector<std::string>& args) {
    test::CliRunOptions options;
    options.resolver = std::make_shared<RouterName>();
    return home.Run(args, options);
  }
  // Reads the file anew at each call, so it shows what the last run left there.
  std::string Remembered() { return StoredRouterMacs(home.SettingsPath()).Read(); }

  NetworkNamespaces spaces;
  std::unique_ptr<sim::RouterSimulator> router;
  test::CliHome home;
};

TEST_F(AcceptNewRouterTest, RemembersOnlyWhenAskedAndRefusesAReplacedRouter) {
  InNamespace inClient(spaces.client());
  ASSERT_TRUE(inClient.entered());
  const std::string first = NetworkNamespaces::kRouterMac;

  EXPECT_EQ(Run({"status"}).exitStatus, 0);
  EXPECT_EQ(Remembered(), "");  // korvo-wimax writes no settings of itself

  test::CliRun accepted = Run({"--accept-new-router"});
  EXPECT_EQ(accepted.exitStatus, 0);
  EXPECT_NE(accepted.err.find("the router " + first + " is remembered in " + home.SettingsPath()),
            std::string::npos)
      << accepted.err;
  EXPECT_EQ(Remembered(), first);
  EXPECT_EQ(Run({"status"}).exitStatus, 0);

  const std::string replaced = "02:4b:00:00:00:77";
  ASSERT_TRUE(spaces.ReplaceRouter(replaced));
  // The count is taken before both refused runs and compared after them, so a request sent by
  // either would show.
  const size_t requests = router->requests().size();
  test::CliRun refused = Run({"--json", "status"});
  EXPECT_EQ(refused.exitStatus, kExitOtherRouter);
  EXPECT_NE(refused.out.find(R"("cause":"other_router")"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find(R"("link_address":")" + replaced + "\""), std::string::npos);
  EXPECT_EQ(Run({"reboot", "--yes"}).exitStatus, kExitOtherRouter);
  EXPECT_EQ(router->requests().size(), requests);  // nothing was sent

  EXPECT_EQ(Run({"--accept-new-router", "status", "--json"}).exitStatus, 0);
  // The newly accepted router goes in front and the earlier one stays in the list, so the order
  // tells which was accepted last.
  EXPECT_EQ(Remembered(), replaced + "," + first);
  EXPECT_EQ(Run({"status"}).exitStatus, 0);
  // The option may stand alone or with status, as above, but together with reboot it is a usage
  // error.
  EXPECT_EQ(Run({"--accept-new-router", "reboot"}).exitStatus, kExitUsage);
}

}  // namespace
}  // namespace korvo
