#include "platform/ui_text.h"

#include <vector>

#include "res/strings.h"

namespace korvo {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Text(StringId id) {
  return ToQString(LoadString(id));
}

QString Text(StringId id, std::initializer_list<QString> args) {
  std::vector<std::string> values;
  for (const QString& arg : args) values.push_back(arg.toStdString());
  return QString::fromStdString(FormatString(id, values));
}

}  // namespace korvo
