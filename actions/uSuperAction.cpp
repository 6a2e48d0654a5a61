/*
 * Turns command-line arguments into a queue of action requests and runs them in order.
 * ProcessCommandLine sorts each argument into a file, a switch or a bare value, queues what
 * resolves to an action, and hands the queue to ExecuteRequests. Lookups go through SwitchTable,
 * so action lists must be registered before the first activation starts the parsing. Events are
 * pumped while requests run, and FExecuting keeps a nested call from clearing the queue in use. A
 * quit switch is only noted during parsing and acted on at the end.
 */
#include "actions/uSuperAction.h"

#include "actions/uCvActionList.h"
#include "controls/ErrorReport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace {

// The switch that an argument beginning with "+", "-" or "/" names: up to its "=".
QString SwitchName(const QString &argument)
{
    return argument.mid(1).section(QLatin1Char('='), 0, 0);
}

bool IsQuitSwitch(const QString &name)
{
    return name.compare(QLatin1String("quit"), Qt::CaseInsensitive) == 0;
}

bool BeginsLikeASwitch(const QString &argument)
{
    return !argument.isEmpty() && QStringLiteral("+-/").contains(argument.at(0));
}

const QString EndOfSwitches = QStringLiteral("--");

} // namespace

void TSuperList::Clear()
{
    // Popping from the back fixes the order of destruction, which std::vector::clear leaves
    // unspecified.
    while (!FItems.empty())
        FItems.pop_back();
}

TCvSwitch::TCvSwitch(QObject *owner)
    : QObject(owner)
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &TCvSwitch::ApplicationStateChanged);
}

void TCvSwitch::ApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        return;
    // An activation that arrives while the requests pump events goes to the program only: a
    // second pass over the command line would free the requests under the running one.
    if (FCommandLineDone || FExecuting) {
        if (OnActivate)
            OnActivate(qApp);
        return;
    }
    ApplicationActivate(qApp);
}

void TCvSwitch::ApplicationActivate(QObject *sender)
{
    if (OnActivate)
        OnActivate(sender);
    ProcessCommandLine();
    FCommandLineDone = true;
}

// The switch text is copied here, so a later change to an action's Switch does not reach the
// table. Actions without a switch are entered too but never match, because both lookups rule out
// empty text. For duplicate switches the first live entry wins.
void TCvSwitch::RegisterList(TCustomCvActionList *list)
{
    for (QAction *a : list->Actions()) {
        if (auto *action = qobject_cast<TCustomAbstractAction *>(a))
            SwitchTable.append({action->Switch, action});
    }
}

void TCvSwitch::UnregisterList(TCustomCvActionList *list)
{
    for (QAction *a : list->Actions()) {
        auto *action = qobject_cast<TCustomAbstractAction *>(a);
        if (!action)
            continue;
        // One entry goes per action. Leaving the loop right after removeAt also means the shifted
        // indexes are never used.
        for (qsizetype i = 0; i < SwitchTable.size(); ++i) {
            if (SwitchTable.at(i).Action == action) {
                SwitchTable.removeAt(i);
                break;
            }
        }
    }
}

void TCvSwitch::TakeFile(const QString &argument)
{
    const QUrl url(argument);
    const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
    FFileArguments << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!FFileTaken)
        Requests.Add(new TActionEx(FFileAction, rmBare, FFileArguments.constFirst()));
    FFileTaken = true;
}

void TCvSwitch::ParseArgument(const QString &argument)
{
    // Files are tested first, otherwise "/media/a.mkv" would be cut up as a slash switch. Without
    // a file action the argument goes on to the switch handling below.
    if (FFileAction && IsFileArgument(argument)) {
        TakeFile(argument);
        return;
    }
    const QChar first = argument.isEmpty() ? QChar() : argument.at(0);
    TRequestMode mode = rmBare;
    if (first == QLatin1Char('+'))
        mode = rmPlus;
    else if (first == QLatin1Char('-'))
        mode = rmMinus;
    else if (first == QLatin1Char('/'))
        mode = rmSlash;

    QString name;
    QString value;
    if (mode == rmBare) {
        value = argument;
    } else {
        // Only the first "=" separates: "+Title=a=b" has it at index 6, so mid(1, 5) gives "Title"
        // and the value is "a=b".
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            name = argument.mid(1, equals - 1);
            value = argument.mid(equals + 1);
        } else {
            name = argument.mid(1);
        }
        name = name.toLower();
    }

    // A bare value or a lone "-" has no name and goes to the default action. FindSwitch also falls
    // back to that action for an unmatched name, so a switch can be reported as unknown only when
    // no default action is set.
    TCustomAbstractAction *action = name.isEmpty() ? DefaultAction() : FindSwitch(name);
    if (action)
        Requests.Add(new TActionEx(action, mode, value));
    else if (mode != rmBare && !name.isEmpty() && !IsQuitSwitch(name) && !IsFileArgument(argument))
        UnknownArguments << argument;
}

