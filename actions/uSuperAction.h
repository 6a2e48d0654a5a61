#pragma once

#include "actions/uScriptAction.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TCustomCvActionList;

enum TRequestMode : quint8 { rmPlus = 0, rmMinus = 1, rmSlash = 2, rmBare = 3 };

// One request of the command line.
class TActionEx
{
public:
    TActionEx(TCustomAbstractAction *action, TRequestMode mode, const QString &value)
        : Action(action), RequestMode(mode), Value(value) {}

    // Not owned; an action destroyed while the requests run empties it.
    QPointer<TCustomAbstractAction> Action;
    TRequestMode RequestMode;
    QString Value;
};

// Owns its requests; clearing frees them from the last to the first.
class TSuperList
{
public:
    TSuperList() = default;
    TSuperList(const TSuperList &) = delete;
    TSuperList &operator=(const TSuperList &) = delete;
    ~TSuperList() { Clear(); }

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    TActionEx *Items(int index) const { return FItems.at(size_t(index)).get(); }
    void Add(TActionEx *item) { FItems.emplace_back(item); }
    void Clear();

private:
    std::vector<std::unique_ptr<TActionEx>> FItems;
};

using TNotifyEvent = std::function<void(QObject *sender)>;

// Turns the program's arguments into requests for the actions that carry a switch, and runs
// them once, at the application's first activation.
class TCvSwitch : public QObject
{
    Q_OBJECT

public:
    struct TSwitchEntry
    {
        QString Switch;
        QPointer<TCustomAbstractAction> Action;
    };

    explicit TCvSwitch(QObject *owner = nullptr);

    QList<TSwitchEntry> SwitchTable;
    TSuperList Requests;
    // The switches of the last command line that name no action; when there is one, the
    // command line runs nothing and a usage error is reported.
    QStringList UnknownArguments;
    bool QuitRequested = false;
    TNotifyEvent OnActivate;
    TNotifyEvent OnNoCommandLine;
    // Reports an exception that a request raised; the remaining requests are dropped. Without
    // it the exception goes on to the caller.
    std::function<void(std::exception_ptr)> OnError;
    // Told of a request skipped because its action is disabled.
    std::function<void(TCustomAbstractAction *action)> OnDisabled;

    // The arguments hold a quit switch ("quit", or the Quitter command's "q") before any "--":
    // the run is meant to end by itself.
    static bool AsksToQuit(const QStringList &arguments);

    bool Executing() const { return FExecuting; }
    TCustomAbstractAction *DefaultAction() const { return FDefaultAction; }
    void SetDefaultAction(TCustomAbstractAction *action) { FDefaultAction = action; }
    // Receives the first argument that names a file rather than a switch ("film.mkv", or an
    // absolute path such as "/home/me/film.mkv", which the desktop passes), as its full path.
    TCustomAbstractAction *FileAction() const { return FFileAction; }
    void SetFileAction(TCustomAbstractAction *action) { FFileAction = action; }
    // Every argument of the last command line that names a file, as full paths; the first is the
    // one given to the file action.
    const QStringList &FileArguments() const { return FFileArguments; }
    int CurrentRequest() const { return FCurrentRequest; }
    // The window that a quit request closes; by default the window this component lives in.
    void SetMainWindow(QWidget *window) { FMainWindow = window; }

    void RegisterList(TCustomCvActionList *list);
    void UnregisterList(TCustomCvActionList *list);
    void ParseArgument(const QString &argument);
    TCustomAbstractAction *FindSwitch(const QString &name);
    // The argument names a file: it does not begin like a switch, or it names no switch and is
    // an existing path ("-x.mkv"), or it begins with "/" and is a path with folders. After "--"
    // every argument is a file.
    bool IsFileArgument(const QString &argument) const;
    // The program's own arguments, without the program's path.
    void ProcessCommandLine();
    void ProcessCommandLine(const QStringList &arguments);
    void ExecuteRequests();
    void ApplicationActivate(QObject *sender);

private:
    void TakeFile(const QString &argument);
    void ApplicationStateChanged(Qt::ApplicationState state);
    void CloseMainWindow();

    QPointer<TCustomAbstractAction> FDefaultAction;
    QPointer<TCustomAbstractAction> FFileAction;
    bool FFileTaken = false;
    QStringList FFileArguments;
    QPointer<QWidget> FMainWindow;
    bool FExecuting = false;
    bool FCommandLineDone = false;
    int FCurrentRequest = -1;
};
