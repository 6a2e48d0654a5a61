#include "i18n/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator> ProgramTranslator;
std::unique_ptr<QTranslator> QtTranslator;

void Remove(std::unique_ptr<QTranslator> &translator)
{
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

void Install(std::unique_ptr<QTranslator> &slot, const QString &name, const QString &folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(name, folder) && QCoreApplication::installTranslator(translator.get()))
        slot = std::move(translator);
}

} // namespace

void InstallTranslations(const QLocale &locale)
{
    Remove(ProgramTranslator);
    Remove(QtTranslator);
    // The first language the user wants to read: LANGUAGE and LC_MESSAGES for the system's locale.
    // The sources are French; every other language, and the C locale, reads the English.
    const QStringList languages = locale.uiLanguages();
    const QLocale wanted = languages.isEmpty() ? locale : QLocale(languages.first());
    const bool english = wanted.language() != QLocale::French;
    if (english)
        Install(ProgramTranslator, QStringLiteral("timeweld_en"), QStringLiteral(":/i18n"));
    Install(QtTranslator, english ? QStringLiteral("qtbase_en") : QStringLiteral("qtbase_fr"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
