/*
 * Lets one action be driven by a click, a script procedure, switch text or the preferences. For
 * the value types, clicks, scripts and text end in SetValue, which stores the value, records a
 * Pascal line in MacroTarget and calls Apply; loading writes Value directly and records nothing.
 * Clicks alone pass through the prepare hooks, which can refuse the run. Where both exist, the
 * public handler runs before its Internal counterpart. ScriptName is both the script procedure's
 * name and the preference key, so it must be set before registering, loading or saving.
 */
#include "actions/uScriptAction.h"

#include "actions/uCvActionList.h"

#include "controls/ErrorReport.h"
#include "pascal/ScriptEngine.h"

#include <QCoreApplication>
#include <QWidget>

// Recording is on while this points to an object; Record drops its line when it is null.
TMacroLines *MacroTarget = nullptr;

namespace {

const QString Indent = QStringLiteral("    ");

// These are Pascal's own words for the two values, so a recorded line can be compiled as it
// stands.
QString BooleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// A Pascal literal that reads back as exactly this text: apostrophes doubled, and control
// characters, which cannot stand inside quotes, written as #nn between quoted runs.
QString PascalLiteral(const QString &text)
{
    QString result;
    bool quoted = false;
    // quoted tells whether a quote is open. For a'b, a line feed and c the result is 'a''b'#10'c':
    // the line feed closes the first run, and c opens a new one.
    for (const QChar c : text) {
        if (c.unicode() < 32) {
            if (quoted)
                result += QLatin1Char('\'');
            quoted = false;
            result += QLatin1Char('#') + QString::number(c.unicode());
            continue;
        }
        if (!quoted)
            result += QLatin1Char('\'');
        quoted = true;
        result += c;
        if (c == QLatin1Char('\''))
            result += c;
    }
    if (quoted)
        result += QLatin1Char('\'');
    // Empty text never enters the loop, so its pair of quotes is supplied here; otherwise the
    // recorded call would have no argument.
    return result.isEmpty() ? QStringLiteral("''") : result;
}

// Base 10 is fixed, so 010 reads as 10 and 0x10 gives the fallback. A number outside the range of
// int, such as 3000000000, gives the fallback too.
int IntegerOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

// Binds a script procedure to the action; an action gone before the compiled program runs
// is skipped.
template <class Action, class Call>
bool RegisterBound(pascal::ScriptEngine *engine, const QString &declaration, Action *action, Call call)
{
    return engine->registerRoutine(declaration,
                                   [self = QPointer<Action>(action), call](pascal::ScriptCall &c) {
                                       if (self)
                                           call(self.data(), c);
                                   });
}

// A recorded rectangle reads Name(Rect(l,t,r,b)), so the function comes with the rectangle actions.
void RegisterRectFunction(pascal::ScriptEngine *engine)
{
    engine->registerRoutine(
        QStringLiteral("function Rect(ALeft, ATop, ARight, ABottom: Integer): TRect;"),
        [](pascal::ScriptCall &call) {
            // TCvScript declares TRect with the fields Left, Top, Right, Bottom, and the list
            // holds the coordinates in the same order.
            std::vector<pascal::Value> coords;
            for (int i = 0; i < 4; ++i)
                coords.push_back(pascal::Value::ordinal(call.intArg(i)));
            call.setResult(pascal::Value::list(std::move(coords)));
        });
}

// The typed classes share their protocol; only the value type and the store calls differ.
template <class Action, class V>
void ExecuteTyped(Action *action, V working)
{
    // A click brings no value of its own. With no prepare hook to supply one, the run ends here
    // and the current Value is kept.
    if (!action->OnPrepare && !action->InternalPrepare)
        return;
    // Both hooks get the same working value in turn, and a False from either one leaves Value, the
    // macro and the apply handlers untouched.
    if (action->OnPrepare && !action->OnPrepare(working))
        return;
    if (action->InternalPrepare && !action->InternalPrepare(working))
        return;
    action->SetValue(working);
}

// Runs the handlers on the stored value without recording, which is why loading can use it too.
// Value is read again for the second handler, so that one sees a change made by the first.
template <class Action>
void ApplyTyped(Action *action)
{
    if (action->OnApply)
        action->OnApply(action->Value);
    if (action->InternalApply)
        action->InternalApply(action->Value);
}

// defaultValue refers to the action's own field, so a default worked out by the hooks remains
// there after the load.
template <class Action, class V, class Read>
bool LoadTyped(Action *action, V &defaultValue, TCorvellPreferences *gp, Read read)
{
    try {
        if (action->OnDefault)
            action->OnDefault(defaultValue);
        if (action->InternalDefault)
            action->InternalDefault(defaultValue);
        action->Value = (gp->*read)(action->ScriptName, defaultValue);
        // Apply is called here and not SetValue, so loading preferences while a macro is recorded
        // adds no line to it.
        if (action->ApplyWhenLoad)
            action->Apply();
        return true;
    } catch (...) {
        // An exception becomes a plain False, so the list's loop over its actions goes on with the
        // next one.
        return false;
    }
}

// The hooks run just before the write and are given Value itself; TCheckAction hands its hooks a
// copy instead.
template <class Action, class Write>
bool SaveTyped(Action *action, TCorvellPreferences *gp, Write write)
{
    try {
        if (action->BeforeSave)
            action->BeforeSave(action->Value);
        if (action->InternalBeforeSave)
            action->InternalBeforeSave(action->Value);
        return (gp->*write)(action->ScriptName, action->Value);
    } catch (...) {
        return false;
    }
}

// Only the Internal hooks are emptied; OnPrepare, OnDefault, BeforeSave and OnApply stay
// connected.
template <class Action>
void ClearTypedHooks(Action *action)
{
    action->InternalPrepare = nullptr;
    action->InternalDefault = nullptr;
    action->InternalBeforeSave = nullptr;
    action->InternalApply = nullptr;
}

} // namespace

