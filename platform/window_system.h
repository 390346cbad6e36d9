// What the window system lets the program do with its own top-level windows.
#pragma once

class QWidget;

namespace korvo {

// Whether the window system reports where a top-level window is and lets the program place
// it. Wayland does neither: a window's position reads as 0,0 (or the frame offset) and a move
// is ignored, so a remembered position must be kept as it is there.
bool WindowSystemPlacesWindows();

// Whether a minimise request for `window` has taken effect: the window is no longer on
// screen. A compositor without minimise (sway and other wlroots ones) or a window manager
// that ignores the request leaves it exposed. On Wayland a minimised window is only seen to
// go once it stops getting frames, so the window should have been repainted after the request.
bool MinimizeTookEffect(const QWidget& window);

// Whether a minimise can be confirmed at all: not on Qt's offscreen platform, which has no
// window manager and only keeps the requested state.
bool CanConfirmMinimize();

}  // namespace korvo
