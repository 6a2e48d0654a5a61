/*
 * Builds the help window's two pages and fills the reference from live action objects.
 * AddActionList finds or creates the tab for one action list, and FillList turns its actions into
 * sorted entries. Picking an entry, changing tab and activating the window lead to ShowAction,
 * which reads the action again and rewrites the fields. The entries hold guarded pointers, so an
 * action that has been destroyed shows and runs nothing. The reference page has no layout: an
 * event filter passes its resizes to ArrangeReference.
 */
#include "shell/uHelpForm.h"

#include "shell/uScriptFrame.h"
#include "shell/uCvAppliMan.h"

#include "actions/uCvActionList.h"
#include "actions/uScriptAction.h"
#include "controls/ReadableColors.h"
#include "controls/uLinkEdit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>

namespace {

const QColor MoneyGreen(0xC0, 0xDC, 0xC0);
const QColor Silver(0xC0, 0xC0, 0xC0);

// Entries sort by label without regard to case.
class THelpEntry : public QListWidgetItem
{
public:
    THelpEntry(const QString &label, TCustomAbstractAction *action)
        : QListWidgetItem(label), Action(action) {}

    // QListWidget calls this to place items while sorting is on. Comparing by character code would
    // put "Exit" before "copy"; ignoring case puts "copy" first.
    bool operator<(const QListWidgetItem &other) const override
    {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }

    // The entry does not own its action. QPointer turns null when the action is destroyed, and
    // ActionOf's callers test for that before any use.
    QPointer<TCustomAbstractAction> Action;
};

TLinkEdit *NewField(QWidget *parent, const QRect &bounds, int pixelSize, const QColor &background)
{
    auto *edit = new TLinkEdit(parent);
    edit->setGeometry(bounds);
    edit->setFrameShape(QFrame::NoFrame);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    edit->setFont(font);
    if (background.isValid()) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, background);
        edit->setPalette(palette);
    }
    return edit;
}

void SetFieldText(TLinkEdit *edit, const QColor &color, bool bold, bool italic)
{
    QFont font = edit->font();
    font.setBold(bold);
    font.setItalic(italic);
    edit->setFont(font);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, color);
    edit->setPalette(palette);
}

} // namespace

THelpForm::THelpForm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Aide de Timeweld"));
    setGeometry(192, 124, 859, 640);
    // Below this the fields on the right would run into each other.
    setMinimumSize(640, 420);
    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPixelSize(14);
    setFont(sans);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    auto *fill = new QHBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Pages);
    Guide = new QTextBrowser;
    Guide->setObjectName(QStringLiteral("Guide"));
    Guide->setOpenExternalLinks(true);
    Guide->setSource(QUrl(GuideResource()));
    Pages->addTab(Guide, tr("Guide"));
    Reference = new QWidget;
    Reference->setObjectName(QStringLiteral("Reference"));
    Reference->installEventFilter(this);
    Pages->addTab(Reference, tr("Commandes et scripts"));

    pc = new QTabWidget(Reference);
    pc->setGeometry(8, 2, 321, 543);
    pc->setUsesScrollButtons(true);

    const QColor nameBackground = BackgroundLike(MoneyGreen, palette().color(QPalette::AlternateBase));
    leName = NewField(Reference, QRect(335, 10, 493, 49), 23, nameBackground);
    SetFieldText(leName, ReadableOn(Qt::blue, nameBackground), true, false);
    leHint = NewField(Reference, QRect(335, 59, 493, 74), 15, palette().color(QPalette::ToolTipBase));
    SetFieldText(leHint, palette().color(QPalette::ToolTipText), false, false);

    leSyntaxe = new QPlainTextEdit(Reference);
    leSyntaxe->setGeometry(335, 138, 493, 39);
    leSyntaxe->setReadOnly(true);
    leSyntaxe->setFrameShape(QFrame::NoFrame);
    leSyntaxe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leSyntaxe->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leSyntaxe->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont courier(QStringLiteral("Courier New"));
    courier.setPixelSize(17);
    courier.setStyleHint(QFont::TypeWriter);
    leSyntaxe->setFont(courier);
    // Room for the two lines of a two-state action's declaration, within the gap above leSwitch.
    leSyntaxe->document()->setDocumentMargin(1);
    // The field starts at y 138 and leSwitch at 187, which leaves 49 pixels. A line spacing of 20
    // gives 2 * 20 + 4 = 44; 22 still fits with 48, and below 18 the designed 39 applies.
    leSyntaxe->resize(leSyntaxe->width(), qMax(39, 2 * QFontMetrics(courier).lineSpacing() + 4));
    new TPascalHighlighter(leSyntaxe->document());

    const QColor switchBackground = BackgroundLike(Silver, palette().color(QPalette::Button));
    leSwitch = NewField(Reference, QRect(334, 187, 493, 35), 17, switchBackground);
    SetFieldText(leSwitch, ReadableOn(palette().color(QPalette::Text), switchBackground), false, false);
    leCommentaire = NewField(Reference, QRect(335, 226, 493, 307), 15, QColor());
    SetFieldText(leCommentaire, palette().color(QPalette::Text), false, true);

    // The first addTab also fires this, while its list is still empty; the current row is then -1
    // and ShowAction returns without touching the fields.
    connect(pc, &QTabWidget::currentChanged, this, [this] {
        if (QListWidget *lb = ActiveList())
            ShowAction(lb);
    });
}

