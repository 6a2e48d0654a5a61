#pragma once

#include <QAction>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>
#include <limits>

#include "prefs/uPreferences.h"

class TCustomCvActionList;
namespace pascal {
class ScriptEngine;
}

// Events are callbacks bound to their object by whoever sets them; empty by default.
using TPrepareNopeEvent = std::function<bool()>;
using TPrepareWideStringEvent = std::function<bool(QString &awidestring)>;
using TPrepareIntegerEvent = std::function<bool(int &ainteger)>;
using TPrepareBooleanEvent = std::function<bool(bool &aBoolean)>;
using TPrepareRectEvent = std::function<bool(QRect &aRect)>;
using TApplyNopeEvent = std::function<void()>;
using TApplyWideStringEvent = std::function<void(const QString &awidestring)>;
using TApplyIntegerEvent = std::function<void(int ainteger)>;
using TApplyBooleanEvent = std::function<void(bool aBoolean)>;
using TApplyRectEvent = std::function<void(const QRect &aRect)>;
using TImageChangedEvent = std::function<void(const QList<QIcon> &imglist, int imageindex)>;

// Receives one script line per recorded call while the macro recorder runs. The lines pass
// through the local 8-bit code page, as the script files they end up in do.
class TMacroLines : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void Add(const QString &line);
    const QStringList &Lines() const { return FLines; }

signals:
    void LineAdded(const QString &line);

private:
    QStringList FLines;
};

extern TMacroLines *MacroTarget;

class TCustomAbstractAction : public QAction
{
    Q_OBJECT

public:
    explicit TCustomAbstractAction(QObject *owner);
    TCustomAbstractAction(const QString &internalId, TCustomCvActionList *list);

    QString ScriptName;
    QString Switch;
    QString InternalId;
    bool IncludePrefs = true;
    bool ApplyWhenLoad = false;
    QStringList Comments;
    QString Variables;
    QString Category;
    // False for an action that a replayed macro must not run (the interruption would stop it).
    bool Recordable = true;
    TImageChangedEvent OnImageChanged;

    virtual bool RegisterInScript(pascal::ScriptEngine *engine) = 0;
    virtual void Execute() = 0;
    virtual QString GetDeclaration() = 0;
    virtual QString GetSwitchSyntax() = 0;
    virtual void ClearBindings();
    virtual void ApplyText(const QString &text) = 0;
    virtual void Apply() = 0;
    virtual bool LoadFromPrefs(TCorvellPreferences *gp) = 0;
    virtual bool SaveToPrefs(TCorvellPreferences *gp) = 0;

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    QString Hint() const { return statusTip(); }
    void SetHint(const QString &hint);
    int ImageIndex() const { return FImageIndex; }
    // Without AutoCheck a checkable action keeps its state when triggered; its Execute decides.
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool autoCheck);

    TCustomCvActionList *ActionList() const;
    // Called by the list when it takes or drops the action; the icon follows the list's images.
    void SetActionList(TCustomCvActionList *list);
    void UpdateIcon();

    // Renames the action as a designer would: unique within its owner, and the caption, script
    // name and internal id follow the name while they still match the old one.
    void SetName(const QString &name);
    static QString MakeUniqueName(const QObject *owner, const QString &name,
                                  const QObject *except = nullptr);

protected:
    void SetImageIndex(int index);
    // Variables gets the class's parameter name when nothing else was given.
    QString VariablesOr(const QString &defaultName);
    // The line goes to the macro recorder, unless the action is left out of macros.
    void Record(const QString &line) const;

private:
    static QObject *FindOwner(QObject *start);
    void Triggered(bool checked);

    QPointer<TCustomCvActionList> FActionList;
    int FImageIndex = -1;
    bool FAutoCheck = false;
};

class TAbstractAction : public TCustomAbstractAction
{
    Q_OBJECT

public:
    using TCustomAbstractAction::TCustomAbstractAction;
    using TCustomAbstractAction::SetImageIndex;
};

class TNopeAction : public TAbstractAction
{
    Q_OBJECT

public:
    using TAbstractAction::TAbstractAction;

    TPrepareNopeEvent OnPrepare;
    TPrepareNopeEvent BeforeSave;
    TApplyNopeEvent OnApply;
    TPrepareNopeEvent InternalPrepare;
    TPrepareNopeEvent InternalBeforeSave;
    TApplyNopeEvent InternalApply;

    bool RegisterInScript(pascal::ScriptEngine *engine) override;
    void Execute() override;
    QString GetDeclaration() override;
    QString GetSwitchSyntax() override;
    void ClearBindings() override;
    void ApplyText(const QString &text) override;
    void Apply() override;
    bool LoadFromPrefs(TCorvellPreferences *gp) override;
    bool SaveToPrefs(TCorvellPreferences *gp) override;
};

class TWidestringAction : public TAbstractAction
{
    Q_OBJECT

public:
    using TAbstractAction::TAbstractAction;

    QString Value;
    QString DefaultValue;
    TPrepareWideStringEvent OnPrepare;
    TPrepareWideStringEvent OnDefault;
    TPrepareWideStringEvent BeforeSave;
    TApplyWideStringEvent OnApply;
    TPrepareWideStringEvent InternalPrepare;
    TPrepareWideStringEvent InternalDefault;
    TPrepareWideStringEvent InternalBeforeSave;
    TApplyWideStringEvent InternalApply;

    void SetValue(const QString &value);

