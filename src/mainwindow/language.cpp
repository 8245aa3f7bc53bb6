// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the windows' language and installing its translation.
#include "mainwindow/language.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace quillom {

namespace {

constexpr char kEnglishTranslation[] = ":/quillom/translations/quillom_en.qm";

Language current = Language::kChinese;

// One translator serves every call, made on first use, so UseLanguage can take out the same object
// an earlier call installed.
QTranslator* Installed() {
    static std::unique_ptr<QTranslator> translator;
    if (!translator) {
        translator = std::make_unique<QTranslator>();
    }
    return translator.get();
}

} // namespace

Language LanguageForUi(const QStringList& ui_languages) {
    if (ui_languages.isEmpty()) {
        return Language::kChinese;
    }
    // "en", "en-US", "en_GB": the language is what comes before the territory.
    const QString first =
        ui_languages.front().section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    // The whole part is compared, in either case: "EN_us" is cut to "EN" and matches, while "eng"
    // does not.
    return first.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? Language::kEnglish
                                                                        : Language::kChinese;
}

// The match is exact, unlike LanguageForUi's: "EN" and "en-US" give nothing.
std::optional<Language> LanguageNamed(std::string_view name) {
    if (name == "zh") {
        return Language::kChinese;
    }
    if (name == "en") {
        return Language::kEnglish;
    }
    return std::nullopt;
}

bool UseLanguage(Language language) {
    QTranslator* translator = Installed();
    // Taken out whatever is asked for: the source texts need no translator, a repeated call does
    // not install it twice, and a failure below leaves Chinese in force.
    QCoreApplication::removeTranslator(translator);
    current = Language::kChinese;
    if (language == Language::kChinese) {
        return true;
    }
    if (!translator->load(QString::fromLatin1(kEnglishTranslation)) ||
        !QCoreApplication::installTranslator(translator)) {
        return false;
    }
    // Set only after both load and install have worked, so WindowLanguage does not report English
    // on a failure.
    current = language;
    return true;
}

Language WindowLanguage() {
    return current;
}

} // namespace quillom