void THelpForm::AddActionList(const QString &tabName, TCustomCvActionList *list)
{
    QListWidget *lb = nullptr;
    for (int i = 0; i < pc->count() && !lb; ++i) {
        if (pc->tabText(i) == tabName)
            lb = pc->widget(i)->findChild<QListWidget *>(QString(), Qt::FindDirectChildrenOnly);
    }
    if (lb) {
        // Refilling starts afresh so that a second build lists each action once.
        lb->clear();
    } else {
        auto *tab = new QWidget;
        tab->setObjectName(tabName);
        lb = new QListWidget(tab);
        lb->setSortingEnabled(true);
        auto *fill = new QHBoxLayout(tab);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(lb);
        pc->addTab(tab, tabName);
        // Taken after addTab, so the count includes the new tab: the first list is named lb1, the
        // second lb2.
        lb->setObjectName(QStringLiteral("lb") + QString::number(pc->count()));
        connect(lb, &QListWidget::currentRowChanged, this, [this, lb] { ShowAction(lb); });
        connect(lb, &QListWidget::itemDoubleClicked, this,
                [this, lb](QListWidgetItem *item) { RunEntry(lb, lb->row(item)); });
    }
    FillList(lb, list);
    // Filling shows the filled tab's first entry; the fields describe the active tab's.
    if (QListWidget *active = ActiveList(); active && active != lb)
        ShowAction(active);
}

// Appends without clearing, so a direct call on a filled list would add its entries a second time;
// AddActionList clears first. A null list leaves the widget and the fields as they are.
void THelpForm::FillList(QListWidget *lb, TCustomCvActionList *list)
{
    if (!list)
        return;
    // With the list's signals held back, choosing row 0 does not reach ShowAction through
    // currentRowChanged, so the direct call at the end is what fills the fields.
    const QSignalBlocker quiet(lb);
    for (QAction *a : list->Actions()) {
        if (auto *action = qobject_cast<TCustomAbstractAction *>(a))
            lb->addItem(new THelpEntry(EntryLabel(action), action));
    }
    if (lb->count() == 0)
        return;
    // Sorting has placed the entries by now, so row 0 is the first label in alphabetical order,
    // whatever order the actions were added in.
    lb->setCurrentRow(0);
    ShowAction(lb);
}

QString THelpForm::ShortCutText(const TCustomAbstractAction *action)
{
    return action->shortcut().toString(QKeySequence::PortableText);
}

