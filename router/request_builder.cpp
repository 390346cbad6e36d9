#include "router/request_builder.h"

#include <sodium.h>

#include <utility>

namespace korvo {
namespace {

constexpr const char* kCommandBody = "DISABLED_CHECKBOX=&CHECK_ACTION_MODE=1&SESSION_ID=";
// Room for every request that is sent: it is built in one block that never moves.
constexpr size_t kRequestCapacity = kMaxRequestChars + 1;

std::optional<SecretString> Fitting(SecretBuffer request) {
  if (request.size() > kMaxRequestChars) return std::nullopt;
  return std::move(request).Finish();
}

// Appends standard base64 (with padding) of `bytes`.
void AppendBase64(SecretBuffer& out, std::string_view bytes) {
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  const size_t start = out.size();
  const size_t room = sodium_base64_ENCODED_LEN(bytes.size(), variant);  // with its NUL
  out.resize(start + room);
  sodium_bin2base64(out.data() + start, room, reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(start + room - 1);
}

}  // namespace

const char* PagePath(PageKind page) {
  switch (page) {
    case kPageStatus:
      return "/index.cgi/info_remote_main";
    case kPageMakerIndex:
      return "/function/wimax/index.html";
    case kPageRoot:
      return "/";
    case kPageWizardStep1:
      return "/index.cgi/wizard_step1";
    case kPageInfoBtn:
      return "/index.cgi/info_btn";
  }
  // Reached only by a value outside the enumerators, such as a cast integer; BuildGetRequest turns
  // it into nullopt.
  return nullptr;
}

bool PageCarriesCredentials(PageKind page) {
  // The root page and the maker index are requested without an Authorization header.
  return page == kPageStatus || page == kPageWizardStep1 || page == kPageInfoBtn;
}

const char* CommandPath(CommandKind kind, std::string_view user) {
  // The comparison is exact and case-sensitive; every other user name gets the remote-control
  // account's path. The last path segment equals the form name that FormParser accepts for the
  // same command and account.
  const bool admin = user == "admin";
  switch (kind) {
    case kCommandReboot:
      return admin ? "/index.cgi/info_btn_reboot" : "/index.cgi/info_remote_main_reboot";
    case kCommandStandby:
      return admin ? "/index.cgi/info_btn_standby" : "/index.cgi/info_remote_main_standby";
    case kCommandSwitchFromLan:
    case kCommandSwitchFromWimax:
      return admin ? "/index.cgi/info_btn_priority" : "/index.cgi/info_remote_main_priority";
  }
  return nullptr;
}

SecretString EncodeCredentials(std::string_view user, std::string_view password) {
  SecretBuffer joined(user.size() + 1 + password.size());
  joined.append(user).append(":").append(password);
  // The router's firmware keeps at most 99 bytes of either form; longer credentials are sent
  // cut, and the router refuses them.
  if (joined.size() > kMaxCredentialBytes) joined.resize(kMaxCredentialBytes);
  SecretBuffer encoded((joined.size() + 2) / 3 * 4 + 1);
  AppendBase64(encoded, joined.view());
  if (encoded.size() > kMaxEncodedCredentials) encoded.resize(kMaxEncodedCredentials);
  return std::move(encoded).Finish();
}

std::optional<SecretString> BuildGetRequest(PageKind page, std::string_view user,
                                            std::string_view password) {
  const char* path = PagePath(page);
  if (path == nullptr) return std::nullopt;
  SecretBuffer request(kRequestCapacity);
  request.append("GET ").append(path).append(" HTTP/1.0\r\n");
  request.append("Connection: Keep-Alive\r\n");
  if (PageCarriesCredentials(page)) {
    request.append("Authorization: Basic ").append(EncodeCredentials(user, password));
    request.append("\r\n");
  }
  request.append("\r\n");
  return Fitting(std::move(request));
}

std::optional<SecretString> BuildCommandRequest(CommandKind kind, std::string_view user,
                                                std::string_view password,
                                                const std::optional<std::string>& sessionId,
                                                std::string_view host) {
  const char* path = CommandPath(kind, user);
  if (path == nullptr) return std::nullopt;
  std::string body = kCommandBody;
  if (sessionId) body.append(*sessionId);
  SecretBuffer request(kRequestCapacity);
  request.append("POST ").append(path).append(" HTTP/1.1\r\n");
  request.append("HOST: ").append(host).append("\r\n");
  request.append("Connection: keep-alive\r\n");
  request.append("Authorization: Basic ").append(EncodeCredentials(user, password));
  request.append("\r\n");
  request.append("Content-Type: application/x-www-form-urlencoded\r\n");
  request.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  request.append("\r\n");
  // The line end after the body and the empty line are sent but not counted.
  request.append(body).append("\r\n\r\n");
  return Fitting(std::move(request));
}

std::optional<SecretString> BuildPasswordSetupRequest(std::string_view newPassword,
                                                      std::string_view sessionId,
                                                      std::string_view host) {
  SecretBuffer body(kRequestCapacity);
  body.append("INIT_PASSWD=").append(newPassword).append("&INIT_RETRY_PASSWD=").append(newPassword);
  body.append("&").append(kCommandBody).append(sessionId);
  if (body.size() > kMaxSetupBodyChars) return std::nullopt;
  SecretBuffer request(kRequestCapacity);
  request.append("POST /index.cgi/wizard_password_set HTTP/1.1\r\n");
  request.append("HOST: ").append(host).append("\r\n");
  request.append("Connection: keep-alive\r\n");
  request.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  request.append("Content-Type: application/x-www-form-urlencoded\r\n");
  request.append("\r\n");
  request.append(body.view());
  return Fitting(std::move(request));
}

// For "HTTP/1.1 200 OK" the search finds "HTTP", moves to the first space after it, skips the
// blanks and reads 200. "HTTP" may stand anywhere in the line.
int ParseStatusCode(std::string_view line) {
  size_t pos = line.find("HTTP");
  if (pos == std::string_view::npos) return -1;
  pos = line.find(' ', pos);
  if (pos == std::string_view::npos) return -1;
  while (pos < line.size() && line[pos] == ' ') ++pos;
  int code = 0;
  size_t digits = 0;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
    // Saturate: an absurd status is simply not 200 or 401.
    code = code * 10 + (line[pos] - '0');
    // Capping at each digit keeps the next multiplication by ten far inside the range of int,
    // however many digits arrive.
    if (code > 100000) code = 100000;
    ++digits;
    ++pos;
  }
  // A line with no digit after the blanks, such as "HTTP/1.1 OK", gives -1 and not a code of 0.
  return digits == 0 ? -1 : code;
}

}  // namespace korvo
