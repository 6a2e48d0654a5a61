#pragma once

#include <QApplication>
#include <QIcon>

// The application object. An exception that escapes an event handler is shown in a message box
// with its text (on the standard error in an unattended run), and the program goes on with the
// next event. Every window carries the program's icon, and the desktop finds the program's entry
// under its application id.
class TimeweldApplication : public QApplication
{
public:
    TimeweldApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The text shown for an exception caught at the event loop.
    static QString ErrorText(std::exception_ptr error);

    // The icon installed with the desktop entry.
    static QIcon ProgramIcon();
    // The report of an exception caught at the event loop, for callers that catch their own.
    static void ReportError(std::exception_ptr error);
};
