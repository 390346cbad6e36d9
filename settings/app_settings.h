// The persisted settings of the program. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace korvo {

struct AppSettings {
  // application_info
  std::string app_version;
  int32_t reload_cycle = 20000;  // milliseconds
  int32_t window_pos_x = 0;
  int32_t window_pos_y = 0;
  int32_t app_startup = 0;
  int32_t app_keep_task = 0;
  // router_info
  std::string connect_domain;  // empty: the well-known host
  std::string connect_user;
  std::string connect_pass;
  std::string connect_rt_pw;   // the administrator password
  // router_info, read but never written
  std::string router_host;     // the router's well-known host, default "korvo.setup"
  std::string maker_host;      // the maker's web host, default "www.pellmont.jp"
};

}  // namespace korvo