// Cuts every character up to code 32 from both ends, so control characters go as well as blanks.
// Text made only of these becomes empty, because first then meets last.
QString TrimControls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

// Accepts the English and French words in upper or lower case, and otherwise a number other than
// 0. VRAI and -1 are true, while 0, yes and empty text are false.
bool TextToBoolean(const QString &text)
{
    const QString word = TrimControls(text).toLower();
    if (word == QLatin1String("true") || word == QLatin1String("vrai") || word == QLatin1String("t")
        || word == QLatin1String("v"))
        return true;
    return IntegerOr(word, 0) != 0;
}

void TMacroLines::Add(const QString &line)
{
    // The trip through the local 8-bit encoding replaces characters it cannot hold. The stored
    // line and the one sent with LineAdded are therefore the same text.
    const QString narrow = QString::fromLocal8Bit(line.toLocal8Bit());
    FLines << narrow;
    emit LineAdded(narrow);
}

// ---------------------------------------------------------------------------------------------

TCustomCvActionList *TCustomAbstractAction::ActionList() const
{
    return FActionList;
}

TCustomAbstractAction::TCustomAbstractAction(QObject *owner)
    : QAction(FindOwner(owner))
{
    // Menus, buttons and shortcuts all arrive through this one signal, and Triggered passes them
    // to the virtual Execute.
    connect(this, &QAction::triggered, this, &TCustomAbstractAction::Triggered);
}

// The list only serves as the start for finding a parent, which may be a widget above it, so
// AddAction is still needed to make the action a member. With a null list the action has no parent
// and stands alone.
TCustomAbstractAction::TCustomAbstractAction(const QString &internalId, TCustomCvActionList *list)
    : TCustomAbstractAction(static_cast<QObject *>(list))
{
    InternalId = internalId;
    if (list)
        list->AddAction(this);
    Category = QStringLiteral("internal");
}

// Climbs to the nearest widget, or to the topmost object when there is none. The result becomes
// the action's parent, and MakeUniqueName compares names among that parent's children.
QObject *TCustomAbstractAction::FindOwner(QObject *start)
{
    QObject *top = start;
    for (QObject *o = start; o; o = o->parent()) {
        if (o->isWidgetType())
            return o;
        top = o;
    }
    return top;
}

void TCustomAbstractAction::Triggered(bool checked)
{
    // Qt has already flipped the check mark when triggered arrives. It is put back so that Execute
    // decides: without this, TCheckAction would toggle a second time and end in the state it
    // started from.
    if (isCheckable() && !FAutoCheck)
        QAction::setChecked(!checked);
    Execute();
}

