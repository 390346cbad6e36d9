// Completing a desktop launch. A menu or dock shows launch feedback (a busy cursor, a spinning
// entry) until the program it started says it is done, with the value the launch handed it:
// on X11 the startup id in DESKTOP_STARTUP_ID, on Wayland the activation token in
// XDG_ACTIVATION_TOKEN. A later start hands its value to the running instance, which uses it
// when it brings its window to the front.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/instance_message.h"

class QWidget;

namespace korvo {

// What to do with a launch's values on a platform (Qt's platform name).
struct ActivationPlan {
  std::string waylandToken;  // activate with this xdg-activation token
  std::string x11StartupId;  // complete this startup sequence

  bool operator==(const ActivationPlan&) const = default;
};
ActivationPlan PlanActivation(std::string_view platformName, const InstanceRequest& launch);

// Brings `window` to the front for the launch that asked for it, and completes the launch.
// `bringBack` shows, raises and activates it; by default showNormal, raise and
// activateWindow.
void ActivateForLaunch(QWidget* window, const InstanceRequest& launch,
                       const std::function<void()>& bringBack = {});

// A start that ends without a window: its own launch feedback ends here. X11 only: Wayland
// has no such message, and an unused token simply expires.
void CompleteLaunchWithoutWindow(const InstanceRequest& launch);

// The startup-notification "remove" message for `startupId`, the value quoted when it holds a
// blank, a quote or a backslash.
std::string StartupRemoveMessage(std::string_view startupId);
// The X server time a startup id carries after its last "_TIME"; 0 when none.
uint32_t StartupIdTimestamp(std::string_view startupId);

}  // namespace korvo
