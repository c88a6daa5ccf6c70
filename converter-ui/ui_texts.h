// The desktop program's texts in the current language, as the toolkit takes
// them, and paths as a person sees them.
#pragma once

#include <QDir>
#include <QString>
#include <string>

#include "converter-ui/language_setting.h"
#include "texts/string_table.h"

namespace ui {

// The base of the current language's texts in the string table.
inline int LanguageBase() {
  return LanguageSetting::Current().languageBase();
}

// String `id` of the current language; empty where there is none.
inline QString UiString(int id) {
  const char* text = texts::LoadString(id + LanguageBase());
  return text != nullptr ? QString::fromUtf8(text) : QString();
}

// Control `control`'s text in layout `layoutId` of the current language.
inline QString LayoutText(int layoutId, int control) {
  return QString::fromUtf8(texts::DialogText(layoutId + LanguageBase(), control));
}

// A path as the user sees it in the fields.
inline std::string ShownPath(const std::string& path) {
  return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
}

}  // namespace ui
