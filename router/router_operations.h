// The router operations the controller and the command-line companion call.
// RouterClient implements them; tests may put a fake in their place.
#pragma once

#include <optional>
#include <string>

#include "base/secret_string.h"
#include "router/link_types.h"

namespace korvo {

class RouterOperations {
 public:
  virtual ~RouterOperations() = default;

  // Reads a status page. `host` empty (nullopt) means the router's well-known host.
  // On kLinkOk `*status` holds the validated record; otherwise it is left alone.
  virtual LinkResult FetchStatus(PageKind page, const std::optional<std::string>& host,
                                 const std::string& user, const SecretString& password,
                                 RouterStatus* status) = 0;
  // Administrator path first, remote-control account as the fallback.
  virtual LinkResult SendCommand(const std::string& remoteUser, const SecretString& remotePassword,
                                 const SecretString& adminPassword, CommandKind kind) = 0;
  virtual LinkResult SetAdminPassword(const SecretString& newPassword) = 0;
  virtual LinkResult CheckInternet() = 0;
  // The user replaced the router: whatever device answers gets the passwords until a status
  // page read with them is the router's, whose hardware address is then remembered beside the
  // others (router/router_identity.h). Links that remember no routers ignore it.
  virtual void AcceptNewRouter() {}
};

}  // namespace korvo