    bool RegisterInScript(pascal::ScriptEngine *engine) override;
    void Execute() override;
    QString GetDeclaration() override;
    QString GetSwitchSyntax() override;
    void ClearBindings() override;
    void ApplyText(const QString &text) override;
    void Apply() override;
    bool LoadFromPrefs(TCorvellPreferences *gp) override;
    bool SaveToPrefs(TCorvellPreferences *gp) override;
};

class TIntegerAction : public TAbstractAction
{
    Q_OBJECT

public:
    using TAbstractAction::TAbstractAction;

    int Value = 0;
    int DefaultValue = 0;
    // A smaller value, whoever gives it (a caller, a switch, a script, the preferences), is
    // raised to this one.
    int MinValue = std::numeric_limits<int>::min();
    TPrepareIntegerEvent OnPrepare;
    TPrepareIntegerEvent OnDefault;
    TPrepareIntegerEvent BeforeSave;
    TApplyIntegerEvent OnApply;
    TPrepareIntegerEvent InternalPrepare;
    TPrepareIntegerEvent InternalDefault;
    TPrepareIntegerEvent InternalBeforeSave;
    TApplyIntegerEvent InternalApply;

    void SetValue(int value);

    bool RegisterInScript(pascal::ScriptEngine *engine) override;
    void Execute() override;
    QString GetDeclaration() override;
    QString GetSwitchSyntax() override;
    void ClearBindings() override;
    void ApplyText(const QString &text) override;
    void Apply() override;
    bool LoadFromPrefs(TCorvellPreferences *gp) override;
    bool SaveToPrefs(TCorvellPreferences *gp) override;
};

class TBooleanAction : public TAbstractAction
{
    Q_OBJECT

public:
    using TAbstractAction::TAbstractAction;

    bool Value = false;
    bool DefaultValue = false;
    TPrepareBooleanEvent OnPrepare;
    TPrepareBooleanEvent OnDefault;
    TPrepareBooleanEvent BeforeSave;
    TApplyBooleanEvent OnApply;
    TPrepareBooleanEvent InternalPrepare;
    TPrepareBooleanEvent InternalDefault;
    TPrepareBooleanEvent InternalBeforeSave;
    TApplyBooleanEvent InternalApply;

    void SetValue(bool value);

    bool RegisterInScript(pascal::ScriptEngine *engine) override;
    void Execute() override;
    QString GetDeclaration() override;
    QString GetSwitchSyntax() override;
    void ClearBindings() override;
    void ApplyText(const QString &text) override;
    void Apply() override;
    bool LoadFromPrefs(TCorvellPreferences *gp) override;
    bool SaveToPrefs(TCorvellPreferences *gp) override;
};

class TRectAction : public TAbstractAction
{
    Q_OBJECT

public:
    using TAbstractAction::TAbstractAction;

    // Left, Top, Right and Bottom are the QRect's coordinates, all zero to start with.
    QRect Value{QPoint(0, 0), QPoint(0, 0)};
    QRect DefaultRect{QPoint(0, 0), QPoint(0, 0)};
    TPrepareRectEvent OnPrepare;
    TPrepareRectEvent OnDefault;
    TPrepareRectEvent BeforeSave;
    TApplyRectEvent OnApply;
    TPrepareRectEvent InternalPrepare;
    TPrepareRectEvent InternalDefault;
    TPrepareRectEvent InternalBeforeSave;
    TApplyRectEvent InternalApply;

    void SetValue(const QRect &value);

    bool RegisterInScript(pascal::ScriptEngine *engine) override;
    void Execute() override;
    QString GetDeclaration() override;
    QString GetSwitchSyntax() override;
    void ClearBindings() override;
    void ApplyText(const QString &text) override;
    void Apply() override;
    bool LoadFromPrefs(TCorvellPreferences *gp) override;
    bool SaveToPrefs(TCorvellPreferences *gp) override;

private:
    bool IsFirstRectOfItsList() const;
};

class TCheckAction : public TCustomAbstractAction
{
    Q_OBJECT

public:
    explicit TCheckAction(QObject *owner);
    TCheckAction(const QString &internalId, TCustomCvActionList *list);

    QString TrueCaption;
    QString FalseCaption;
    QString TrueHint;
    QString FalseHint;
    int TrueImageIndex = -1;
    int FalseImageIndex = -1;
    TPrepareNopeEvent OnPrepare;
    TPrepareBooleanEvent OnDefault;
    TPrepareBooleanEvent BeforeSave;
    TApplyNopeEvent OnTrueApply;
    TApplyNopeEvent OnFalseApply;
    TPrepareNopeEvent InternalPrepare;
    TPrepareBooleanEvent InternalDefault;
    TPrepareBooleanEvent InternalBeforeSave;
    TApplyNopeEvent InternalTrueApply;
    TApplyNopeEvent InternalFalseApply;

    // QAction::setChecked is the bare state: no macro line, no apply.
    bool Checked() const { return isChecked(); }
    void SetChecked(bool state);
    void Toggle();
    bool DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(bool state);

    bool RegisterInScript(pascal::ScriptEngine *engine) override;
    void Execute() override;
    QString GetDeclaration() override;
    QString GetSwitchSyntax() override;
    void ClearBindings() override;
    void ApplyText(const QString &text) override;
    void Apply() override;
    bool LoadFromPrefs(TCorvellPreferences *gp) override;
    bool SaveToPrefs(TCorvellPreferences *gp) override;

private:
    void ShowState();

    bool FDefaultValue = false;
};

// Command-line and script texts shared with the switch component.
QString TrimControls(const QString &text);
bool TextToBoolean(const QString &text);
