// The languages of the converter's texts, in one table: each language's
// primary language code, string-table base, stored tag, help file and locale
// prefix, and the ways the front ends find an entry (by code, by tag, from
// the locale). Shared by clipmill-cli and the desktop program; the table is
// static and nothing is owned.
#pragma once

#include <cstdint>
#include <string>

#include "texts/string_table.h"

namespace texts {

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
// The language the environment asks for: the first language of LANGUAGE
// (a colon-separated list, "fr:de") that the table knows, unless the locale
// is C or POSIX (as GNU programs read it); else the locale's (LC_ALL,
// LC_MESSAGES, LANG, in that order, the first that is set). German and
// French locales give German and French, every other one English.
const LanguageEntry& LanguageFromLocale();

}  // namespace texts
