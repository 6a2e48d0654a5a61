#pragma once

#include "pascal/ScriptEngine.h"

#include <QObject>
#include <QStringList>

#include <functional>

// The program's script component: the engine plus the built-in routines, types and constants
// that every compile registers, and three operations that report in fixed lines in Messages.
// Action lists hook into the engine's compile handler (setCompileHandler) to register their
// actions after the built-ins.
class TCvScript : public QObject, public pascal::ScriptEngine
{
    Q_OBJECT

public:
    using TCompileEvent = std::function<void(TCvScript &)>;
    using TShowMessageHook = std::function<void(const QString &)>;

    explicit TCvScript(QObject *parent = nullptr);

    const QStringList &Messages() const { return FMessages; }
    bool Compiled() const { return FCompiled; }
    bool Aborted() const { return FAborted; }
    QString SearchFolder() const { return FSearchFolder; }

    // Raised at each compile after the built-ins have been registered.
    TCompileEvent OnCompile;

    // Where "showmessage" shows its text. The application sets a message box; without one the
    // text goes to the standard error stream.
    void SetShowMessageHook(TShowMessageHook hook) { FShowMessage = std::move(hook); }

    void CompileScript();
    void ExecuteScript();
    void AbortScript();

private:
    void RegisterBuiltins();
    void RegisterFunctions();
    void RegisterTypesAndConstants();
    QString FindFirst(const QString &dossier, const QString &masque);
    QString FindNext();
    void FindClose();
    void Sleep(uint32_t milli);

    QStringList FMessages;
    bool FCompiled = false;
    bool FAborted = false;
    QString FSearchFolder;
    QStringList FSearchEntries;
    int FSearchIndex = 0;
    TShowMessageHook FShowMessage;
};
