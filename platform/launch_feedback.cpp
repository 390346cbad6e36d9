/*
 * Ends the desktop's launch feedback for a start, with or without a window to bring to the front.
 * PlanActivation first reduces the launch values to at most one for the running platform, and the
 * two public entry points act on that plan. A Wayland token travels through the process
 * environment, so it has to be set before the window activates and removed after. An X11 id goes
 * out as raw xcb requests on Qt's own connection once the window is up, closing with the "remove"
 * message. On other platforms the plan is empty and only the window handling happens.
 */
#include "platform/launch_feedback.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace korvo {
namespace {

// The category starts at warning level, so the info lines about completed launches appear only
// when logging rules enable them.
Q_LOGGING_CATEGORY(lcLaunch, "korvo.instance", QtWarningMsg)

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  // The 0 means the server creates the atom when it does not exist yet, so XCB_ATOM_NONE comes
  // back only when the request fails. Each call waits for a server round trip.
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  // xcb hands out replies allocated with malloc, so they go back with free; a null reply is fine
  // here.
  std::free(reply);
  return atom;
}

// The connection stays Qt's: use it, never disconnect it. Null off X11.
xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t FirstRoot(xcb_connection_t* connection) {
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The geometry reply names the root of the screen the window is on. If the query fails, the first
// screen's root stands in.
xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  const xcb_window_t root = geometry != nullptr ? geometry->root : FirstRoot(connection);
  std::free(geometry);
  return root;
}

// An X message of the startup-notification protocol: the text with its closing NUL, 20 bytes
// a client message, to the root window, from a window made for it alone.
void SendStartupMessage(xcb_connection_t* connection, xcb_window_t root,
                        const std::string& message) {
  const xcb_atom_t begin = InternAtom(connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = InternAtom(connection, "_NET_STARTUP_INFO");
  // Checked before the sender window is created, so an early return leaves nothing to destroy.
  if (root == XCB_WINDOW_NONE || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) return;
  // Receivers put the pieces of a text together by their sender window, so each message gets a
  // window of its own.
  const xcb_window_t sender = xcb_generate_id(connection);
  const uint32_t overrideRedirect = 1;
  // Never mapped, and override-redirect keeps the window manager from handling it.
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, sender, root, -100, -100, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                    &overrideRedirect);
  // The closing NUL counts as well: a text of 19 characters fills one message exactly, while 20
  // make a total of 21, and a second message carries the NUL alone.
  const size_t total = message.size() + 1;
  for (size_t offset = 0; offset < total; offset += 20) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = sender;
    event.type = offset == 0 ? begin : more;
    // The last piece may be shorter than 20 bytes; min stops the copy at the string's NUL, and the
    // zeroed event pads the rest.
    std::memcpy(event.data.data8, message.c_str() + offset, std::min<size_t>(20, total - offset));
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&event));
  }
  // The server handles one connection's requests in order, so the window still exists when the
  // events go out. xcb buffers requests; without the flush they could sit unsent, along with those
  // CompleteOnX11 queued before.
  xcb_destroy_window(connection, sender);
  xcb_flush(connection);
}

// The window names the launch it answers (window managers take the launch's time from it for
// their focus rules), is asked for with the time of the launch, and the launch is complete.
void CompleteOnX11(xcb_connection_t* connection, xcb_window_t window,
                   const std::string& startupId) {
  const xcb_window_t root = RootOf(connection, window);
  const xcb_atom_t startupIdAtom = InternAtom(connection, "_NET_STARTUP_ID");
  const xcb_atom_t utf8 = InternAtom(connection, "UTF8_STRING");
  if (startupIdAtom != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
    // Set before the activation request below, so a window manager that handles the request can
    // already read the id from the window.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, startupIdAtom, utf8, 8,
                        static_cast<uint32_t>(startupId.size()), startupId.data());
  }
  const uint32_t time = StartupIdTimestamp(startupId);
  const xcb_atom_t activeWindow = InternAtom(connection, "_NET_ACTIVE_WINDOW");
  // Without a time in the id there is no launch time to ask with, and the request is skipped; the
  // window has already been raised the ordinary way by then.
  if (time != 0 && activeWindow != XCB_ATOM_NONE && root != XCB_WINDOW_NONE) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = activeWindow;
    event.data.data32[0] = 1;  // asked for by the application
    event.data.data32[1] = time;
    // Sent to the root with the two substructure masks, which is how the window manager receives
    // requests about a client's window.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
  }
  SendStartupMessage(connection, root, StartupRemoveMessage(startupId));
}

}  // namespace

