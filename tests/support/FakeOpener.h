#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

// Stands in for the desktop's xdg-open while it lives: the only one on the PATH, it writes down
// every address it is given and ends with the chosen status (0: a program took the address, 3:
// none was found, as xdg-open says when no browser or file manager is installed). Without an
// opener at all, the PATH holds nothing.
class FakeOpener
{
public:
    enum Kind { Opens, Fails, Missing };

    explicit FakeOpener(Kind kind);
    ~FakeOpener();

    FakeOpener(const FakeOpener &) = delete;
    FakeOpener &operator=(const FakeOpener &) = delete;

    // The addresses handed over so far, one per call.
    QStringList Opened() const;

private:
    QTemporaryDir FDir;
    QByteArray FPath;
};
