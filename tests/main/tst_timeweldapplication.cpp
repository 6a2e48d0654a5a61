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
};

namespace {

class Thrower : public QObject
{
public:
    bool event(QEvent *event) override
    {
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
    QCOMPARE(TimeweldApplication::ErrorText(std::make_exception_ptr(42)), QStringLiteral("Erreur inconnue."));
}

int main(int argc, char *argv[])
{
    TimeweldApplication app(argc, argv);
    tst_TimeweldApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timeweldapplication.moc"
