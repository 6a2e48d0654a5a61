// Runs one script file: Write and WriteLn go to the standard output, compiler messages and the
// runtime error to the standard error. Used by the benchmarks and to compare outputs.
#include "pascal/ScriptEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: timeweld-pascal <script.pas>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    pascal::ScriptEngine engine;
    engine.setInput([] {
        QString line;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
            line += QString::fromUtf8(buffer);
            if (line.endsWith(QLatin1Char('\n')))
                break;
        }
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line;
    });
    engine.setScript(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')));
    engine.setIncludeFolder(QFileInfo(path).absolutePath());
    if (!engine.compile()) {
        std::fprintf(stderr, "%s\n", qPrintable(engine.messageLines().join(QLatin1Char('\n'))));
        return 1;
    }
    const bool ok = engine.execute();
    std::fflush(stdout);
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(engine.runtimeErrorText()));
        return 1;
    }
    return engine.exitCode();
}