bool TCvSwitch::IsFileArgument(const QString &argument) const
{
    if (argument.isEmpty())
        return false;
    if (!BeginsLikeASwitch(argument))
        return true;
    const QString name = SwitchName(argument);
    if (IsQuitSwitch(name))
        return false;
    // A registered switch wins over an existing file of the same name.
    for (const TSwitchEntry &entry : SwitchTable) {
        if (entry.Action && !entry.Switch.isEmpty() && entry.Switch.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    }
    // "-x.mkv" that exists is a file; "/media/a.mkv" is a path even before it exists.
    return (argument.startsWith(QLatin1Char('/')) && name.contains(QLatin1Char('/'))) || QFileInfo::exists(argument);
}

TCustomAbstractAction *TCvSwitch::FindSwitch(const QString &name)
{
    if (SwitchTable.isEmpty())
        return nullptr;
    const QString lower = name.toLower();
    if (lower.isEmpty())
        return DefaultAction();
    // Tested before the table, so an action whose switch is "quit" is not reached from here. The
    // null result queues no request; the flag alone carries the wish to quit.
    if (IsQuitSwitch(lower)) {
        QuitRequested = true;
        return nullptr;
    }
    for (const TSwitchEntry &entry : std::as_const(SwitchTable)) {
        if (entry.Action && entry.Switch.compare(lower, Qt::CaseInsensitive) == 0)
            return entry.Action;
    }
    return DefaultAction();
}

void TCvSwitch::ProcessCommandLine()
{
    ProcessCommandLine(QCoreApplication::arguments().mid(1));
}

void TCvSwitch::ProcessCommandLine(const QStringList &arguments)
{
    if (FExecuting)
        return;
    Requests.Clear();
    UnknownArguments.clear();
    FFileTaken = false;
    FFileArguments.clear();
    bool switchesEnded = false;
    for (const QString &argument : arguments) {
        if (switchesEnded) {
            if (FFileAction && !argument.isEmpty())
                TakeFile(argument);
        } else if (argument == EndOfSwitches) {
            switchesEnded = true;
        } else {
            ParseArgument(argument);
        }
    }
    // A command line with a switch that means nothing runs none of its requests: the user meant
    // something else, and doing part of it could do harm.
    if (!UnknownArguments.isEmpty()) {
        Requests.Clear();
        errorreport::ShowUsageError(tr("Switch inconnu : %1").arg(UnknownArguments.join(QStringLiteral(", "))));
    }
    // After a usage error the emptied queue leads to the else branch, so OnNoCommandLine is called
    // then too.
    if (!Requests.IsEmpty()) {
        ExecuteRequests();
    } else {
        if (OnNoCommandLine)
            OnNoCommandLine(nullptr);
        // A quit switch alone still ends the program.
        if (QuitRequested)
            CloseMainWindow();
    }
    Requests.Clear();
}

void TCvSwitch::ExecuteRequests()
{
    if (Requests.IsEmpty())
        return;
    FExecuting = true;
    // Shared by the normal end and the rethrow. The running state is reset before the window is
    // asked to close.
    auto finish = [this] {
        FExecuting = false;
        FCurrentRequest = -1;
        if (QuitRequested)
            CloseMainWindow();
    };
    try {
        for (FCurrentRequest = 0; FCurrentRequest < Requests.Count(); ++FCurrentRequest) {
            // Pumping events may destroy an action, so the request's guarded pointer is read only
            // afterwards.
            QCoreApplication::processEvents();
            const TActionEx *request = Requests.Items(FCurrentRequest);
            TCustomAbstractAction *action = request->Action;
            if (!action)
                continue;
            if (!action->isEnabled()) {
                if (OnDisabled)
                    OnDisabled(action);
                continue;
            }
            // A check action takes its state from the prefix alone: "+" sets, "-" clears, "/"
            // toggles. Any value is ignored, and a bare request changes nothing.
            if (auto *check = qobject_cast<TCheckAction *>(action)) {
                if (request->RequestMode == rmPlus)
                    check->SetChecked(true);
                else if (request->RequestMode == rmMinus)
                    check->SetChecked(false);
                else if (request->RequestMode == rmSlash)
                    check->Toggle();
            } else {
                // ApplyText returns nothing, so a refusal shows only as a higher error count: 2
                // before and 3 after stops the loop. A requested quit still follows through
                // finish.
                const int refusedBefore = errorreport::UsageErrorCount();
                action->ApplyText(request->Value);
                // A refused value (a tolerance that is no number) ends the run before anything
                // that depends on it, such as a repair, is done with the old value.
                if (errorreport::UsageErrorCount() > refusedBefore)
                    break;
            }
            QCoreApplication::processEvents();
        }
    } catch (...) {
        if (!OnError) {
            finish();
            throw;
        }
        OnError(std::current_exception());
    }
    finish();
}

// Works on the text alone, without the switch table. "-quit" and "/q=1" count; a bare "quit" does
// not, nor does "-q" after "--".
bool TCvSwitch::AsksToQuit(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == EndOfSwitches)
            break;
        if (!BeginsLikeASwitch(argument))
            continue;
        // "q" is the program's Quitter command: it ends the run as surely as "quit".
        const QString name = SwitchName(argument);
        if (IsQuitSwitch(name) || name.compare(QLatin1String("q"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TCvSwitch::CloseMainWindow()
{
    QWidget *window = FMainWindow;
    // Without a living window set by SetMainWindow, the parents are climbed to the nearest widget
    // and its top-level window is used. If there is none, nothing is closed.
    for (QObject *o = parent(); !window && o; o = o->parent()) {
        if (o->isWidgetType())
            window = static_cast<QWidget *>(o)->window();
    }
    if (window)
        window->close();
}
