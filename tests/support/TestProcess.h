#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs other programs from tests: our command-line tool, and the tools that make test media.
namespace testprocess {

struct Result
{
    // -1 when the program did not end by itself within two minutes.
    int status = -1;
    QString out;
    QString err;
};

// Runs the program to its end with nothing on its standard input.
Result run(const QString &program, const QStringList &arguments,
           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// This process's environment with the tools' messages in English, as the tests read them.
QProcessEnvironment englishEnvironment();

// Runs a tool that makes test media, in English; when it fails, its error output goes to the
// test log.
bool make(const QString &program, const QStringList &arguments,
          const QProcessEnvironment &environment = englishEnvironment());

// ffmpeg's arguments for a small film of `seconds` (160x120 H.264 at 25 fps, AAC), picture and
// sound jumping ahead by `jump` seconds at `at` when jump is not 0.
QStringList film(int seconds, int at, int jump, const QString &output);

}
