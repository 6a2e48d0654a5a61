#pragma once

class QLocale;

// French is the language of the program's texts. When the locale's first interface language is
// English (for the system's locale it comes from LANGUAGE, LC_ALL, LC_MESSAGES or LANG), the
// program's English translation is loaded, else none; Qt's own texts (its dialogs and buttons)
// follow the same language. A later call replaces what an earlier one installed.
void InstallTranslations(const QLocale &locale);
