#include "texts/languages.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace texts {

const LanguageEntry& LanguageByCode(uint16_t code) {
  for (const LanguageEntry& entry : kLanguages) {
    if (entry.code == code) return entry;
  }
  return kLanguages[0];
}

const LanguageEntry* FindLanguageTag(const std::string& tag) {
  for (const LanguageEntry& entry : kLanguages) {
    if (tag == entry.tag) return &entry;
  }
  return nullptr;
}

namespace {

// The language whose locale prefix `name` starts with, or none.
const LanguageEntry* LanguageOfLocaleName(const std::string& name) {
  for (const LanguageEntry& entry : kLanguages) {
    if (name.compare(0, 2, entry.locale) == 0) return &entry;
  }
  return nullptr;
}

}  // namespace

const LanguageEntry& LanguageFromLocale() {
  std::string locale = "C";
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    locale = value;
    break;
  }
  // LANGUAGE lists languages in order of preference, as GNU programs read
  // it: the first one known wins, and the list counts only when the locale
  // is not the C locale.
  const char* preferred = std::getenv("LANGUAGE");
  if (preferred != nullptr && locale != "C" && locale != "POSIX") {
    const std::string list = preferred;
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      if (const LanguageEntry* entry = LanguageOfLocaleName(list.substr(start, end - start))) {
        return *entry;
      }
      start = end + 1;
    }
  }
  const LanguageEntry* entry = LanguageOfLocaleName(locale);
  return entry != nullptr ? *entry : kLanguages[0];
}

}  // namespace texts
