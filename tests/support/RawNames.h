#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

// Helpers for tests of names whose bytes are not UTF-8, and of showing files in the desktop's
// file manager.

// The names in a folder as their bytes, sorted, without "." and "..".
QList<QByteArray> EntriesOf(const QByteArray &folder);

// Stands in for the desktop's file manager on a private session bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};
