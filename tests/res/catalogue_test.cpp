// The English catalogue against the string table: every text of the table has its finished
// English under its name, made from the table's Japanese as it stands; the texts that read
// the same in every language stay out. And the lookups that read the catalogue: strings,
// menus and the router's known texts, in both languages.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "res/catalogue.h"
#include "res/language.h"
#include "res/menus.h"
#include "res/router_texts.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {
namespace {

// Sets the language for one test and puts Japanese back.
class InLanguage {
 public:
  explicit InLanguage(Language language) { SetLanguage(language); }
  ~InLanguage() { SetLanguage(Language::Japanese); }
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;
};

std::map<int, const CatalogueEntry*> EntriesByNumber() {
  std::map<int, const CatalogueEntry*> entries;
  for (const CatalogueEntry& entry : EnglishCatalogue()) entries.emplace(entry.id, &entry);
  return entries;
}

TEST(CatalogueTest, EveryTextOfTheTableHasItsFinishedEnglish) {
  const auto entries = EntriesByNumber();
  EXPECT_EQ(entries.size(), EnglishCatalogue().size()) << "a string translated twice";
  for (int id : StringNumbers()) {
    const auto it = entries.find(id);
    if (SameInEveryLanguage(id)) {
      EXPECT_EQ(it, entries.end()) << id << " reads the same in every language";
      continue;
    }
    ASSERT_NE(it, entries.end()) << "string " << id << " (" << SourceString(id)
                                 << ") has no English in translations/korvo_en.ts";
    const CatalogueEntry& entry = *it->second;
    // An entry made for an older Japanese text would be looked up in vain by Qt.
    EXPECT_EQ(entry.source, SourceString(id)) << entry.name << ": the Japanese has changed";
    EXPECT_FALSE(entry.english.empty()) << entry.name;
    EXPECT_NE(entry.english, entry.source) << entry.name << " is not translated";
  }
  for (const auto& [id, entry] : entries) {
    EXPECT_FALSE(SourceString(id).empty()) << entry->name << " is not in the table";
  }
}

TEST(CatalogueTest, TheTableHoldsEveryEntryOfTheCatalogueFile) {
  std::ifstream file(std::string(KORVO_SOURCE_DIR) + "/translations/korvo_en.ts");
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  size_t messages = 0;
  for (size_t at = 0; (at = text.str().find("<message>", at)) != std::string::npos; ++at) {
    ++messages;
  }
  EXPECT_EQ(messages, EnglishCatalogue().size());
  for (const CatalogueEntry& entry : EnglishCatalogue()) {
    EXPECT_NE(text.str().find("<comment>" + std::string(entry.name) + "</comment>"),
              std::string::npos)
        << entry.name;
  }
}

TEST(CatalogueTest, TextsAreReadInTheLanguageInUse) {
  const auto entries = EntriesByNumber();
  for (int id : StringNumbers()) {
    EXPECT_EQ(LoadString(id), SourceString(id)) << id << " in Japanese";
  }
  InLanguage english(Language::English);
  for (int id : StringNumbers()) {
    const auto it = entries.find(id);
    EXPECT_EQ(LoadString(id), it == entries.end() ? SourceString(id) : it->second->english)
        << id << " in English";
  }
  // Fixed strings are what the settings fall back to: a host, an account.
  EXPECT_EQ(LoadString(kDefaultHost), "korvo.setup");
  EXPECT_EQ(LoadString(kDefaultRemoteUser), "quiet-fawn");
  EXPECT_TRUE(LoadString(99999).empty());
  EXPECT_EQ(FormatString(kTipConnection, {"WiMAX"}), "Connection: WiMAX");
}

TEST(CatalogueTest, MenusAreReadInEachLanguage) {
  const MenuResource* japanese = LoadMenu(167);
  ASSERT_NE(japanese, nullptr);
  EXPECT_EQ(japanese->popups[0].text, SourceString(kMenuSystem));
  EXPECT_EQ(japanese->popups[0].items.back().text, SourceString(kMenuExit));
  InLanguage english(Language::English);
  const MenuResource* menu = LoadMenu(167);
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu, japanese);
  EXPECT_EQ(menu->popups[0].text, LoadString(kMenuSystem));
  EXPECT_EQ(menu->popups[1].items[1].text, LoadString(kMenuAbout));
  // The same items, ids and check marks in both.
  for (size_t p = 0; p < menu->popups.size(); ++p) {
    ASSERT_EQ(menu->popups[p].items.size(), japanese->popups[p].items.size());
    for (size_t i = 0; i < menu->popups[p].items.size(); ++i) {
      const MenuItem& item = menu->popups[p].items[i];
      const MenuItem& same = japanese->popups[p].items[i];
      EXPECT_EQ(item.id, same.id);
      EXPECT_EQ(item.checkable, same.checkable);
      EXPECT_EQ(item.checked, same.checked);
      EXPECT_EQ(item.text.empty(), same.text.empty());
    }
  }
  EXPECT_EQ(LoadMenu(167), menu) << "read once per language";
  EXPECT_EQ(LoadMenu(999), nullptr);
}

TEST(CatalogueTest, TheRouterTextsOfKnownMeaningAreShownInTheLanguage) {
  const struct {
    const char* router;
    StringId meaning;  // kNoString: a text whose meaning the program does not know
  } cases[] = {
      {"インターネット未接続", kNoInternet},
      {"インターネット利用可能(公衆無線LAN)", kRouterInternetLan},
      {"インターネット利用可能(WiMAX)", kRouterInternetWimax},
      {"接続処理中", kRouterConnecting},
      {"する", kWifiWanLinkOn},
      {"しない", kWifiWanLinkOff},
      {"インターネット利用可能(5G)", kNoString},
      {"WiMAX", kNoString},
      {"", kNoString},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownRouterText(c.router), c.router) << "in Japanese as sent";
  }
  InLanguage english(Language::English);
  for (const auto& c : cases) {
    EXPECT_EQ(ShownRouterText(c.router),
              c.meaning == kNoString ? std::string(c.router) : std::string(LoadString(c.meaning)))
        << c.router;
  }
}

TEST(CatalogueTest, LabelsWithoutTheirMnemonics) {
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"設定...(&S)", "設定..."},
      {"&Options...", "Options..."},
      {"E&xit", "Exit"},
      {"休止状態(&T)", "休止状態"},
      {"A && B", "A & B"},
      {"plain", "plain"},
      {"", ""},
      {"trailing&", "trailing&"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutMnemonic(c.text), c.plain) << c.text;
}

}  // namespace
}  // namespace korvo
