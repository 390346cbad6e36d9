// The routers the router link remembers by their hardware addresses, and what it sends where
// another device answers a name's address: the stored form; the rule, with devices the test
// names, against the router simulator on 127.0.0.1; and the kernel's next hops and the whole
// link in network namespaces of the test's own, with a router on the link, one beyond it and
// a link without hardware addresses.
#include "router/router_identity.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "router/link_failure.h"
#include "router/router_client.h"
#include "support/network_namespaces.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using test::InNamespace;
using test::NetworkNamespaces;

constexpr const char* kRouterA = "02:00:5e:00:00:0a";
constexpr const char* kRouterB = "02:00:5e:00:00:0b";
constexpr const char* kPortal = "02:00:5e:00:00:99";

uint32_t Address(const char* dotted) {
  in_addr address{};
  inet_pton(AF_INET, dotted, &address);
  return address.s_addr;
}

// Names the test gives addresses to; every other name does not resolve.
class NamedResolver : public Resolver {
 public:
  explicit NamedResolver(std::map<std::string, uint32_t> names) : names_(std::move(names)) {}
  std::optional<uint32_t> ResolveIpv4(const std::string& name, uint16_t) override {
    const auto found = names_.find(name);
    if (found == names_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<std::string, uint32_t> names_;
};

// The settings file's value, kept here.
struct StoredMacs {
  std::string value;
  int saves = 0;

  RouterMemory Memory(bool writable) {
    RouterMemory memory;
    memory.load = [this] { return value; };
    if (writable) {
      memory.save = [this](const std::string& macs) {
        value = macs;
        ++saves;
        return true;
      };
    }
    return memory;
  }
};

TEST(RouterMacsTest, StoredFormReadsBackNewestFirstAndBounded) {
  struct Case {
    const char* stored;
    std::vector<std::string> macs;
  };
  const Case cases[] = {
      {"", {}},
      {"02:00:5e:00:00:0a", {kRouterA}},
      {" 02:00:5E:00:00:0A , 02:00:5e:00:00:0b", {kRouterA, kRouterB}},  // as typed by hand
      {"02:00:5e:00:00:0a,02:00:5e:00:00:0a", {kRouterA}},
      {"garbage,02:00:5e:00:00:0b,1:2:3,02-00-5e-00-00-0a,,", {kRouterB}},
      {"a0:00:00:00:00:01,a0:00:00:00:00:02,a0:00:00:00:00:03,a0:00:00:00:00:04,"
       "a0:00:00:00:00:05",
       {"a0:00:00:00:00:01", "a0:00:00:00:00:02", "a0:00:00:00:00:03", "a0:00:00:00:00:04"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::vector<std::string> macs = ParseRouterMacs(c.stored);
    EXPECT_EQ(macs, c.macs);
    EXPECT_EQ(ParseRouterMacs(FormatRouterMacs(macs)), macs);
  }
  EXPECT_EQ(FormatRouterMacs(WithRouterMac({kRouterA}, kRouterB)),
            std::string(kRouterB) + "," + kRouterA);
  EXPECT_EQ(WithRouterMac({kRouterA, kRouterB}, kRouterB),
            (std::vector<std::string>{kRouterB, kRouterA}));
  const std::vector<std::string> full = ParseRouterMacs(cases[5].stored);
  EXPECT_EQ(WithRouterMac(full, kRouterA).size(), kMaxRememberedRouters);
  EXPECT_EQ(WithRouterMac(full, kRouterA).front(), kRouterA);
}

// A router link whose peer is whichever device the test says.
class DeviceClient : public RouterClient {
 public:
  using RouterClient::RouterClient;
  NextHop device{NextHop::Kind::Device, kRouterA, 0};
  int looks = 0;

 protected:
  NextHop PeerNextHop(const sockaddr_in&) override {
    ++looks;
    return device;
  }
};

class RouterMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Start());
    sim::RouterState state = sim.state();
    state.adminPassword = "secret";
    sim.SetState(state);
  }

  std::unique_ptr<DeviceClient> Client(const std::string& host, bool writable) {
    auto resolver = std::make_shared<NamedResolver>(
        std::map<std::string, uint32_t>{{"korvo.setup", Address("127.0.0.1")}});
    auto client = std::make_unique<DeviceClient>(host, host, resolver);
    client->RememberRouters(stored.Memory(writable));
    return client;
  }
  std::string Named() const { return "korvo.setup:" + std::to_string(sim.port()); }

  static LinkResult Poll(RouterClient& client, const std::string& password = "quiet-fawn") {
    return client.FetchStatus(kPageStatus, std::nullopt, "quiet-fawn", password, nullptr);
  }
  void AsDevice(DeviceClient& client, NextHop::Kind kind, const std::string& mac = "") {
    client.device = NextHop{kind, mac, 0};
  }

  sim::RouterSimulator sim;
  StoredMacs stored;
};

TEST_F(RouterMemoryTest, TheFirstRouterIsRememberedAndAnotherDeviceGetsNoPassword) {
  auto client = Client(Named(), true);
  ASSERT_EQ(Poll(*client), kLinkOk);
  EXPECT_EQ(stored.value, kRouterA);
  ASSERT_EQ(Poll(*client), kLinkOk);
  EXPECT_EQ(stored.saves, 1);

  // A captive portal, a device on a link without hardware addresses: the connection is made,
  // and closed with nothing sent.
  struct Case {
    NextHop::Kind kind;
    const char* mac;
  };
  for (const Case& c : {Case{NextHop::Kind::Device, kPortal}, Case{NextHop::Kind::Unknown, ""}}) {
    SCOPED_TRACE(c.mac);
    AsDevice(*client, c.kind, c.mac);
    sim.ClearRequests();
    EXPECT_EQ(Poll(*client), kLinkNoConnection);
    LinkFailure failure = LastLinkFailure();
    EXPECT_EQ(failure.cause, LinkCause::OtherRouter);
    EXPECT_EQ(failure.host, "korvo.setup");
    EXPECT_EQ(failure.address, "127.0.0.1");
    EXPECT_EQ(failure.linkAddress, c.mac);
    EXPECT_NE(DescribeLinkFailure(failure).find("no password was sent"), std::string::npos);
    EXPECT_EQ(client->SendCommand("quiet-fawn", "quiet-fawn", "secret", kCommandReboot),
              kLinkNoConnection);
    EXPECT_EQ(LastLinkFailure().cause, LinkCause::OtherRouter);
    EXPECT_EQ(LastLinkFailure().adminCause, LinkCause::OtherRouter);
    EXPECT_TRUE(sim.requests().empty());
  }
  // This machine is no other device.
  AsDevice(*client, NextHop::Kind::ThisMachine);
  EXPECT_EQ(Poll(*client), kLinkOk);
  EXPECT_EQ(stored.value, kRouterA);
}

TEST_F(RouterMemoryTest, ANewRouterIsAcceptedOnceItAnswersAsTheRouter) {
  stored.value = kRouterA;
  auto client = Client(Named(), true);
  AsDevice(*client, NextHop::Kind::Device, kRouterB);
  ASSERT_EQ(Poll(*client), kLinkNoConnection);

  client->AcceptNewRouter();
  // Until a status page read with the passwords is the router's, nothing is remembered, and
  // the acceptance stands.
  EXPECT_EQ(Poll(*client, "wrong"), kLinkRefused);
  EXPECT_EQ(stored.value, kRouterA);
  ASSERT_EQ(Poll(*client), kLinkOk);
  EXPECT_EQ(stored.value, std::string(kRouterB) + "," + kRouterA);
  // Both are known now; a third device is not, as the acceptance ended.
  for (const char* mac : {kRouterA, kRouterB}) {
    AsDevice(*client, NextHop::Kind::Device, mac);
    EXPECT_EQ(Poll(*client), kLinkOk) << mac;
  }
  AsDevice(*client, NextHop::Kind::Device, kPortal);
  EXPECT_EQ(Poll(*client), kLinkNoConnection);
  EXPECT_EQ(client->SendCommand("quiet-fawn", "quiet-fawn", "secret", kCommandReboot),
            kLinkNoConnection);
}

TEST_F(RouterMemoryTest, WhatIsNeitherRememberedNorChecked) {
  struct Case {
    const char* name;
    bool writable;    // the desktop program; korvo-wimax and serve never write
    bool literal;     // the host is an IP address, used as given
    std::string was;  // stored before
    const char* password;
    std::string after;
    bool looked;
  };
  const Case cases[] = {
      {"korvo-wimax at a first use", false, false, "", "quiet-fawn", "", true},
      {"a refused password", true, false, "", "wrong", "", true},
      {"an IP address in the settings", true, true, kRouterB, "quiet-fawn", kRouterB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stored = StoredMacs{c.was, 0};
    auto client = Client(c.literal ? sim.hostText() : Named(), c.writable);
    Poll(*client, c.password);
    EXPECT_EQ(stored.value, c.after);
    EXPECT_EQ(client->looks > 0, c.looked);
  }
  // A page read from an IP address after an exchange with the name remembers nobody.
  stored = StoredMacs{};
  auto both = Client(Named(), true);
  both->device = NextHop{NextHop::Kind::Device, kPortal, 0};
  ASSERT_EQ(both->ProbeRoot(), kLinkOk);  // to the name: the portal answered, unremembered
  EXPECT_EQ(both->FetchStatus(kPageStatus, sim.hostText(), "quiet-fawn", "quiet-fawn", nullptr),
            kLinkOk);
  EXPECT_EQ(stored.value, "");
  // A link that remembers no routers asks nobody who answers.
  DeviceClient plain(Named(), Named(),
                     std::make_shared<NamedResolver>(
                         std::map<std::string, uint32_t>{{"korvo.setup", Address("127.0.0.1")}}));
  plain.device = NextHop{NextHop::Kind::Device, kPortal, 0};
  EXPECT_EQ(Poll(plain), kLinkOk);
  EXPECT_EQ(plain.looks, 0);
  // The maker's host carries no password and is never asked about.
  auto client = Client(Named(), true);
  stored.value = kRouterB;
  EXPECT_EQ(client->CheckInternet(), kLinkOk);
  EXPECT_EQ(client->looks, 0);
}

// The kernel's answers, in namespaces of the test's own.
class NextHopNamespaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!spaces.ready()) GTEST_SKIP() << "network namespaces cannot be made here";
    InNamespace inRouter(spaces.router());
    ASSERT_TRUE(inRouter.entered());
    sim::SimulatorOptions options;
    options.address = "0.0.0.0";  // every address of the router's namespace
    options.rebootSeconds = 0;
    router = std::make_unique<sim::RouterSimulator>(options);
    ASSERT_TRUE(router->Start());
    sim::RouterState state = router->state();
    state.adminPassword = "secret";  // without one it shows its password setup page
    router->SetState(state);
  }

  // A connection to `address` from the client's namespace, so the kernel resolves its next hop.
  bool Reach(const char* address) const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(router->port());
    to.sin_addr.s_addr = Address(address);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    close(fd);
    return connected;
  }

  NetworkNamespaces spaces;
  std::unique_ptr<sim::RouterSimulator> router;
};

