#pragma once

#include "actions/uScriptAction.h"
#include "actions/uSuperAction.h"

#include "pascal/ScriptEngine.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

using TListLoadEvent = std::function<bool(TCorvellPreferences *gp)>;
using TListSaveEvent = std::function<bool(TCorvellPreferences *gp)>;

// An ordered list of actions that finds them by internal id, loads and saves their values,
// registers them with a script engine at each compile and enters their switches into the
// command-line switch component.
class TCustomCvActionList : public QObject
{
    Q_OBJECT

public:
    explicit TCustomCvActionList(QObject *owner = nullptr);

    const QList<QAction *> &Actions() const { return FActions; }
    void AddAction(QAction *action);
    void RemoveAction(QAction *action);
    // The images that the actions' image indexes refer to.
    const QList<QIcon> &Images() const { return FImages; }
    void SetImages(const QList<QIcon> &images);

    TListLoadEvent OnLoadFromPrefs;
    TListSaveEvent OnSaveToPrefs;

    TCustomAbstractAction *FindByInternalId(const QString &id) const;
    bool LoadFromPrefs(TCorvellPreferences *gp);
    bool SaveToPrefs(TCorvellPreferences *gp);

protected:
    pascal::ScriptEngine *PascalScript() const { return FPascalScript; }
    void SetPascalScript(pascal::ScriptEngine *engine);
    TCvSwitch *Switch() const { return FSwitch; }
    void SetSwitch(TCvSwitch *sw);
    void RegisterActions(pascal::ScriptEngine &engine);

private:
    QList<QPointer<TCustomAbstractAction>> Snapshot() const;
    void ForgetPascalScript();

    QList<QAction *> FActions;
    QList<QIcon> FImages;
    pascal::ScriptEngine *FPascalScript = nullptr;
    pascal::ScriptEngine::CompileHandler FSavedCompile;
    QMetaObject::Connection FPascalScriptNotice;
    QPointer<TCvSwitch> FSwitch;
};

class TCvActionList : public TCustomCvActionList
{
    Q_OBJECT

public:
    using TCustomCvActionList::TCustomCvActionList;
    using TCustomCvActionList::PascalScript;
    using TCustomCvActionList::SetPascalScript;
    using TCustomCvActionList::Switch;
    using TCustomCvActionList::SetSwitch;
};