// The command as the menus name it, in the interface's language; the script name, which scripts
// and switches use in every language, heads the fields beside the list.
QString THelpForm::EntryLabel(TCustomAbstractAction *action)
{
    QString name = action->Caption();
    // Drops the menu mnemonic but keeps a literal ampersand: "E&xit" becomes "Exit", and in "A &&
    // B" the first sign stays because another follows it while the second goes, giving "A & B".
    name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    if (name.isEmpty())
        name = action->ScriptName;
    const QString shortcut = ShortCutText(action);
    return shortcut.isEmpty() ? name : name + QStringLiteral(" (") + shortcut + QLatin1Char(')');
}

// The cast holds because FillList puts nothing but THelpEntry items in these lists. A row outside
// the list, such as -1 for no selection, gives a null item and so a null action.
TCustomAbstractAction *THelpForm::ActionOf(QListWidget *lb, int row)
{
    auto *entry = static_cast<THelpEntry *>(lb->item(row));
    return entry ? entry->Action.data() : nullptr;
}

void THelpForm::ShowAction(QListWidget *lb)
{
    // Without a live action the fields keep what they showed before.
    TCustomAbstractAction *action = ActionOf(lb, lb->currentRow());
    if (!action)
        return;
    leName->SetRichText(action->ScriptName + QStringLiteral("    <size 12><color Black>") + ShortCutText(action)
                        + QStringLiteral("</color></size>"));
    // A hint breaks its lines with CR LF, which the link edit would show as two breaks.
    leHint->SetRichText(action->Hint().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    leSyntaxe->setPlainText(action->GetDeclaration().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const QString syntax = action->Switch.isEmpty() ? QStringLiteral(" N/A ") : action->GetSwitchSyntax();
    leSwitch->SetRichText(QStringLiteral("<i>Switch:    </i><B><color Navy><size 10>") + syntax
                          + QStringLiteral("</size></color></B>"));
    leCommentaire->SetRichText(action->Comments.join(QStringLiteral("<br>")));
}

void THelpForm::RunEntry(QListWidget *lb, int row)
{
    if (TCustomAbstractAction *action = ActionOf(lb, row))
        action->Execute();
}

QListWidget *THelpForm::ActiveList() const
{
    QWidget *tab = pc->currentWidget();
    return tab ? tab->findChild<QListWidget *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString THelpForm::GuideResource()
{
    // Registers the compiled-in pages before a qrc address is used, which Qt needs when resources
    // come from a static library; repeated calls do no harm. The macro cannot be used inside a
    // namespace. Any language code but "En" gets the French guide.
    Q_INIT_RESOURCE(help);
    return LanguageCode == QLatin1String("En") ? QStringLiteral("qrc:/help/guide.en.html")
                                               : QStringLiteral("qrc:/help/guide.fr.html");
}

void THelpForm::ShowGuide()
{
    Pages->setCurrentWidget(Guide);
}

bool THelpForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Reference && event->type() == QEvent::Resize)
        ArrangeReference();
    return QWidget::eventFilter(watched, event);
}

void THelpForm::ArrangeReference()
{
    // On a page 859 wide and 600 high the fields get 859 - 335 - 8 = 516, pc becomes 600 - 2 - 8 =
    // 590 high and leCommentaire 600 - 226 - 8 = 366. The other fields keep their heights.
    const int height = Reference->height();
    pc->resize(pc->width(), height - pc->y() - 8);
    leCommentaire->resize(leCommentaire->width(), height - leCommentaire->y() - 8);
    const int width = Reference->width() - leName->x() - 8;
    for (QWidget *field : {static_cast<QWidget *>(leName), static_cast<QWidget *>(leHint),
                           static_cast<QWidget *>(leSwitch), static_cast<QWidget *>(leSyntaxe),
                           static_cast<QWidget *>(leCommentaire)}) {
        field->resize(width, field->height());
        field->update();
    }
}

// An empty std::function throws when called, hence the test. Hiding the window with hide() does
// not come through here.
void THelpForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (OnClose)
        OnClose();
}

void THelpForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // ActivationChange comes both when the window gains and when it loses activation; only the
    // gain matters. Reading the action again picks up a shortcut or hint changed meanwhile, while
    // the labels in the list stay as they were built.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (QListWidget *lb = ActiveList())
            ShowAction(lb);
    }
}
