/*
 * Keeps an ordered set of actions and passes list-wide work on to them: icons, loading, saving and
 * script registration. Loops that call into the actions run over a Snapshot of guarded pointers,
 * since a handler may change the list or delete an action meanwhile. A script engine is joined by
 * chaining its compile handler: SetPascalScript saves the handler it finds, and RegisterActions
 * calls that one before the list's own actions. An action and its list point at each other, so
 * membership must change through AddAction and RemoveAction.
 */
#include "actions/uCvActionList.h"

namespace {

// Every action takes its turn whatever an earlier one reported; then the list's own event.
bool EachInPrefs(const QList<QPointer<TCustomAbstractAction>> &actions, TCorvellPreferences *gp,
                 bool (TCustomAbstractAction::*step)(TCorvellPreferences *),
                 const std::function<bool(TCorvellPreferences *)> &event)
{
    bool result = true;
    try {
        for (const QPointer<TCustomAbstractAction> &action : actions) {
            if (action && action->IncludePrefs && !(action.data()->*step)(gp))
                result = false;
        }
        if (event && !event(gp))
            result = false;
    } catch (...) {
    }
    return result;
}

}

TCustomCvActionList::TCustomCvActionList(QObject *owner)
    : QObject(owner)
{
}

void TCustomCvActionList::AddAction(QAction *action)
{
    if (!action || FActions.contains(action))
        return;
    // An action belongs to one list at a time, and leaving the old list also drops the destroyed
    // link held there.
    auto *custom = qobject_cast<TCustomAbstractAction *>(action);
    if (custom && custom->ActionList())
        custom->ActionList()->RemoveAction(custom);
    FActions.append(action);
    connect(action, &QObject::destroyed, this, [this, action] { FActions.removeAll(action); });
    if (custom)
        custom->SetActionList(this);
}

void TCustomCvActionList::RemoveAction(QAction *action)
{
    if (!FActions.removeAll(action))
        return;
    // Without this, adding the action again would leave two destroyed links to this list.
    disconnect(action, &QObject::destroyed, this, nullptr);
    auto *custom = qobject_cast<TCustomAbstractAction *>(action);
    if (custom && custom->ActionList() == this)
        custom->SetActionList(nullptr);
}

void TCustomCvActionList::SetImages(const QList<QIcon> &images)
{
    FImages = images;
    for (const QPointer<TCustomAbstractAction> &action : Snapshot())
        action->UpdateIcon();
}

QList<QPointer<TCustomAbstractAction>> TCustomCvActionList::Snapshot() const
{
    QList<QPointer<TCustomAbstractAction>> actions;
    for (QAction *a : FActions) {
        if (auto *action = qobject_cast<TCustomAbstractAction *>(a))
            actions.append(action);
    }
    return actions;
}

TCustomAbstractAction *TCustomCvActionList::FindByInternalId(const QString &id) const
{
    // Plain QAction entries have no internal id and are passed over. If two actions share an id,
    // the earlier one in list order wins.
    for (QAction *a : FActions) {
        auto *action = qobject_cast<TCustomAbstractAction *>(a);
        if (action && action->InternalId == id)
            return action;
    }
    return nullptr;
}

bool TCustomCvActionList::LoadFromPrefs(TCorvellPreferences *gp)
{
    return EachInPrefs(Snapshot(), gp, &TCustomAbstractAction::LoadFromPrefs, OnLoadFromPrefs);
}

bool TCustomCvActionList::SaveToPrefs(TCorvellPreferences *gp)
{
    return EachInPrefs(Snapshot(), gp, &TCustomAbstractAction::SaveToPrefs, OnSaveToPrefs);
}

void TCustomCvActionList::SetPascalScript(pascal::ScriptEngine *engine)
{
    // Setting the same engine twice would save this list's own handler as FSavedCompile, and
    // RegisterActions would then call itself without end.
    if (engine == FPascalScript)
        return;
    if (FPascalScript) {
        disconnect(FPascalScriptNotice);
        if (!engine)
            FPascalScript->setCompileHandler(FSavedCompile);
    }
    FPascalScript = engine;
    if (!engine)
        return;
    FSavedCompile = engine->compileHandler();
    // The engine may outlive this list: a dead link of the chain then only passes the call on.
    engine->setCompileHandler(
        [self = QPointer<TCustomCvActionList>(this), saved = FSavedCompile](pascal::ScriptEngine &e) {
            if (self)
                self->RegisterActions(e);
            else if (saved)
                saved(e);
        });
    // FPascalScript is a plain pointer, so an engine that is also a QObject, such as TCvScript,
    // reports its end here and the pointer is cleared.
    if (auto *object = dynamic_cast<QObject *>(engine))
        FPascalScriptNotice = connect(object, &QObject::destroyed, this,
                                      &TCustomCvActionList::ForgetPascalScript);
}

void TCustomCvActionList::ForgetPascalScript()
{
    FPascalScript = nullptr;
    FSavedCompile = nullptr;
}

void TCustomCvActionList::RegisterActions(pascal::ScriptEngine &engine)
{
    // The earlier handler goes first: with TCvScript it declares types such as TRect that the
    // actions' procedures name.
    if (FSavedCompile)
        FSavedCompile(engine);
    for (const QPointer<TCustomAbstractAction> &action : Snapshot()) {
        if (action && FPascalScript)
            action->RegisterInScript(FPascalScript);
    }
}

void TCustomCvActionList::SetSwitch(TCvSwitch *sw)
{
    if (sw == FSwitch)
        return;
    // FSwitch turns null by itself when the component dies, so only a living one is told to drop
    // the list.
    if (FSwitch)
        FSwitch->UnregisterList(this);
    FSwitch = sw;
    if (sw)
        sw->RegisterList(this);
}
