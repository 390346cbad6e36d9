// The English of the program for its tests: the catalogue as translators edit it, read from
// translations/korvo_en.ts itself (so the tests compare with the file, not with the tables the
// build made of it), and the program started as a desktop in English starts it.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "platform/ui_text.h"
#include "res/language.h"

// Failures show a QString as its text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace korvo::test {

class Catalogue {
 public:
  static const Catalogue& Get() {
    static const Catalogue catalogue;
    return catalogue;
  }

  // The English of the string named `name` (its comment in the catalogue), with each "%s"
  // filled by the next of `values` and "%%" a percent sign.
  QString English(const char* name, std::initializer_list<QString> values = {}) const {
    return Filled(Find(name).english, values);
  }
  // Its Japanese, the source.
  QString Japanese(const char* name, std::initializer_list<QString> values = {}) const {
    return Filled(Find(name).source, values);
  }
  // The English without its access key marker ("E&xit" -> "Exit").
  QString Plain(const char* name) const {
    QString text = English(name);
    return text.remove(QLatin1Char('&'));
  }

 private:
  struct Entry {
    QString source;
    QString english;
  };

  Catalogue() {
    QFile file(QStringLiteral(KORVO_SOURCE_DIR "/translations/korvo_en.ts"));
    if (!file.open(QIODevice::ReadOnly)) {
      ADD_FAILURE() << "cannot read translations/korvo_en.ts";
      return;
    }
    QXmlStreamReader xml(&file);
    Entry entry;
    QString name;
    while (!xml.atEnd()) {
      xml.readNext();
      if (!xml.isStartElement()) {
        if (xml.isEndElement() && xml.name() == QStringLiteral("message")) {
          entries_.insert(name, entry);
          entry = {};
          name.clear();
        }
        continue;
      }
      if (xml.name() == QStringLiteral("source")) {
        entry.source = xml.readElementText();
      } else if (xml.name() == QStringLiteral("comment")) {
        name = xml.readElementText();
      } else if (xml.name() == QStringLiteral("translation")) {
        entry.english = xml.readElementText();
      }
    }
  }

  const Entry& Find(const char* name) const {
    const auto it = entries_.constFind(QString::fromLatin1(name));
    if (it != entries_.constEnd()) return *it;
    ADD_FAILURE() << name << " is not in the catalogue";
    static const Entry none;
    return none;
  }

  static QString Filled(const QString& text, std::initializer_list<QString> values) {
    QString out;
    auto next = values.begin();
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text.mid(i, 2) == QStringLiteral("%s")) {
        if (next != values.end()) out += *next++;
        ++i;
      } else if (text.mid(i, 2) == QStringLiteral("%%")) {
        out += QLatin1Char('%');
        ++i;
      } else {
        out += text.at(i);
      }
    }
    return out;
  }

  QHash<QString, Entry> entries_;
};

// For one test: the locale of a desktop (LANG `lang`, in English unless told otherwise, and no
// LANGUAGE, LC_ALL or LC_MESSAGES over it), the language the program takes from it installed
// as the program's start installs it; a Japanese program and the locale before at the end.
class DesktopLocale {
 public:
  explicit DesktopLocale(const char* lang = "en_US.UTF-8") {
    for (size_t i = 0; i < std::size(kVariables); ++i) {
      const char* value = std::getenv(kVariables[i]);
      if (value != nullptr) saved_[i] = value;
      unsetenv(kVariables[i]);
    }
    setenv("LANG", lang, 1);
    const Language language = ChooseLanguage(std::nullopt, "", LocaleVariables::FromProcess());
    installed_ = InstallLanguage(*QCoreApplication::instance(), language);
  }
  ~DesktopLocale() {
    for (size_t i = 0; i < std::size(kVariables); ++i) {
      if (saved_[i]) {
        setenv(kVariables[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    InstallLanguage(*QCoreApplication::instance(), Language::Japanese);
  }
  DesktopLocale(const DesktopLocale&) = delete;
  DesktopLocale& operator=(const DesktopLocale&) = delete;

  // Whether every translator of the language loaded.
  bool Installed() const { return installed_; }
  // Whether the program speaks English now, Qt's translator installed.
  bool InEnglish() const { return installed_ && CurrentLanguage() == Language::English; }

 private:
  static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> saved_[std::size(kVariables)];
  bool installed_ = false;
};

}  // namespace korvo::test
