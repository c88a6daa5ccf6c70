#include "texts/languages.h"

#include <cstdlib>
#include <cstring>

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

const LanguageEntry& LanguageFromLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    for (const LanguageEntry& entry : kLanguages) {
      if (std::strncmp(value, entry.locale, 2) == 0) return entry;
    }
    return kLanguages[0];
  }
  return kLanguages[0];
}

}  // namespace texts
