// The English catalogue, translations/korvo_en.ts, as the build turns it into a table
// (translations/make_catalogue.py): the programs without Qt read their English here.
#pragma once

#include <span>
#include <string_view>

namespace korvo {

struct CatalogueEntry {
  int id;                    // the string's number in the table (res/strings.cpp)
  std::string_view name;     // its name (res/string_ids.h), the entry's comment in the .ts
  std::string_view source;   // the Japanese text it translates, as the .ts has it
  std::string_view english;  // its translation
};

// Every entry, in the order of the .ts.
std::span<const CatalogueEntry> EnglishCatalogue();

// The context that holds every entry, as Qt's translator looks them up.
inline constexpr const char* kCatalogueContext = "Korvo";

}  // namespace korvo
