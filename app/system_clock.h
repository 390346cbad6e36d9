// Calendar time in whole seconds, for the controller.
#pragma once

#include <ctime>

#include "controller/view.h"

namespace korvo {

class SystemClock : public Clock {
 public:
  int64_t Now() override { return static_cast<int64_t>(std::time(nullptr)); }
};

}  // namespace korvo
