// Every picture of the program: its number or name, its kind and its size. The drawing
// program writes exactly these; res/pictures.cpp finds them under kPicturePrefix.
#pragma once

#include <string_view>

namespace korvo {

inline constexpr std::string_view kPicturePrefix = ":/korvo/";

// The hand cursor's hot spot: the tip of the pointing finger.
inline constexpr int kHandHotX = 11;
inline constexpr int kHandHotY = 0;

// Battery gauge bitmaps by step 0..10.
inline constexpr int kBatteryDischarge[11] = {186, 189, 191, 193, 195, 197,
                                              199, 201, 203, 205, 207};
inline constexpr int kBatteryCharge[11] = {188, 190, 192, 194, 196, 198, 200, 202, 204, 206, 208};
// Tray icons by step 0..10.
inline constexpr int kTrayDischarge[11] = {291, 293, 332, 330, 328, 326, 324, 322, 320, 318, 294};
inline constexpr int kTrayCharge[11] = {292, 333, 331, 329, 327, 325, 323, 321, 319, 317, 334};

// Antenna bitmaps: 178 faded, then 180..185 with 0..5 bars lit.
inline constexpr int kAntennaFaded = 178;
inline constexpr int kAntennaLit[6] = {180, 181, 182, 183, 184, 185};

// The other bitmaps: connection strips, notice bar, panel, detail background and logo.
inline constexpr int kOtherBitmaps[] = {221, 222, 223, 224, 232, 226, 227, 228, 245};

// The sizes every icon is drawn at, for panels and title bars of every scale; none of them
// is a scaled copy of another.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64};
// The large program icon (242) has one size of its own.
inline constexpr int kLargeIconSize = 256;

// Bitmap buttons: base name, width, height (33 pixels high each).
struct ButtonFamily {
  std::string_view base;
  int width;
};
inline constexpr ButtonFamily kButtonFamilies[] = {
    {"BTN_RELOAD", 40}, {"BTN_SWITCH", 60}, {"BTN_DETAIL", 40}};
inline constexpr int kButtonHeight = 33;
// The images of every button: normal, pressed, focused, disabled; the detail button also
// has the expanded area's normal and focused images.
inline constexpr std::string_view kButtonLooks[] = {"_U", "_D", "_F", "_X"};
inline constexpr std::string_view kExpandedDetailImages[] = {"BTN_DETAIL_U2", "BTN_DETAIL_F2"};

}  // namespace korvo
