#include "platform/ui_text.h"

#include "res/strings.h"

namespace korvo {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Text(StringId id) {
  return ToQString(LoadString(id));
}

}  // namespace korvo
