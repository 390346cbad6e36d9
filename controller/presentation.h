// What the main window paints, as the controller last computed it. Read on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "res/resource_ids.h"

namespace korvo {

struct AntennaValues {
  int32_t level = 0;
  bool connected = false;  // keeps its last trusted value while the status is untrusted
  bool unavailable = true;
};

struct BatteryValues {
  int32_t level = 0;    // gauge step 0..10
  int32_t percent = 0;  // -1 while charging
  bool charging = false;
  bool unavailable = true;
};

struct Presentation {
  std::array<std::string, 4> detailLines;  // top to bottom; empty until the first run ends
  AntennaValues antenna;
  BatteryValues battery;
  int32_t state = -1;   // connection status strip: connection_type, or -1
  std::string text;     // notice bar; empty until the first UpdateNotice
  std::string tipText;  // tray icon tooltip, already cut to its length
  int trayIconId = IDI_SMALL;
};

}  // namespace korvo
