/*
 * Holds the process's single language choice as a code and resource base copied from the language
 * table. SelectCode maps a code through LanguageByCode, and LoadChoice maps a stored tag. Detect
 * chooses between the stored tag and a system language id.
 */
#include "converter-ui/language_setting.h"

#include "converter-ui/settings.h"

namespace ui {

namespace {

constexpr uint16_t kSublanguageDefault = 0x0400;

}  // namespace

LanguageSetting& LanguageSetting::Current() {
  static LanguageSetting current;
  return current;
}

void LanguageSetting::Detect(uint16_t systemLanguage) {
  if (const auto stored = Settings::Language().LoadText(Settings::kLongestLanguageTag)) {
    LoadChoice(*stored);
  } else {
    // Masking keeps the primary language, for example 0x0407 & 0x3FF gives 7.
    SelectCode(static_cast<uint16_t>(systemLanguage & 0x3FF));
  }
}

void LanguageSetting::SelectCode(uint16_t code) {
  const texts::LanguageEntry& entry = texts::LanguageByCode(code);
  // Both values come from the entry found, not from the argument, so an unknown code takes the
  // values of the entry that LanguageByCode returns.
  languageCode_ = entry.code;
  languageBase_ = entry.base;
}

void LanguageSetting::LoadChoice(const std::string& tag) {
  const texts::LanguageEntry* entry = texts::FindLanguageTag(tag);
  SelectCode(entry != nullptr ? entry->code : texts::kLanguages[0].code);
}

bool LanguageSetting::StoreChoice() const {
  return Settings::Language().StoreText(entry().tag);
}

uint16_t UserLanguageFromLocale() {
  // Adds the default sublanguage bits to the primary code, so code 9 gives 0x0409.
  return static_cast<uint16_t>(kSublanguageDefault | texts::LanguageFromLocale().code);
}

}  // namespace ui
