#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Timeweld"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Timeweld"));
    window.setCentralWidget(new QLabel(QStringLiteral("Timeweld")));
    window.resize(640, 420);
    window.show();
    return app.exec();
}
