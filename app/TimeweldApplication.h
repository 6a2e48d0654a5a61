#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler is shown in a message box
// with its text, and the program goes on with the next event.
class TimeweldApplication : public QApplication
{
public:
    TimeweldApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The text shown for an exception caught at the event loop.
    static QString ErrorText(std::exception_ptr error);
};