// InternalId is left alone, so FindByInternalId still finds the action afterwards.
void TCustomAbstractAction::ClearBindings()
{
    Category.clear();
    ScriptName.clear();
    setShortcuts(QList<QKeySequence>());
}

void TCustomAbstractAction::SetHint(const QString &hint)
{
    setToolTip(hint);
    setStatusTip(hint);
}

void TCustomAbstractAction::SetAutoCheck(bool autoCheck)
{
    FAutoCheck = autoCheck;
    // Turning auto-check off later does not take the checkable state away again.
    if (autoCheck)
        setCheckable(true);
}

// Sets only the action's side of the link. AddAction and RemoveAction call it along with changing
// their own list, so calling it alone would leave the two sides in disagreement.
void TCustomAbstractAction::SetActionList(TCustomCvActionList *list)
{
    FActionList = list;
    UpdateIcon();
}

void TCustomAbstractAction::UpdateIcon()
{
    // An action taken out of its list keeps the icon it last had.
    if (!FActionList)
        return;
    const QList<QIcon> &images = FActionList->Images();
    // An index outside the list, such as -1 or 5 with three images, gives an empty icon.
    setIcon(FImageIndex >= 0 && FImageIndex < images.size() ? images.at(FImageIndex) : QIcon());
}

void TCustomAbstractAction::SetImageIndex(int index)
{
    // TCheckAction sets the index at each ShowState, so this test keeps OnImageChanged to real
    // changes.
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    UpdateIcon();
    if (OnImageChanged && FActionList)
        OnImageChanged(FActionList->Images(), index);
}

void TCustomAbstractAction::SetName(const QString &name)
{
    // The action itself is left out of the comparison, or setting its present name again would add
    // a number to it.
    const QString unique = MakeUniqueName(parent(), name, this);
    const QString old = objectName();
    // Caption and script name follow the object name, less its first two characters, only while
    // they still match it. Going from acOpen to acLoad turns the caption Open into Load, but a
    // caption set by hand stays.
    if (Caption() == old.mid(2))
        SetCaption(unique.mid(2));
    if (ScriptName == old.mid(2))
        ScriptName = unique.mid(2);
    if (InternalId == old)
        InternalId = unique;
    setObjectName(unique);
}

