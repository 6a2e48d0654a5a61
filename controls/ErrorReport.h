#pragma once

#include <QString>

class QWidget;

// Where the program's errors and warnings reach the user: a message box, or one line on the
// standard error when the run is unattended (switches that ask to quit), where a box would wait
// for an answer that never comes.
namespace errorreport {

void SetUnattended(bool unattended);
bool Unattended();

// Shows an error; the count of errors shown in this run goes up by one.
void ShowError(const QString &text, QWidget *parent = nullptr);
// Shows a value refused because it is written wrong (a switch, a field); counted apart.
void ShowUsageError(const QString &text, QWidget *parent = nullptr);
int UsageErrorCount();
// Shows a message that is no error (a script's), which leaves the counts unchanged.
void ShowInformation(const QString &text, QWidget *parent = nullptr);
// Shows a warning, which leaves the counts unchanged.
void ShowWarning(const QString &text, QWidget *parent = nullptr);
int ErrorCount();

}
