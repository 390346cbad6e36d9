#include "platform/ui_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <span>
#include <vector>

#include "res/catalogue.h"
#include "res/strings.h"

namespace korvo {

// The English catalogue as lrelease compiled it (made by the build, translations/).
extern const std::span<const unsigned char> kEnglishCatalogueQm;

namespace {

// The translators InstallLanguage installed, so that the next call takes them away.
std::vector<QPointer<QTranslator>>& Installed() {
  static std::vector<QPointer<QTranslator>> installed;
  return installed;
}

bool Install(QCoreApplication& app, QTranslator* translator, bool loaded) {
  // Qt takes no empty translator: qtbase_en holds nothing, as Qt's own texts are English.
  if (loaded && translator->isEmpty()) {
    delete translator;
    return true;
  }
  if (!loaded || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  translator->setParent(&app);
  Installed().emplace_back(translator);
  return true;
}

}  // namespace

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

bool InstallLanguage(QCoreApplication& app, Language language) {
  for (const QPointer<QTranslator>& translator : Installed()) {
    if (!translator.isNull()) {
      QCoreApplication::removeTranslator(translator.data());
      delete translator.data();
    }
  }
  Installed().clear();
  SetLanguage(language);

  const QString qtTexts = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* qt = new QTranslator;
  const bool qtLoaded =
      Install(app, qt,
              qt->load(language == Language::English ? QStringLiteral("qtbase_en")
                                                     : QStringLiteral("qtbase_ja"),
                       qtTexts));
  if (language == Language::Japanese) return qtLoaded;

  auto* catalogue = new QTranslator;
  const bool loaded =
      catalogue->load(kEnglishCatalogueQm.data(), static_cast<int>(kEnglishCatalogueQm.size()));
  if (!Install(app, catalogue, loaded)) return false;
  // Every text of the table from here on through Qt's translator, the Qt-free parts too.
  UseTranslations([](const CatalogueEntry& entry) {
    const std::string source(entry.source);
    const std::string name(entry.name);
    const QString english =
        QCoreApplication::translate(kCatalogueContext, source.c_str(), name.c_str());
    // Qt gives the source back for an entry it does not have.
    return english == ToQString(entry.source) ? std::string() : english.toStdString();
  });
  return qtLoaded;
}

}  // namespace korvo
