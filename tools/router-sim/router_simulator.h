// An in-process simulator of the Korvo WiMAX router's web interface, on 127.0.0.1, for tests,
// benchmarks and the demo. It serves EUC-JP pages laid out as the router's and keeps a log of
// the raw requests it received.
//
// How it answers:
// - Every answer closes its connection. Pages behind Basic authentication answer 401 to wrong
//   or missing credentials. While no administrator password is set, "/index.cgi/info_btn" and
//   "/index.cgi/wizard_step1" show the password setup page to anyone, and
//   "/index.cgi/info_remote_main" shows it to the remote-control account.
// - Each status page served issues fresh session ids for its three command forms. A command
//   post is carried out only with the id last issued for its own form; any other id, or a
//   router without administrator password, gets "403 Forbidden" and no effect (an error page
//   with 200 would let the program take a refused command for a done one).
// - Reboot answers 200 and then refuses connections; standby closes without answering.
// - Faults shape how the router answers, never what a request does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvo::sim {

enum class Fault {
  None,
  Refuse,             // no listener: connections are refused
  CloseAtOnce,        // accept, then close before answering
  ResetMidPage,       // send part of the page, then reset the connection
  NoStatusLine,       // answer without an HTTP status line
  Status500,          // answer "HTTP/1.0 500 Internal Server Error"
  Drip,               // send the answer one byte at a time (drip_interval_ms apart)
  Silent,             // accept and never send anything
  Endless,            // a status page that never ends (no end marker, never closes)
  Undecodable,        // a status page with a byte sequence that is not EUC-JP
  LongLines,          // a status page with 5000-byte lines
  NoPermitOnInfoBtn,  // "/index.cgi/info_btn" lacks the PERMIT_MODEL input
};

enum class Permit { Enable, Other, Absent };

// The router's state as the pages show it. Changed by requests (reboot, standby, priority
// switch, password setup) and, in demo mode, by time.
struct RouterState {
  std::string adminPassword;  // empty: no administrator password set (setup page)
  std::string remoteUser = "quiet-fawn";
  std::string remotePassword = "quiet-fawn";
  int batteryPercent = 80;  // 0..100
  bool charging = false;
  int radioLevel = 4;      // 0..6 as the page shows it
  int connectionType = 2;  // 0 none, 1 public wireless LAN, 2 WiMAX
  bool firmwareUpdate = false;
  Permit permit = Permit::Enable;
  std::string firmwareVersion = "2.3.1";
  std::string wanAddress = "10.64.12.7/255.255.255.0";
  std::string domainName = "wimax.example.ne.jp";
  bool wifiWanLink = true;
  bool standby = false;  // after a standby command: no longer answers
};

struct SimulatorOptions {
  uint16_t port = 0;  // 0: the kernel picks
  // Where it listens (dotted IPv4): loopback, except for tests that give it a network
  // namespace of its own.
  const char* address = "127.0.0.1";
  bool demo = false;          // battery drains and charges, radio level wanders
  int rebootSeconds = 5;      // a reboot refuses connections this long
  int dripIntervalMs = 1000;  // Fault::Drip
};

class RouterSimulator {
 public:
  explicit RouterSimulator(SimulatorOptions options = {});
  ~RouterSimulator();  // stops
  RouterSimulator(const RouterSimulator&) = delete;
  RouterSimulator& operator=(const RouterSimulator&) = delete;

  // Listens on its address and serves on a thread of its own (one more per open connection).
  // False when it cannot listen. A restart listens on the same port again.
  bool Start();
  // Returns promptly: connections held open (silent, endless, dripping) are shut down.
  void Stop();
  uint16_t port() const;
  // "127.0.0.1:PORT" (its address and port), the host text the program is configured with.
  std::string hostText() const;

  RouterState state() const;
  void SetState(const RouterState& state);
  void SetFault(Fault fault);
  // A reboot that never comes back: after the next reboot command, connections stay refused.
  void SetRebootNeverReturns(bool never);

  // Raw requests received, oldest first (request line, headers and body as sent; the last
  // 10000). Requests already sent but not yet taken in are waited for (at most 2 s), so a
  // post that the client does not wait an answer for is there as soon as it was sent.
  std::vector<std::string> requests() const;
  void ClearRequests();
  // Session ids currently issued for the command forms (for tests).
  std::string sessionIdFor(const std::string& formName) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvo::sim
