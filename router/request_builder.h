// The requests the router link sends, built as plain text exactly as the router expects them.
// Requests that carry a password, and the credentials themselves, are built in wiped memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/secret_string.h"
#include "router/link_types.h"

namespace korvo {

constexpr int kPasswordSetupForm = -2;     // PostForm's kind for the password-setup form
constexpr size_t kMaxRequestChars = 1023;  // a longer request is not sent
constexpr size_t kMaxSetupBodyChars = 255;
constexpr size_t kMaxCredentialBytes = 99;  // user, colon and password before encoding
constexpr size_t kMaxEncodedCredentials = 99;

// Path of a page read with GET, or nullptr for an unknown kind.
const char* PagePath(PageKind page);
// Whether the GET of `page` carries the Authorization header.
bool PageCarriesCredentials(PageKind page);
// Page a command is posted to: the administrator's for user "admin", else the remote
// control account's; nullptr for an unknown kind.
const char* CommandPath(CommandKind kind, std::string_view user);

// base64 of "user:password", both cut as the router's firmware expects.
SecretString EncodeCredentials(std::string_view user, std::string_view password);

std::optional<SecretString> BuildGetRequest(PageKind page, std::string_view user,
                                            std::string_view password);
// `host` is the router's well-known host text as configured (the "HOST: " value).
std::optional<SecretString> BuildCommandRequest(CommandKind kind, std::string_view user,
                                                std::string_view password,
                                                const std::optional<std::string>& sessionId,
                                                std::string_view host);
std::optional<SecretString> BuildPasswordSetupRequest(std::string_view newPassword,
                                                      std::string_view sessionId,
                                                      std::string_view host);

// Status code of an answer's first line: the digits after the blanks that follow the first
// "HTTP". -1 when there is no "HTTP", no blank after it or no digit there.
int ParseStatusCode(std::string_view line);

}  // namespace korvo
