// LanguageSetting: the converter's current language, as a primary language
// code (9 English, 7 German, 12 French) and the resource base added to every
// language-dependent text identifier (0, 1000, 2000). One instance serves the
// whole process; it is chosen at start-up from the stored "Language" setting
// or, without one, from the user's locale, and changed only by the About
// dialog's language list.
#pragma once

#include <cstdint>
#include <string>

#include "texts/string_table.h"

namespace ui {

// The languages in one table. English, German, French: the order of the
// About list and of tag matching; English, the first, is the fallback.
struct LanguageEntry {
  uint16_t code;         // primary language code
  int base;              // added to every language-dependent text identifier
  int nameId;            // the language's name in the string table
  const char* tag;       // stored as the "Language" setting; --lang of clipmill-cli
  const char* helpStem;  // the help file's name without ".hlp"
  const char* locale;    // the locale prefix (LC_ALL, ...) and the toolkit's texts
};
inline constexpr LanguageEntry kLanguages[] = {
    {9, kEnglishBase, kLanguageNames, "ENG", "ClmlEng", "en"},
    {7, kGermanBase, kLanguageNames + 1, "GER", "ClmlGer", "de"},
    {12, kFrenchBase, kLanguageNames + 2, "FRE", "ClmlFre", "fr"},
};

// The language of `code`; English for a code outside the table.
const LanguageEntry& LanguageByCode(uint16_t code);
// The language stored as `tag` (exactly, case-sensitive), or none.
const LanguageEntry* FindLanguageTag(const std::string& tag);
// The language the locale asks for (LC_ALL, LC_MESSAGES, LANG, in that
// order, the first that is set): German and French locales give German and
// French, every other one English.
const LanguageEntry& LanguageFromLocale();

class LanguageSetting {
 public:
  // The process's language.
  static LanguageSetting& Current();

  // At start-up: the stored choice wins; without one, `systemLanguage` (a
  // language id whose low ten bits are the primary language) decides.
  void Detect(uint16_t systemLanguage);
  // A code outside the table selects English.
  void SelectCode(uint16_t code);
  // The entry of the current language.
  const LanguageEntry& entry() const { return LanguageByCode(languageCode_); }
  // Matches a stored tag exactly (case-sensitive); no match selects English.
  void LoadChoice(const std::string& tag);
  // Stores the current tag as the "Language" setting.
  bool StoreChoice() const;

  uint16_t languageCode() const { return languageCode_; }
  int languageBase() const { return languageBase_; }

 private:
  uint16_t languageCode_ = 9;
  int languageBase_ = 0;
};

// The user's language from the locale (LanguageFromLocale) as a language id:
// 0x0400 + its primary language code (0x0409, 0x0407, 0x040C).
uint16_t UserLanguageFromLocale();

}  // namespace ui
