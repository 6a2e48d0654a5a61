/*
 * Checks the application object: an exception thrown by an event handler ends in a message box
 * while later events still arrive, any exception can be turned into text, and windows carry the
 * embedded program icon. The file has its own main, because the tests need a TimeweldApplication
 * and not the plain application of QTEST_MAIN.
 */
#include "app/TimeweldApplication.h"

#include "controls/EInvalidOperation.h"

#include <QMessageBox>
#include <QTimer>
#include <QtTest>

// An exception escaping an event handler is shown with its text, and the loop goes on.
class tst_TimeweldApplication : public QObject
{
    Q_OBJECT

private slots:
    void errorShownAndLoopGoesOn();
    void errorText();
    void programIconOnEveryWindow();
};

namespace {

class Thrower : public QObject
{
public:
    bool event(QEvent *event) override
    {
        // Throws for the posted user event alone; other events keep their normal handling.
        if (event->type() == QEvent::User)
            throw EInvalidOperation(QStringLiteral("Valeur de jauge hors limites"));
        return QObject::event(event);
    }
};

} // namespace

void tst_TimeweldApplication::errorShownAndLoopGoesOn()
{
    QString shown;
    QTimer closer;
    // The box appears while events are being delivered, so a timer has to find it, keep its text
    // and accept it.
    connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                shown = box->text();
                box->accept();
            }
        }
    });
    closer.start(20);
    Thrower thrower;
    // Posted, not sent: it is delivered once QTRY_VERIFY runs the loop, from where the exception
    // escapes.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    bool after = false;
    QTimer::singleShot(50, [&] { after = true; });
    QTRY_VERIFY(after);
    QCOMPARE(shown, QStringLiteral("Valeur de jauge hors limites"));
}

void tst_TimeweldApplication::errorText()
{
    QCOMPARE(TimeweldApplication::ErrorText(std::make_exception_ptr(std::runtime_error("disque plein"))),
             QStringLiteral("disque plein"));
    // An int carries no message, so the fixed text is expected.
    QCOMPARE(TimeweldApplication::ErrorText(std::make_exception_ptr(42)), QStringLiteral("Erreur inconnue."));
}

void tst_TimeweldApplication::programIconOnEveryWindow()
{
    // The very picture that the installation puts in the icon theme.
    QFile installed(QString::fromLocal8Bit(qgetenv("TIMEWELD_SOURCE_DIR")) + "/data/icons/timeweld.svg");
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QFile embedded(":/app/timeweld.svg");
    QVERIFY(embedded.open(QIODevice::ReadOnly));
    QCOMPARE(embedded.readAll(), installed.readAll());

    QWidget window;
    const QImage shown = window.windowIcon().pixmap(64, 64).toImage();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, TimeweldApplication::ProgramIcon().pixmap(64, 64).toImage());
    // Two fully transparent pictures would also be equal, so the centre must have some colour.
    QVERIFY(shown.pixelColor(32, 32).alpha() > 0);
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(APP_ID));
}

int main(int argc, char *argv[])
{
    TimeweldApplication app(argc, argv);
    tst_TimeweldApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timeweldapplication.moc"
