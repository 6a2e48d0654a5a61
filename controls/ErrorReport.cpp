/*
 * Sends each message to a modal box or, as a single line, to the standard error, and keeps the
 * error counts from which an unattended run derives its exit status. The public Show functions
 * differ in icon and counter and meet in Show, which picks the route. SetUnattended has to come
 * before the first report, because the flag starts as false.
 */
#include "controls/ErrorReport.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace errorreport {

namespace {

bool gUnattended = false;
int gErrorCount = 0;
int gUsageErrorCount = 0;

void WriteLine(const QString &text)
{
    // One line per report, whatever line breaks the text carries.
    QString line = text.simplified();
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void Show(QMessageBox::Icon icon, const QString &text, QWidget *parent)
{
    // Without an application object no widget can exist, so the text goes to the standard error
    // even in an attended run.
    if (gUnattended || !qApp) {
        WriteLine(text);
        return;
    }
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    box.exec();
}

}

void SetUnattended(bool unattended)
{
    gUnattended = unattended;
}

bool Unattended()
{
    return gUnattended;
}

void ShowError(const QString &text, QWidget *parent)
{
    // Counted before the box opens, since exec() returns only when the user has closed it.
    ++gErrorCount;
    Show(QMessageBox::Critical, text, parent);
}

void ShowUsageError(const QString &text, QWidget *parent)
{
    // Kept apart from gErrorCount so that main can give a wrongly written value its own exit
    // status.
    ++gUsageErrorCount;
    Show(QMessageBox::Critical, text, parent);
}

int UsageErrorCount()
{
    return gUsageErrorCount;
}

void ShowInformation(const QString &text, QWidget *parent)
{
    Show(QMessageBox::Information, text, parent);
}

void ShowWarning(const QString &text, QWidget *parent)
{
    Show(QMessageBox::Warning, text, parent);
}

int ErrorCount()
{
    return gErrorCount;
}

}
