// The font files that stand in for the faces the program names, from Debian's
// fonts-ipafont-gothic and fonts-dejavu-core. Loaded by file so the result does not depend
// on fontconfig. Each face lists the places Debian installs the file, first found wins.
#pragma once

#include <array>
#include <string_view>

namespace korvo {

struct FontFile {
  std::string_view family;  // the family name inside the file
  bool bold;
  std::array<std::string_view, 2> paths;
};

inline constexpr FontFile kFontFiles[] = {
    {"IPAGothic",
     false,
     {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
      "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"}},
    {"IPAPGothic",
     false,
     {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
      "/usr/share/fonts/truetype/ipafont-gothic/ipagp.ttf"}},
    {"DejaVu Sans",
     false,
     {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"}},
    {"DejaVu Sans",
     true,
     {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"}},
};

}  // namespace korvo
