/*
 * Points PATH at a temporary folder that holds at most one shell script, which appends its first
 * argument as a line to a file there; the destructor puts the old PATH back, and Opened splits
 * that file into lines.
 */
#include "FakeOpener.h"

#include <QFile>

FakeOpener::FakeOpener(Kind kind)
    : FPath(qgetenv("PATH"))
{
    qputenv("PATH", QFile::encodeName(FDir.path()));
    if (kind == Missing)
        return;
    QFile script(FDir.filePath("xdg-open"));
    if (!script.open(QIODevice::WriteOnly))
        return;
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + QFile::encodeName(FDir.filePath("opened")) + "\"\n"
                 + (kind == Opens ? "exit 0\n" : "echo 'xdg-open: no method available for opening' >&2\nexit 3\n"));
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

FakeOpener::~FakeOpener()
{
    qputenv("PATH", FPath);
}

QStringList FakeOpener::Opened() const
{
    QFile log(FDir.filePath("opened"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}
