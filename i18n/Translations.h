#pragma once

class QLocale;

// French is the language of the program's texts. Under an English locale the program's English
// translation is loaded, under any other locale none; Qt's own texts (its dialogs and buttons)
// follow the same language. A later call replaces what an earlier one installed.
void InstallTranslations(const QLocale &locale);
