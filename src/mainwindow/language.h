// SPDX-License-Identifier: GPL-3.0-or-later
// The language of the windows' texts. Chinese is the source and the default; the English
// translation is compiled into the program and installed on request.
#pragma once

#include <QStringList>

#include <optional>
#include <string_view>

namespace quillom {

enum class Language { kChinese, kEnglish };

// The language for a desktop whose UI languages are `ui_languages`, most preferred first
// (QLocale::uiLanguages()): English when the first is English, else the source's Chinese (the
// C locale, every Chinese locale and any language without a translation).
Language LanguageForUi(const QStringList& ui_languages);

// The language a --lang value names: "zh" or "en"; nothing for anything else.
std::optional<Language> LanguageNamed(std::string_view name);

// Installs the translation of `language` into the application (Chinese removes it), so that
// every text made from then on is in that language. False when the translation could not be
// loaded; the texts stay Chinese then.
bool UseLanguage(Language language);

// The language UseLanguage installed last; Chinese before any.
Language WindowLanguage();

} // namespace quillom
