#include "Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

// The translations compiled into the library: a resource of a static
// library is registered only when something refers to it, and only from
// outside any namespace.
static void InitTranslations() {
    Q_INIT_RESOURCE(survey_translations);
}

namespace quillomar::surveywin {

namespace {

// The translations compiled into the program; the installed ones, beside
// the program's share folder, come first.
QStringList TranslationFolders() {
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/quillomar/translations")),
            QStringLiteral(":/quillomar/translations")};
}

// The translators installed by UseLanguage, children of the application.
constexpr const char* kTranslatorName = "quillomar-survey-translator";

}  // namespace

TLanguage LanguageOf(const QStringList& aUiLanguages) {
    // No language asked for (the C or POSIX locale of servers and
    // containers): English, the convention there.
    if (aUiLanguages.isEmpty()) return TLanguage::English;
    const QLocale::Language lFirst = QLocale(aUiLanguages.front()).language();
    if (lFirst == QLocale::English || lFirst == QLocale::C || lFirst == QLocale::AnyLanguage) return TLanguage::English;
    return TLanguage::Polish;
}

TLanguage SystemLanguage() {
    return LanguageOf(QLocale::system().uiLanguages());
}

QLocale LocaleOf(TLanguage aLanguage) {
    if (aLanguage == TLanguage::Polish) return QLocale(QLocale::Polish, QLocale::Poland);
    const QLocale lSystem = QLocale::system();
    if (lSystem.language() == QLocale::English) return QLocale(QLocale::English, lSystem.territory());
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QString TranslationName(TLanguage aLanguage) {
    return aLanguage == TLanguage::Polish ? QStringLiteral("quillomar-survey_pl") : QStringLiteral("quillomar-survey_en");
}

bool UseLanguage(TLanguage aLanguage, QCoreApplication& aApplication) {
    InitTranslations();
    for (QTranslator* lOld : aApplication.findChildren<QTranslator*>(QLatin1String(kTranslatorName))) {
        QCoreApplication::removeTranslator(lOld);
        delete lOld;
    }
    const QLocale lLocale = LocaleOf(aLanguage);
    QLocale::setDefault(lLocale);
    auto lInstall = [&](const QString& aName, const QStringList& aFolders) {
        auto* lTranslator = new QTranslator(&aApplication);  // owned by the application
        lTranslator->setObjectName(QLatin1String(kTranslatorName));
        for (const QString& lFolder : aFolders) {
            if (lTranslator->load(aName, lFolder)) {
                QCoreApplication::installTranslator(lTranslator);
                return true;
            }
        }
        delete lTranslator;
        return false;
    };
    if (aLanguage == TLanguage::Polish) {
        lInstall(QStringLiteral("qtbase_pl"), {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    }
    return lInstall(TranslationName(aLanguage), TranslationFolders());
}

}  // namespace quillomar::surveywin