// Matches by prefix, so "wayland-egl" counts as Wayland too. On "xcb" the activation token is
// ignored.
ActivationPlan PlanActivation(std::string_view platformName, const InstanceRequest& launch) {
  ActivationPlan plan;
  if (platformName.starts_with("wayland")) {
    // Launchers on Wayland set the token, some only under the X11 name.
    plan.waylandToken = launch.activationToken.empty() ? launch.startupId : launch.activationToken;
  } else if (platformName == "xcb") {
    plan.x11StartupId = launch.startupId;
  }
  return plan;
}

void ActivateForLaunch(QWidget* window, const InstanceRequest& launch,
                       const std::function<void()>& bringBack) {
  const ActivationPlan plan = PlanActivation(QGuiApplication::platformName().toStdString(), launch);
  // Qt's Wayland window activates with the token in the environment and takes it out.
  if (!plan.waylandToken.empty()) qputenv("XDG_ACTIVATION_TOKEN", plan.waylandToken.c_str());
  // Runs between setting and removing the variable, so `bringBack` has to activate the window
  // before it returns for the token to be used.
  if (bringBack) {
    bringBack();
  } else {
    window->showNormal();
    window->raise();
    window->activateWindow();
  }
  // Never handed on, stale, to what the program starts later (the browser).
  if (!plan.waylandToken.empty()) qunsetenv("XDG_ACTIVATION_TOKEN");
  if (!plan.x11StartupId.empty()) {
    // winId() creates the native window if there is none yet, so the property always has a window
    // to go on.
    if (xcb_connection_t* connection = X11Connection()) {
      qCInfo(lcLaunch) << "completing launch" << plan.x11StartupId.c_str();
      CompleteOnX11(connection, static_cast<xcb_window_t>(window->winId()), plan.x11StartupId);
    }
  }
}

// With no window there is no property to set and nothing to activate; the "remove" message alone
// goes to the first screen's root.
void CompleteLaunchWithoutWindow(const InstanceRequest& launch) {
  const ActivationPlan plan = PlanActivation(QGuiApplication::platformName().toStdString(), launch);
  if (plan.x11StartupId.empty()) return;
  if (xcb_connection_t* connection = X11Connection()) {
    qCInfo(lcLaunch) << "completing launch" << plan.x11StartupId.c_str() << "without a window";
    SendStartupMessage(connection, FirstRoot(connection), StartupRemoveMessage(plan.x11StartupId));
  }
}

// A plain id is appended as it is. Otherwise quotes and backslashes get a backslash in front: a
// b"c becomes remove: ID="a b\"c".
std::string StartupRemoveMessage(std::string_view startupId) {
  std::string message = "remove: ID=";
  if (startupId.find_first_of(" \"\\") == std::string_view::npos) {
    message += startupId;
    return message;
  }
  message += '"';
  for (char c : startupId) {
    if (c == '"' || c == '\\') message += '\\';
    message += c;
  }
  message += '"';
  return message;
}

uint32_t StartupIdTimestamp(std::string_view startupId) {
  // The last mark counts, since the text before it may contain "_TIME" too. For
  // "app_TIME7_TIME345" the digits after the last mark give 345.
  const size_t mark = startupId.rfind("_TIME");
  if (mark == std::string_view::npos) return 0;
  uint64_t value = 0;
  size_t digits = 0;
  for (char c : startupId.substr(mark + 5)) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the run:
    // 4294967295 is accepted, 4294967296 gives 0.
    if (value > std::numeric_limits<uint32_t>::max()) return 0;
    ++digits;
  }
  return digits > 0 ? static_cast<uint32_t>(value) : 0;
}

}  // namespace korvo