TEST_F(NextHopNamespaceTest, TheDeviceOnTheLinkTheGatewayBeyondItAndNoneWithoutArp) {
  InNamespace inClient(spaces.client());
  ASSERT_TRUE(inClient.entered());
  struct Case {
    const char* address;
    NextHop expected;
  };
  const Case cases[] = {
      {NetworkNamespaces::kRouterAddress,
       {NextHop::Kind::Device, NetworkNamespaces::kRouterMac, 0}},
      {NetworkNamespaces::kBeyondAddress,
       {NextHop::Kind::Device, NetworkNamespaces::kRouterMac,
        Address(NetworkNamespaces::kRouterAddress)}},
      {NetworkNamespaces::kNoArpRouterAddress, {NextHop::Kind::Unknown, "", 0}},
      {NetworkNamespaces::kClientAddress, {NextHop::Kind::ThisMachine, "", 0}},
      {"127.0.0.1", {NextHop::Kind::ThisMachine, "", 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ASSERT_TRUE(Reach(c.address) || c.expected.kind == NextHop::Kind::ThisMachine);
    EXPECT_EQ(LookUpNextHop(Address(c.address)), c.expected);
  }
}

TEST_F(NextHopNamespaceTest, AReplacedRouterGetsNoPasswordUntilItIsAccepted) {
  InNamespace inClient(spaces.client());
  ASSERT_TRUE(inClient.entered());
  StoredMacs stored;
  auto resolver = std::make_shared<NamedResolver>(std::map<std::string, uint32_t>{
      {"korvo.setup", Address(NetworkNamespaces::kRouterAddress)},
      {"beyond.setup", Address(NetworkNamespaces::kBeyondAddress)},
      {"noarp.setup", Address(NetworkNamespaces::kNoArpRouterAddress)}});
  const std::string port = ":" + std::to_string(router->port());
  RouterClient client("korvo.setup" + port, "korvo.setup" + port, resolver);
  client.RememberRouters(stored.Memory(true));
  const auto poll = [&](const std::string& host) {
    return client.FetchStatus(kPageStatus, host + port, "quiet-fawn", "quiet-fawn", nullptr);
  };

  ASSERT_EQ(poll("korvo.setup"), kLinkOk);
  EXPECT_EQ(stored.value, NetworkNamespaces::kRouterMac);
  // Beyond the router the gateway answers: the router itself, here.
  EXPECT_EQ(poll("beyond.setup"), kLinkOk);
  EXPECT_EQ(poll("noarp.setup"), kLinkNoConnection);
  EXPECT_EQ(LastLinkFailure().linkAddress, "");

  const std::string replaced = "02:4b:00:00:00:77";
  ASSERT_TRUE(spaces.ReplaceRouter(replaced));
  router->ClearRequests();
  EXPECT_EQ(poll("korvo.setup"), kLinkNoConnection);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::OtherRouter);
  EXPECT_EQ(LastLinkFailure().linkAddress, replaced);
  EXPECT_TRUE(router->requests().empty());

  client.AcceptNewRouter();
  ASSERT_EQ(poll("korvo.setup"), kLinkOk);
  EXPECT_EQ(stored.value, replaced + "," + NetworkNamespaces::kRouterMac);
  EXPECT_EQ(poll("korvo.setup"), kLinkOk);
}

}  // namespace
}  // namespace korvo
