// Two network namespaces of the test's own, "router" and "client", joined by veth links with
// hardware addresses the test chooses: a router on the client's link, one beyond it (reached
// through the router as gateway) and a link without hardware addresses (ARP off). Nothing in
// them reaches any network outside. Made with ip(8); a test skips where they cannot be made
// (not root, no ip, no namespaces).
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace korvo::test {

class NetworkNamespaces {
 public:
  static constexpr const char* kRouterAddress = "10.213.0.1";  // on the client's link
  static constexpr const char* kClientAddress = "10.213.0.2";
  static constexpr const char* kBeyondAddress = "10.213.9.9";       // through kRouterAddress
  static constexpr const char* kNoArpRouterAddress = "10.214.0.1";  // a link without ARP
  static constexpr const char* kRouterMac = "02:4b:00:00:00:01";
  static constexpr const char* kClientMac = "02:4b:00:00:00:02";

  NetworkNamespaces()
      : router_("korvo-test-" + std::to_string(getpid()) + "-router"),
        client_("korvo-test-" + std::to_string(getpid()) + "-client") {
    if (geteuid() != 0) return;
    routerMade_ = Run("ip netns add " + router_);
    clientMade_ = routerMade_ && Run("ip netns add " + client_);
    if (!clientMade_) return;
    const std::string r = "ip -n " + router_ + " ";
    const std::string c = "ip -n " + client_ + " ";
    ready_ = Run(c + "link add vc type veth peer name vr netns " + router_) &&
             Run(c + "link set dev vc address " + kClientMac) &&
             Run(r + "link set dev vr address " + kRouterMac) &&
             Run(c + "addr add " + kClientAddress + "/24 dev vc") &&
             Run(r + "addr add " + kRouterAddress + "/24 dev vr") &&
             Run(r + "addr add " + kBeyondAddress + "/32 dev lo") &&
             // Without ARP, frames go to the sender's own address: both ends share it.
             Run(c + "link add vc2 type veth peer name vr2 netns " + router_) &&
             Run(c + "link set dev vc2 address 02:4b:00:00:00:09 arp off") &&
             Run(r + "link set dev vr2 address 02:4b:00:00:00:09 arp off") &&
             Run(c + "addr add 10.214.0.2/24 dev vc2") &&
             Run(r + "addr add " + std::string(kNoArpRouterAddress) + "/24 dev vr2") &&
             Run(r + "link set lo up") && Run(c + "link set lo up") && Run(r + "link set vr up") &&
             Run(c + "link set vc up") && Run(r + "link set vr2 up") &&
             Run(c + "link set vc2 up") && Run(c + "route add 10.213.9.0/24 via " + kRouterAddress);
  }
  ~NetworkNamespaces() {
    if (clientMade_) Run("ip netns del " + client_);
    if (routerMade_) Run("ip netns del " + router_);
  }
  NetworkNamespaces(const NetworkNamespaces&) = delete;
  NetworkNamespaces& operator=(const NetworkNamespaces&) = delete;

  bool ready() const { return ready_; }
  const std::string& router() const { return router_; }
  const std::string& client() const { return client_; }

  // The router's link answers with another hardware address from now on (a replaced
  // router), and the client forgets what it knew of the old one.
  bool ReplaceRouter(const std::string& mac) const {
    return Run("ip -n " + router_ + " link set dev vr address " + mac) &&
           Run("ip -n " + client_ + " neigh flush dev vc");
  }

  static bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }

 private:
  std::string router_;
  std::string client_;
  bool routerMade_ = false;
  bool clientMade_ = false;
  bool ready_ = false;
};

// The calling thread in the namespace `name` while it lives (sockets made meanwhile stay in
// it); the thread's own namespace again after.
class InNamespace {
 public:
  explicit InNamespace(const std::string& name)
      : own_(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
    const int target = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    entered_ = own_ >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) close(target);
  }
  ~InNamespace() {
    if (entered_) setns(own_, CLONE_NEWNET);
    if (own_ >= 0) close(own_);
  }
  InNamespace(const InNamespace&) = delete;
  InNamespace& operator=(const InNamespace&) = delete;
  bool entered() const { return entered_; }

 private:
  int own_;
  bool entered_ = false;
};

}  // namespace korvo::test
