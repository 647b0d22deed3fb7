// The survey window's language: Polish, or English when the system's
// language is English. Its texts come through Qt's translators, its numbers
// through the language's locale.
#pragma once

#include <QLocale>
#include <QStringList>

class QCoreApplication;

namespace quillomar::surveywin {

enum class TLanguage { Polish, English };

// English when the first of the system's languages for messages is English,
// Polish otherwise.
TLanguage SystemLanguage();
TLanguage LanguageOf(const QStringList& aUiLanguages);

// The locale for the numbers of aLanguage: Polish; English with the system's
// territory when the system's language is English, US English otherwise.
QLocale LocaleOf(TLanguage aLanguage);

// The translation file base name, "quillomar-survey_pl".
QString TranslationName(TLanguage aLanguage);

// Installs into aApplication the window's translation and Qt's own for
// aLanguage (Qt's when it is installed) and makes the language's locale the
// default for numbers. Replaces a language used before. Returns false when
// the window's translation was not found.
bool UseLanguage(TLanguage aLanguage, QCoreApplication& aApplication);

}  // namespace quillomar::surveywin
