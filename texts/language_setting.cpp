/*
 * Chooses the process's language and keeps its code and string-table base together in one static
 * LanguageSetting. Detect takes the stored tag through LoadChoice or, without one, the system
 * language id through SelectCode; every lookup scans kLanguages and falls back to its first entry,
 * English.
 */
#include "texts/language_setting.h"

#include <cstdlib>
#include <cstring>

#include "texts/registry_value.h"

namespace ui {

namespace {

constexpr uint16_t kSublanguageDefault = 0x0400;

}  // namespace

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

// The first variable that is set and not empty decides alone: only its first two characters are
// compared, so LANG=de_DE.UTF-8 gives German, while LC_ALL=C gives English without LANG being
// read.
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

LanguageSetting& LanguageSetting::Current() {
  static LanguageSetting current;
  return current;
}

// The mask keeps the low ten bits: 0x040C gives 12, French, and 0x0407 gives 7, German.
void LanguageSetting::Detect(uint16_t systemLanguage) {
  if (const auto stored = Settings::Language().LoadText(Settings::kLongestLanguageTag)) {
    LoadChoice(*stored);
  } else {
    SelectCode(static_cast<uint16_t>(systemLanguage & 0x3FF));
  }
}

// Both fields come from one entry, so an unknown code stores English's code, not the one passed,
// and the base always matches the code.
void LanguageSetting::SelectCode(uint16_t code) {
  const LanguageEntry& entry = LanguageByCode(code);
  languageCode_ = entry.code;
  languageBase_ = entry.base;
}

void LanguageSetting::LoadChoice(const std::string& tag) {
  const LanguageEntry* entry = FindLanguageTag(tag);
  SelectCode(entry != nullptr ? entry->code : kLanguages[0].code);
}

bool LanguageSetting::StoreChoice() const {
  return Settings::Language().StoreText(entry().tag);
}

uint16_t UserLanguageFromLocale() {
  return static_cast<uint16_t>(kSublanguageDefault | LanguageFromLocale().code);
}

}  // namespace ui