QString TCustomAbstractAction::MakeUniqueName(const QObject *owner, const QString &name,
                                              const QObject *except)
{
    auto taken = [&](const QString &candidate) {
        if (!owner)
            return false;
        // A sibling's name with an underscore at its end blocks the name without it. Case is
        // ignored, as it is in Pascal identifiers.
        const QString underscored = candidate + QLatin1Char('_');
        for (const QObject *child : owner->children()) {
            if (child == except)
                continue;
            if (child->objectName().compare(candidate, Qt::CaseInsensitive) == 0
                || child->objectName().compare(underscored, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    QString candidate = name;
    // Numbering starts at 2: with siblings acOpen and acOpen2_, a request for acOpen finds acOpen
    // and acOpen2 taken and returns acOpen3.
    for (int i = 2; taken(candidate); ++i)
        candidate = name + QString::number(i);
    return candidate;
}

// The default is stored, not just returned, so the declaration and the switch syntax show the same
// parameter name.
QString TCustomAbstractAction::VariablesOr(const QString &defaultName)
{
    if (Variables.isEmpty())
        Variables = defaultName;
    return Variables;
}

void TCustomAbstractAction::Record(const QString &line) const
{
    if (MacroTarget && Recordable)
        MacroTarget->Add(line);
}

// ---------------------------------------------------------------------------------------------

bool TNopeAction::RegisterInScript(pascal::ScriptEngine *engine)
{
    // A script call goes straight to Apply, so it passes by the prepare hooks and writes no macro
    // line.
    return RegisterBound(engine, GetDeclaration(), this,
                         [](TNopeAction *a, pascal::ScriptCall &) { a->Apply(); });
}

void TNopeAction::Execute()
{
    // Written before the prepare events, so a refused run still leaves its line.
    Record(Indent + ScriptName + QLatin1Char(';'));
    if (OnPrepare && !OnPrepare())
        return;
    if (InternalPrepare && !InternalPrepare())
        return;
    Apply();
}

QString TNopeAction::GetDeclaration()
{
    return QStringLiteral("procedure ") + ScriptName + QLatin1Char(';');
}

QString TNopeAction::GetSwitchSyntax()
{
    return QLatin1Char('/') + Switch;
}

void TNopeAction::ClearBindings()
{
    TAbstractAction::ClearBindings();
    InternalPrepare = nullptr;
    InternalBeforeSave = nullptr;
    InternalApply = nullptr;
}

// The command takes no value, so the text of a switch is ignored and its presence alone runs the
// action.
void TNopeAction::ApplyText(const QString &)
{
    Apply();
}

void TNopeAction::Apply()
{
    if (OnApply)
        OnApply();
    if (InternalApply)
        InternalApply();
}

// There is no value to read; the action takes part only so that ApplyWhenLoad can run it while
// preferences load.
bool TNopeAction::LoadFromPrefs(TCorvellPreferences *)
{
    try {
        if (ApplyWhenLoad)
            Apply();
        return true;
    } catch (...) {
        return false;
    }
}

// Nothing is written to the store; only the two save hooks run.
bool TNopeAction::SaveToPrefs(TCorvellPreferences *)
{
    try {
        if (BeforeSave)
            BeforeSave();
        if (InternalBeforeSave)
            InternalBeforeSave();
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

void TWidestringAction::SetValue(const QString &value)
{
    // Value comes first because Apply reads it. The line is recorded before Apply, so lines from
    // other actions started by a handler come after it.
    Value = value;
    Record(Indent + ScriptName + QLatin1Char('(') + PascalLiteral(value) + QStringLiteral(");"));
    Apply();
}

bool TWidestringAction::RegisterInScript(pascal::ScriptEngine *engine)
{
    // Script calls use SetValue, so they are recorded like clicks when a macro target is set, but
    // they skip the prepare hooks.
    return RegisterBound(engine, GetDeclaration(), this, [](TWidestringAction *a, pascal::ScriptCall &c) {
        a->SetValue(c.stringArg(0));
    });
}

void TWidestringAction::Execute()
{
    // The hooks start from an empty string, not from the current Value.
    ExecuteTyped(this, QString());
}

QString TWidestringAction::GetDeclaration()
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(const ")
        + VariablesOr(QStringLiteral("aWidestring")) + QStringLiteral(":widestring);");
}

QString TWidestringAction::GetSwitchSyntax()
{
    return QLatin1Char('/') + Switch + QLatin1Char('=') + VariablesOr(QStringLiteral("aWidestring"));
}

void TWidestringAction::ClearBindings()
{
    TAbstractAction::ClearBindings();
    ClearTypedHooks(this);
}

void TWidestringAction::ApplyText(const QString &text)
{
    // Taken as it is: blanks at either end stay part of the value.
    SetValue(text);
}

void TWidestringAction::Apply()
{
    ApplyTyped(this);
}

bool TWidestringAction::LoadFromPrefs(TCorvellPreferences *gp)
{
    return LoadTyped(this, DefaultValue, gp, &TCorvellPreferences::ReadString);
}

bool TWidestringAction::SaveToPrefs(TCorvellPreferences *gp)
{
    return SaveTyped(this, gp, &TCorvellPreferences::WriteString);
}

// ---------------------------------------------------------------------------------------------

void TIntegerAction::SetValue(int value)
{
    // A number below the minimum is raised to it, so with MinValue 1 a call with -5 stores 1, and
    // the handlers see 1.
    Value = std::max(value, MinValue);
    Record(Indent + ScriptName + QLatin1Char('(') + QString::number(value) + QStringLiteral(");"));
    Apply();
}

bool TIntegerAction::RegisterInScript(pascal::ScriptEngine *engine)
{
    return RegisterBound(engine, GetDeclaration(), this, [](TIntegerAction *a, pascal::ScriptCall &c) {
        a->SetValue(int(c.intArg(0)));
    });
}

void TIntegerAction::Execute()
{
    ExecuteTyped(this, 0);
}

QString TIntegerAction::GetDeclaration()
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(const ")
        + VariablesOr(QStringLiteral("aInteger")) + QStringLiteral(":integer);");
}

QString TIntegerAction::GetSwitchSyntax()
{
    return QLatin1Char('/') + Switch + QLatin1Char('=') + VariablesOr(QStringLiteral("aInteger"));
}

void TIntegerAction::ClearBindings()
{
    TAbstractAction::ClearBindings();
    ClearTypedHooks(this);
}

void TIntegerAction::ApplyText(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // Text such as 12px, or a number too large for int, is reported to the user and changes
    // nothing, while blanks around a number are accepted.
    if (!ok) {
        errorreport::ShowUsageError(QCoreApplication::translate("TIntegerAction", "%1 attend un nombre entier, pas \"%2\" : la valeur %3 est gardée.")
                                   .arg(ScriptName, text)
                                   .arg(Value));
        return;
    }
    SetValue(value);
}

void TIntegerAction::Apply()
{
    ApplyTyped(this);
}

bool TIntegerAction::LoadFromPrefs(TCorvellPreferences *gp)
{
    const bool loaded = LoadTyped(this, DefaultValue, gp, &TCorvellPreferences::ReadInteger);
    // LoadTyped stores what it read without a lower limit. With MinValue 1 and a stored 0, the
    // handlers first run with 0 if ApplyWhenLoad is set, then again with 1. The raise does not
    // alter the result returned.
    if (Value < MinValue) {
        Value = MinValue;
        if (ApplyWhenLoad)
            Apply();
    }
    return loaded;
}

bool TIntegerAction::SaveToPrefs(TCorvellPreferences *gp)
{
    return SaveTyped(this, gp, &TCorvellPreferences::WriteInteger);
}

// ---------------------------------------------------------------------------------------------

void TBooleanAction::SetValue(bool value)
{
    Value = value;
    Record(Indent + ScriptName + QLatin1Char('(') + BooleanText(value) + QStringLiteral(");"));
    Apply();
}

bool TBooleanAction::RegisterInScript(pascal::ScriptEngine *engine)
{
    return RegisterBound(engine, GetDeclaration(), this, [](TBooleanAction *a, pascal::ScriptCall &c) {
        a->SetValue(c.boolArg(0));
    });
}

void TBooleanAction::Execute()
{
    ExecuteTyped(this, false);
}

QString TBooleanAction::GetDeclaration()
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(const ")
        + VariablesOr(QStringLiteral("aBoolean")) + QStringLiteral(":Boolean);");
}

QString TBooleanAction::GetSwitchSyntax()
{
    return QLatin1Char('/') + Switch + QLatin1Char('=') + VariablesOr(QStringLiteral("aBoolean"));
}

void TBooleanAction::ClearBindings()
{
    TAbstractAction::ClearBindings();
    ClearTypedHooks(this);
}

void TBooleanAction::ApplyText(const QString &text)
{
    // A word that is not recognised counts as False and still runs the handlers; no message is
    // shown as for integers.
    SetValue(TextToBoolean(text));
}

void TBooleanAction::Apply()
{
    ApplyTyped(this);
}

bool TBooleanAction::LoadFromPrefs(TCorvellPreferences *gp)
{
    return LoadTyped(this, DefaultValue, gp, &TCorvellPreferences::ReadBool);
}

bool TBooleanAction::SaveToPrefs(TCorvellPreferences *gp)
{
    return SaveTyped(this, gp, &TCorvellPreferences::WriteBool);
}

// ---------------------------------------------------------------------------------------------

void TRectAction::SetValue(const QRect &value)
{
    Value = value;
    // right() and bottom() are the last points inside the rectangle: one at 10,20 of size 100 by
    // 50 is written Rect(10,20,109,69). The script side passes these numbers to setCoords, which
    // gives the same rectangle back.
    Record(Indent + ScriptName + QStringLiteral("(Rect(") + QString::number(value.left())
           + QLatin1Char(',') + QString::number(value.top()) + QLatin1Char(',')
           + QString::number(value.right()) + QLatin1Char(',') + QString::number(value.bottom())
           + QStringLiteral("));"));
    Apply();
}

bool TRectAction::RegisterInScript(pascal::ScriptEngine *engine)
{
    const bool registered = RegisterBound(engine, GetDeclaration(), this, [](TRectAction *a, pascal::ScriptCall &c) {
        auto coordinate = [&c](const char *name) {
            // Fields are found by name, not by position, and a missing one reads as 0.
            const pascal::Value *field = c.field(0, QLatin1String(name));
            return field ? int(field->toInt()) : 0;
        };
        QRect rect;
        rect.setCoords(coordinate("Left"), coordinate("Top"), coordinate("Right"), coordinate("Bottom"));
        a->SetValue(rect);
    });
    if (registered && IsFirstRectOfItsList())
        RegisterRectFunction(engine);
    return registered;
}

// One registration of Rect per list: the engine would report every further one as refused.
bool TRectAction::IsFirstRectOfItsList() const
{
    // Without a list there is no other action to share with, so this one brings Rect itself.
    if (!ActionList())
        return true;
    for (QAction *a : ActionList()->Actions()) {
        if (qobject_cast<TRectAction *>(a))
            return a == this;
    }
    return true;
}

void TRectAction::Execute()
{
    // Built from two points to make all four coordinates 0; a default QRect has -1 for right and
    // bottom.
    ExecuteTyped(this, QRect(QPoint(0, 0), QPoint(0, 0)));
}

QString TRectAction::GetDeclaration()
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(const ")
        + VariablesOr(QStringLiteral("aRect")) + QStringLiteral(":TRect);");
}

QString TRectAction::GetSwitchSyntax()
{
    return QLatin1Char('/') + Switch + QLatin1Char('=') + VariablesOr(QStringLiteral("aRect"));
}

void TRectAction::ClearBindings()
{
    TAbstractAction::ClearBindings();
    ClearTypedHooks(this);
}

void TRectAction::ApplyText(const QString &text)
{
    const QString trimmed = TrimControls(text);
    // Text without parentheses or with fewer than three commas is dropped: Value stays and no
    // handler runs.
    if (!trimmed.startsWith(QLatin1Char('(')) || !trimmed.endsWith(QLatin1Char(')'))
        || trimmed.count(QLatin1Char(',')) < 3)
        return;
    const QString inner = trimmed.mid(1, trimmed.size() - 2);
    int coords[4];
    qsizetype start = 0;
    for (int i = 0; i < 4; ++i) {
        // The fourth part runs to the end of the text. For 10, 20,x,40 the first three end at 2, 6
        // and 8, giving 10, 20, 0 and 40, since x is no number.
        const qsizetype comma = i < 3 ? inner.indexOf(QLatin1Char(','), start) : inner.size();
        coords[i] = IntegerOr(TrimControls(inner.mid(start, comma - start)), 0);
        start = comma + 1;
    }
    QRect rect;
    rect.setCoords(coords[0], coords[1], coords[2], coords[3]);
    SetValue(rect);
}

void TRectAction::Apply()
{
    ApplyTyped(this);
}

bool TRectAction::LoadFromPrefs(TCorvellPreferences *gp)
{
    return LoadTyped(this, DefaultRect, gp, &TCorvellPreferences::ReadRect);
}

bool TRectAction::SaveToPrefs(TCorvellPreferences *gp)
{
    return SaveTyped(this, gp, &TCorvellPreferences::WriteRect);
}

// ---------------------------------------------------------------------------------------------

TCheckAction::TCheckAction(QObject *owner)
    : TCustomAbstractAction(owner)
{
    // The check state takes effect only on a checkable action, and Apply chooses its handlers by
    // that state.
    setCheckable(true);
}

TCheckAction::TCheckAction(const QString &internalId, TCustomCvActionList *list)
    : TCustomAbstractAction(internalId, list)
{
    setCheckable(true);
}

void TCheckAction::SetChecked(bool state)
{
    // The state is set first because Apply reads it. Setting the state it already has still
    // records a line and runs the handlers again.
    QAction::setChecked(state);
    // The script page's own toggle would otherwise write into the macro being recorded.
    if (ScriptName != QLatin1String("Script"))
        Record(Indent + QStringLiteral("set") + ScriptName + QLatin1Char('(') + BooleanText(state)
               + QStringLiteral(");"));
    Apply();
}

void TCheckAction::Toggle()
{
    SetChecked(!Checked());
}

// The default becomes the current state at once, caption and image included, but no handler runs
// and nothing is recorded.
void TCheckAction::SetDefaultValue(bool state)
{
    FDefaultValue = state;
    QAction::setChecked(state);
    ShowState();
}

void TCheckAction::ShowState()
{
    const bool state = Checked();
    setText(state ? TrueCaption : FalseCaption);
    SetHint(state ? TrueHint : FalseHint);
    SetImageIndex(state ? TrueImageIndex : FalseImageIndex);
}

bool TCheckAction::RegisterInScript(pascal::ScriptEngine *engine)
{
    try {
        const QString setter = QStringLiteral("procedure set") + ScriptName
            + QStringLiteral("(const aBoolean:Boolean);");
        const QString toggle = QStringLiteral("procedure ") + ScriptName + QLatin1Char(';');
        // With the script name Grid, a script can call setGrid(True) or just Grid to toggle. If
        // the engine refuses the first, the second is not registered.
        return RegisterBound(engine, setter, this,
                             [](TCheckAction *a, pascal::ScriptCall &c) { a->SetChecked(c.boolArg(0)); })
            && RegisterBound(engine, toggle, this,
                             [](TCheckAction *a, pascal::ScriptCall &) { a->Toggle(); });
    } catch (...) {
        return false;
    }
}

void TCheckAction::Execute()
{
    if (OnPrepare && !OnPrepare())
        return;
    if (InternalPrepare && !InternalPrepare())
        return;
    // The line is recorded inside SetChecked, after the hooks have agreed, and it names the
    // resulting state, so a replay does not depend on the state it starts from.
    Toggle();
}

// Two declarations in one text, parted by a line break; unlike the other actions, this one does
// not register its procedures from this text.
QString TCheckAction::GetDeclaration()
{
    return QStringLiteral("procedure set") + ScriptName + QStringLiteral("(const ")
        + VariablesOr(QStringLiteral("fisTrue")) + QStringLiteral(":Boolean);\r\nprocedure ")
        + ScriptName + QLatin1Char(';');
}

QString TCheckAction::GetSwitchSyntax()
{
    // Three forms are listed: for a switch named grid the text reads /grid +grid -grid.
    return QLatin1Char('/') + Switch + QStringLiteral(" +") + Switch + QStringLiteral(" -") + Switch;
}

void TCheckAction::ClearBindings()
{
    TCustomAbstractAction::ClearBindings();
    InternalPrepare = nullptr;
    InternalDefault = nullptr;
    InternalBeforeSave = nullptr;
    InternalTrueApply = nullptr;
    InternalFalseApply = nullptr;
}

void TCheckAction::ApplyText(const QString &text)
{
    SetChecked(TextToBoolean(text));
}

void TCheckAction::Apply()
{
    if (Checked()) {
        if (OnTrueApply)
            OnTrueApply();
        if (InternalTrueApply)
            InternalTrueApply();
    } else {
        if (OnFalseApply)
            OnFalseApply();
        if (InternalFalseApply)
            InternalFalseApply();
    }
    // Comes after the handlers, so the caption, hint and image fit the state even if a handler
    // changed it.
    ShowState();
}

bool TCheckAction::LoadFromPrefs(TCorvellPreferences *gp)
{
    try {
        if (OnDefault)
            OnDefault(FDefaultValue);
        if (InternalDefault)
            InternalDefault(FDefaultValue);
        // Sets the mark without SetChecked, so loading records nothing, and the handlers run only
        // with ApplyWhenLoad. ShowState is needed here because Apply may not follow.
        QAction::setChecked(gp->ReadBool(ScriptName, FDefaultValue));
        ShowState();
        if (ApplyWhenLoad)
            Apply();
        return true;
    } catch (...) {
        return false;
    }
}

bool TCheckAction::SaveToPrefs(TCorvellPreferences *gp)
{
    try {
        // The hooks work on a copy, so a value changed for the store leaves the visible check mark
        // alone.
        bool copy = Checked();
        if (BeforeSave)
            BeforeSave(copy);
        if (InternalBeforeSave)
            InternalBeforeSave(copy);
        return gp->WriteBool(ScriptName, copy);
    } catch (...) {
        return false;
    }
}
