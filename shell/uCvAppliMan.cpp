/*
 * Runs the shell around a main window: it creates the page panels and the help window, connects
 * the built-in actions to them, and opens web, mail and documentation links. A window first gets a
 * manager, then the actions are created or declared, found by id and bound to hooks; from then on,
 * checking or unchecking an action shows or hides its page. The script, about and options pages
 * share one scrolling panel, so opening one closes the others, while the custom page has a panel
 * of its own. An event filter on the host, the panels and the frames keeps everything placed as
 * sizes change.
 */
#include "shell/uCvAppliMan.h"

#include "shell/uAbout.h"
#include "shell/uHelpForm.h"
#include "shell/uScriptFrame.h"

#include "actions/uCvScript.h"
#include "actions/uScriptAction.h"
#include "actions/uSuperAction.h"
#include "controls/ReadableColors.h"
#include "controls/uLinkEdit.h"
#include "platform/PlatformBrowser.h"
#include "platform/PlatformLauncher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDate>
#include <QFileInfo>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

QString VersionNumber;
QString LanguageCode;
QString FullTitle;
QString ReleaseDate;

namespace {

const QString ProductName = QStringLiteral("Timeweld");
const QString MakerName = QStringLiteral("Corvell");
const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor Maroon(0x80, 0x00, 0x00);
// QT_TRANSLATE_NOOP only marks the text for translation; the lookup happens at tr(CloseHint). The
// context must stay the class name, since that is where tr searches.
const char *const CloseHint = QT_TRANSLATE_NOOP("TCvAppliMan", "Cliquez pour fermer cette page\r\net retourner à l'application");
const char *const CloseLinkText = QT_TRANSLATE_NOOP("TCvAppliMan", "Tapez %1 pour quitter cette page ou <link %2>cliquez ici</link>.");
// These ids are written into the link markup and come back in CustomLinkHint and CustomLinkClick,
// which compare them exactly.
const QString CloseAbout = QStringLiteral("closeAbout");
const QString CloseOptions = QStringLiteral("closeOptions");
const QString Documentation = QStringLiteral("doc");

bool IsWebAddress(const QString &address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A configured web page, else the README installed with the program, else nothing (the help
// page stands in for it).
QString DefaultDocumentation()
{
    const QString page = QStringLiteral(TIMEWELD_DOCUMENTATION_PAGE);
    if (!page.isEmpty())
        return page;
    const QFileInfo readme(QCoreApplication::applicationDirPath() + QStringLiteral("/" TIMEWELD_DOC_FROM_BIN "/README.md"));
    return readme.isFile() ? readme.canonicalFilePath() : QString();
}

void ComputeApplicationStrings()
{
    VersionNumber = ProgramVersion();
    // The translation in use names its own language.
    LanguageCode = QCoreApplication::translate("TCvAppliMan", "Fr");
    FullTitle = ProductName + QLatin1Char(' ') + VersionNumber + QLatin1Char(' ') + LanguageCode;
    // The day this build was made, written the one way every language reads alike.
    ReleaseDate = QDate::fromString(QStringLiteral(__DATE__).simplified(), QStringLiteral("MMM d yyyy")).toString(Qt::ISODate);
}

constexpr int PageMargin = 16;

QFrame *NewPanel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, BackgroundLike(Silver, palette.color(QPalette::Mid)));
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    panel->hide();
    return panel;
}

// The pages keep the size they are drawn at: on a window smaller than a page (a small screen at
// twice the scale), the panel scrolls over it.
QFrame *NewScrollingPanel(QWidget *parent, QWidget *&sheet)
{
    auto *panel = new QScrollArea(parent);
    panel->setFrameShape(QFrame::NoFrame);
    sheet = new QWidget;
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, BackgroundLike(Silver, palette.color(QPalette::Mid)));
    sheet->setPalette(palette);
    // The scroll area takes ownership of the sheet and turns on its background filling, which
    // NewPanel has to do by hand. The area is not set to resize its widget, so the sheet keeps the
    // size PagePanelResize gives it.
    panel->setWidget(sheet);
    panel->hide();
    return panel;
}

// A page larger than its panel gets a negative position and is cut equally on both sides: 626 wide
// in a panel of 600 starts at -13. This matters for the custom panel, which does not scroll.
void Centre(QWidget *page, const QWidget *panel)
{
    page->move((panel->width() - page->width()) / 2, (panel->height() - page->height()) / 2);
}

void ShowInFront(QWidget *widget)
{
    widget->show();
    widget->raise();
}

// Gives null both when the id is absent and when the action found has another type, so the results
// must be tested before use.
template <class Action>
Action *Find(const TCvAppliMan *list, const char *id)
{
    return qobject_cast<Action *>(list->FindByInternalId(QLatin1String(id)));
}

template <class Action>
Action *Create(TCvAppliMan *list, const char *id, const QString &caption, const QKeySequence &shortcut)
{
    auto *action = new Action(QLatin1String(id), list);
    action->setObjectName(QLatin1String(id));
    // Skips the two-letter prefix: "caScript" becomes "Script". An id must therefore have at least
    // two characters.
    action->ScriptName = QLatin1String(id + 2);
    action->SetCaption(caption);
    action->setShortcut(shortcut);
    action->ApplyWhenLoad = false;
    return action;
}

// Both state captions get the same text, so neither state calls for a different one.
TCheckAction *CreatePage(TCvAppliMan *list, const char *id, const QString &caption, const QKeySequence &shortcut)
{
    auto *action = Create<TCheckAction>(list, id, caption, shortcut);
    action->TrueCaption = caption;
    action->FalseCaption = caption;
    // A page is never open at start, whatever was stored.
    action->IncludePrefs = false;
    action->SetDefaultValue(false);
    return action;
}

} // namespace

QString ProgramVersion()
{
    return QString::asprintf("%d.%d.%d", 2, 4, 4);
}

QString DefaultMuxerDownloadPage()
{
    return QStringLiteral("https://mkvtoolnix.download/downloads.html");
}

TCvAppliMan::TCvAppliMan(QObject *owner)
    : TCvActionComponent(owner),
      FEMailAddress(QStringLiteral("timeweld@corvell.example")),
      FHomePageUrl(QStringLiteral(TIMEWELD_HOME_PAGE)),
      FDocumentationUrl(DefaultDocumentation()),
      FForumUrl(QStringLiteral(TIMEWELD_FORUM_PAGE))
{
    // With an owner that is not a widget, the manager stays without panels, frames, script or
    // switch. Methods that can be reached in that state test FPagePanel or the pointer they need.
    auto *window = qobject_cast<QWidget *>(owner);
    if (!window)
        return;
    // Computed once for the process, with the translation active at that moment; installing a
    // translator later leaves LanguageCode and FullTitle as they are.
    if (FullTitle.isEmpty())
        ComputeApplicationStrings();

    FWinControl = window;
    QWidget *sheet = nullptr;
    FPagePanel = NewScrollingPanel(window, sheet);
    FPageSheet = sheet;
    FPagePanel->setObjectName(QStringLiteral("PagePanel"));
    FCustomPanel = NewPanel(window);
    FCustomPanel->setObjectName(QStringLiteral("CustomPanel"));

    FHelpForm = new THelpForm(window);

    FAboutFrame = new TAboutFrame(FPageSheet);
    FAboutFrame->hide();
    FAboutFrame->leInfos->OnUrlHint = [this](const QString &link, QString &hint) { UrlHint(link, hint); };
    FAboutFrame->leInfos->OnUrlClick = [this](const QString &link) { UrlClick(link); };
    FAboutFrame->leInfos->OnMailHint = [this](const QString &link, QString &hint) { MailHint(link, hint); };
    FAboutFrame->leInfos->OnMailClick = [this](const QString &link) { MailClick(link); };
    FAboutFrame->leInfos->OnCustomLinkHint = [this](const QString &link, QString &hint) { CustomLinkHint(link, hint); };
    FAboutFrame->leInfos->OnCustomLinkClick = [this](const QString &link) { CustomLinkClick(link); };
    FAboutFrame->leClose->OnCustomLinkHint = [this](const QString &link, QString &hint) { CustomLinkHint(link, hint); };
    FAboutFrame->leClose->OnCustomLinkClick = [this](const QString &link) { CustomLinkClick(link); };
    // The page's own constructor gives only a first position. Here a 193 x 49 link on the 626 x
    // 357 page moves to (417, 292), which is 16 pixels from both edges.
    PlaceAboutCloseLink();
    FAboutFrame->installEventFilter(this);

    FScriptFrame = new TScriptFrame(FPageSheet);
    FScriptFrame->hide();

    FSwitch = new TCvSwitch(this);
    SetPascalScript(FScriptFrame->CvScript);

    // The panels are watched only now because PagePanelResize uses the about and script frames
    // without testing them.
    FPagePanel->installEventFilter(this);
    FCustomPanel->installEventFilter(this);
    // When the help window closes by itself, its action must be unchecked too, or it would still
    // count as open. The action is found after this constructor ends, hence the test at call time.
    FHelpForm->OnClose = [this] {
        if (caHelp)
            caHelp->SetChecked(false);
    };

    // Waits on the sheet until SetOptionsFrame moves it into the options frame.
    FOptionsCloseLink = new TLinkEdit(FPageSheet);
    FOptionsCloseLink->setObjectName(QStringLiteral("OptionsCloseLink"));
    FOptionsCloseLink->hide();
}

TCvAppliMan::~TCvAppliMan()
{
    // The pages live in the window's widget tree; they belong to this component all the same.
    // The window's own frames go back to the window rather than down with the panels.
    delete FOptionsCloseLink;
    // Must come before the panels are deleted, since a QWidget deletes its children. If the window
    // is already gone, FWinControl is null and the step is skipped.
    for (QWidget *frame : {FOptionsFrame.data(), FCustomFrame.data()}) {
        if (frame && FWinControl) {
            frame->hide();
            frame->setParent(FWinControl);
        }
    }
    delete FHelpForm;
    delete FPagePanel;
    delete FCustomPanel;
}

// Keeps the action in step when the address changes after binding; BindActions makes the same test
// for an address set earlier.
void TCvAppliMan::SetHomePageUrl(const QString &address)
{
    FHomePageUrl = address;
    if (naHomePage)
        naHomePage->setEnabled(!address.isEmpty());
}

TCvScript *TCvAppliMan::GetScript() const
{
    return FScriptFrame ? FScriptFrame->CvScript : nullptr;
}

QWidget *TCvAppliMan::PageHost() const
{
    if (auto *main = qobject_cast<QMainWindow *>(FWinControl.data()); main && main->centralWidget())
        return main->centralWidget();
    return FWinControl;
}

void TCvAppliMan::SetWinControl(QWidget *control)
{
    if (FHost)
        FHost->removeEventFilter(this);
    FWinControl = control;
    // The host is chosen here and kept. A central widget installed later is not picked up until
    // this method is called again.
    FHost = control ? PageHost() : nullptr;
    if (!FHost || !FPagePanel)
        return;
    FPagePanel->setParent(FHost);
    FCustomPanel->setParent(FHost);
    FHost->installEventFilter(this);
    // The filter reports later resizes only, so the first fit is made by hand.
    FillHost();
}

void TCvAppliMan::FillHost()
{
    if (!FHost || !FPagePanel)
        return;
    // A hidden panel hears of its new size only when shown; the pages are placed at once.
    FPagePanel->setGeometry(FHost->rect());
    PagePanelResize();
    FCustomPanel->setGeometry(FHost->rect());
    CustomPanelResize();
}

void TCvAppliMan::SetOptionsFrame(QWidget *frame)
{
    // The old frame must stop reporting its resizes here before the pointer to it is replaced.
    if (FOptionsFrame)
        FOptionsFrame->removeEventFilter(this);
    FOptionsFrame = frame;
    if (!frame || !FPagePanel)
        return;
    frame->setParent(FPageSheet);
    frame->hide();
    frame->installEventFilter(this);
    PagePanelResize();

    TLinkEdit *link = FOptionsCloseLink;
    // setParent hides a widget, which is why the visibility is set again at the end of this
    // method.
    link->setParent(frame);
    link->setFrameShape(QFrame::NoFrame);
    link->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    link->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = link->palette();
    palette.setColor(QPalette::Base, frame->palette().color(QPalette::Window));
    palette.setColor(QPalette::Text, ReadableOn(Maroon, frame->palette().color(QPalette::Window)));
    link->setPalette(palette);
    QFont arial(QStringLiteral("Arial"), 8);
    arial.setBold(true);
    arial.setItalic(true);
    link->setFont(arial);
    link->SetUseInternalCursor(true);
    // The two arguments give "Tapez F10 pour quitter cette page ou <link closeOptions>cliquez
    // ici</link>." before translation; the id after "link" is what CustomLinkClick receives.
    link->SetRichText(tr(CloseLinkText).arg(QStringLiteral("F10"), CloseOptions));
    link->OnCustomLinkHint = [this](const QString &l, QString &hint) { CustomLinkHint(l, hint); };
    link->OnCustomLinkClick = [this](const QString &l) { CustomLinkClick(l); };
    PlaceOptionsCloseLink();
    link->setVisible(FOptionsCloseVisible);
}

void TCvAppliMan::PlaceOptionsCloseLink()
{
    if (!FOptionsFrame || !FOptionsCloseLink)
        return;
    // The link is 180 x 40 with 16 pixels left at the right and bottom: in an 800 x 600 frame it
    // stands at (604, 544).
    FOptionsCloseLink->setGeometry(FOptionsFrame->width() - 180 - 16, FOptionsFrame->height() - 40 - 16, 180, 40);
    FOptionsCloseLink->raise();
}

void TCvAppliMan::PlaceAboutCloseLink()
{
    TLinkEdit *link = FAboutFrame->leClose;
    link->move(FAboutFrame->width() - link->width() - 16, FAboutFrame->height() - link->height() - 16);
}

// The choice is remembered even without an options frame; SetOptionsFrame applies it when one
// arrives.
void TCvAppliMan::SetOptionsCloseVisible(bool visible)
{
    FOptionsCloseVisible = visible;
    if (FOptionsCloseLink && FOptionsFrame)
        FOptionsCloseLink->setVisible(visible);
}

void TCvAppliMan::SetCustomFrame(QWidget *frame)
{
    FCustomFrame = frame;
    if (!frame || !FCustomPanel)
        return;
    frame->setParent(FCustomPanel);
    frame->hide();
    Centre(frame, FCustomPanel);
}

// Only reacts to resizes and passes every event on to the base class. PagePanelResize changes the
// sheet and the pages but not the watched panel itself, so handling a panel resize does not start
// another one.
bool TCvAppliMan::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == FHost)
            FillHost();
        else if (watched == FPagePanel)
            PagePanelResize();
        else if (watched == FCustomPanel)
            CustomPanelResize();
        else if (watched == FOptionsFrame)
            PlaceOptionsCloseLink();
        else if (watched == FAboutFrame)
            PlaceAboutCloseLink();
    }
    return TCvActionComponent::eventFilter(watched, event);
}

// Tests isHidden() rather than isVisible(): a page already shown inside a panel that is still
// hidden is not visible yet, but its size is needed at that point. With no page open the result is
// QSize(), -1 by -1, which never enlarges the sheet.
QSize TCvAppliMan::ShownPageSize() const
{
    if (!FAboutFrame->isHidden())
        return FAboutFrame->size();
    if (!FScriptFrame->isHidden())
        return FScriptFrame->LeastSize();
    if (FOptionsFrame && !FOptionsFrame->isHidden())
        return FOptionsFrame->minimumSize();
    return QSize();
}

void TCvAppliMan::PagePanelResize()
{
    // The sheet fills the panel, and grows past it, beside a scroll bar, where the page needs.
    QSize size = FPagePanel->size();
    const QSize least = ShownPageSize();
    const int bar = FPagePanel->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FPagePanel);
    // A scroll bar for one direction takes room from the other, so the width is tested after the
    // height has had its turn. With bars of 16 and the about page of 626 x 357, a panel of 630 x
    // 300 is too low; the width left is 614, now too narrow as well, and the sheet becomes 626 x
    // 357.
    if (least.height() > size.height())
        size.rwidth() -= bar;
    if (least.width() > size.width())
        size.rheight() -= bar;
    FPageSheet->resize(size.expandedTo(least));
    const QWidget *sheet = FPageSheet;
    Centre(FAboutFrame, sheet);
    FScriptFrame->setGeometry(0, 0, sheet->width(), sheet->height());
    FScriptFrame->ArrangeControls();
    // The options are a work area: they take the whole page, within a margin, but never less
    // than their own smallest size while the page has room for it; then they stay centred.
    // A hidden frame hears of its new size only when shown; its close link is placed at once.
    if (FOptionsFrame) {
        const QSize area = sheet->size() - QSize(2 * PageMargin, 2 * PageMargin);
        // On an 800 x 600 sheet the margins leave 768 x 568. A frame with a minimum of 700 x 580
        // gets 768 x 580, and centring puts it at (16, 10). The final bound keeps it from
        // exceeding the sheet.
        FOptionsFrame->resize(area.expandedTo(FOptionsFrame->minimumSize()).boundedTo(sheet->size()));
        Centre(FOptionsFrame, sheet);
        PlaceOptionsCloseLink();
    }
}

void TCvAppliMan::CustomPanelResize()
{
    if (FCustomFrame)
        Centre(FCustomFrame, FCustomPanel);
}

// ---------------------------------------------------------------------------------------------

void TCvAppliMan::CreateDefaultActions()
{
    CreatePage(this, "caScript", QStringLiteral("Script"), QKeySequence(Qt::Key_F12));
    CreatePage(this, "caHelp", tr("Aide"), QKeySequence(Qt::Key_F1));
    CreatePage(this, "caAbout", tr("A propos"), QKeySequence(Qt::Key_F11));
    CreatePage(this, "caOptions", QStringLiteral("Options"), QKeySequence(Qt::Key_F10));
    CreatePage(this, "caCustom", tr("Frame Personnalisée"), QKeySequence(Qt::ALT | Qt::Key_F10));
    Create<TNopeAction>(this, "naQuit", tr("Quitter"), QKeySequence(Qt::ALT | Qt::Key_F4));
    Create<TNopeAction>(this, "naEMail", QStringLiteral("E-mail"), QKeySequence(Qt::ALT | Qt::Key_F5));
    Create<TNopeAction>(this, "naHomePage", QStringLiteral("Homepage"), QKeySequence(Qt::ALT | Qt::Key_F6));
    Create<TRectAction>(this, "raFormSave", QString(), QKeySequence())->ApplyWhenLoad = true;
}

void TCvAppliMan::FindDefaultActions()
{
    caScript = Find<TCheckAction>(this, "caScript");
    caHelp = Find<TCheckAction>(this, "caHelp");
    caAbout = Find<TCheckAction>(this, "caAbout");
    caOptions = Find<TCheckAction>(this, "caOptions");
    caCustom = Find<TCheckAction>(this, "caCustom");
    naQuit = Find<TNopeAction>(this, "naQuit");
    naEMail = Find<TNopeAction>(this, "naEMail");
    naHomePage = Find<TNopeAction>(this, "naHomePage");
    raFormSave = Find<TRectAction>(this, "raFormSave");
    SetSwitch(FSwitch);
}

void TCvAppliMan::BindActions()
{
    // Without panels there is nothing for the hooks to show, so none are set.
    if (!FPagePanel)
        return;
    // Stores the show and hide methods as the two hooks of a page action. An action the window
    // left out is null and is skipped.
    const auto bindPage = [this](TCheckAction *action, void (TCvAppliMan::*show)(), void (TCvAppliMan::*hide)()) {
        if (!action)
            return;
        action->InternalTrueApply = [this, show] { (this->*show)(); };
        action->InternalFalseApply = [this, hide] { (this->*hide)(); };
    };
    bindPage(caScript, &TCvAppliMan::ShowScriptPage, &TCvAppliMan::HideScriptPage);
    bindPage(caHelp, &TCvAppliMan::ShowHelpPage, &TCvAppliMan::HideHelpPage);
    bindPage(caAbout, &TCvAppliMan::ShowAboutPage, &TCvAppliMan::HideAboutPage);
    bindPage(caOptions, &TCvAppliMan::ShowOptionsPage, &TCvAppliMan::HideOptionsPage);
    bindPage(caCustom, &TCvAppliMan::ShowCustomPage, &TCvAppliMan::HideCustomPage);
    if (naQuit) {
        naQuit->InternalApply = [this] {
            // close() sends the window a close event, so the window can still refuse to quit.
            if (FWinControl)
                FWinControl->window()->close();
        };
    }
    if (naEMail)
        naEMail->InternalApply = [this] { ComposeEMail(FEMailAddress); };
    if (naHomePage) {
        naHomePage->InternalApply = [this] { OpenAddress(FHomePageUrl); };
        naHomePage->setEnabled(!FHomePageUrl.isEmpty());
    }
    if (raFormSave) {
        raFormSave->InternalDefault = [this](QRect &rect) {
            FormSaveDefault(rect);
            return true;
        };
        raFormSave->InternalBeforeSave = [this](QRect &rect) {
            FormSaveBeforeSave(rect);
            return true;
        };
        raFormSave->InternalApply = [this](const QRect &rect) { FormSaveApply(rect); };
    }
}

// ---------------------------------------------------------------------------------------------

void TCvAppliMan::UncheckSilently(TCheckAction *action)
{
    if (!action)
        return;
    action->setChecked(false);
    action->Apply();
}

// The other pages are closed first because their hide methods also hide FPagePanel, which this
// page is about to show. Doing it afterwards would hide the new page.
void TCvAppliMan::ShowScriptPage()
{
    UncheckSilently(caOptions);
    UncheckSilently(caAbout);
    UncheckSilently(caCustom);
    FScriptFrame->ShowPage();
    PagePanelResize();
    ShowInFront(FPagePanel);
}

void TCvAppliMan::HideScriptPage()
{
    FScriptFrame->HidePage();
    FPagePanel->hide();
}

void TCvAppliMan::ShowHelpPage()
{
    ShowInFront(FHelpForm);
    FHelpForm->activateWindow();
}

void TCvAppliMan::HideHelpPage()
{
    FHelpForm->hide();
}

void TCvAppliMan::ShowAboutPage()
{
    UncheckSilently(caScript);
    UncheckSilently(caOptions);
    UncheckSilently(caCustom);
    // Rebuilt at each opening, so changes to the addresses or to the lists of uses appear the next
    // time the page is shown.
    BuildAboutTexts();
    ShowInFront(FAboutFrame);
    // Must follow showing the frame, since ShownPageSize looks for the page that is not hidden,
    // and precede showing the panel, so that it appears already arranged.
    PagePanelResize();
    ShowInFront(FPagePanel);
}

void TCvAppliMan::HideAboutPage()
{
    FAboutFrame->hide();
    FPagePanel->hide();
}

void TCvAppliMan::ShowOptionsPage()
{
    UncheckSilently(caScript);
    UncheckSilently(caAbout);
    UncheckSilently(caCustom);
    // Without an options frame the other pages have still been closed, and no panel is shown.
    if (!FOptionsFrame)
        return;
    ShowInFront(FOptionsFrame);
    PagePanelResize();
    ShowInFront(FPagePanel);
}

void TCvAppliMan::HideOptionsPage()
{
    if (!FOptionsFrame)
        return;
    FOptionsFrame->hide();
    FPagePanel->hide();
}

void TCvAppliMan::ShowCustomPage()
{
    // Here the page may be shown before the others are closed: their hide methods touch
    // FPagePanel, not FCustomPanel.
    if (FCustomFrame) {
        ShowInFront(FCustomFrame);
        ShowInFront(FCustomPanel);
    }
    UncheckSilently(caScript);
    UncheckSilently(caAbout);
    UncheckSilently(caOptions);
}

void TCvAppliMan::HideCustomPage()
{
    if (!FCustomFrame)
        return;
    FCustomFrame->hide();
    FCustomPanel->hide();
}

// ---------------------------------------------------------------------------------------------

QString TCvAppliMan::AboutText() const
{
    QString uses;
    // The two lists are matched by index. value(i) gives an empty address when FUrlUses is the
    // shorter one, where at(i) would be out of range.
    for (int i = 0; i < FTitreUses.size(); ++i)
        uses += QStringLiteral("<url ") + FUrlUses.value(i) + QLatin1Char('>') + FTitreUses.at(i)
            + QStringLiteral("</url>, ");
    if (!uses.isEmpty()) {
        // Drops the ", " left after the last entry: "<url u1>A</url>, <url u2>B</url>, " loses its
        // final two characters.
        uses.chop(2);
        uses = tr("Il utilise ") + uses + QStringLiteral(".<br><br>");
    }
    // A page without an address has no link: its words go with it.
    const QString homePage = FHomePageUrl.isEmpty()
        ? QString()
        : tr("visitez la <url %1>homepage</url> ou ").arg(FHomePageUrl);
    // A web address becomes a url link, handled by UrlClick. A local file or an empty address
    // becomes a custom link, which reaches OpenDocumentation through CustomLinkClick.
    const QString documentation = IsWebAddress(FDocumentationUrl)
        ? QStringLiteral("<url ") + FDocumentationUrl + QLatin1Char('>') + tr("documentation") + QStringLiteral("</url>")
        : QStringLiteral("<link ") + Documentation + QLatin1Char('>') + tr("documentation") + QStringLiteral("</link>");
    const QString forum = FForumUrl.isEmpty()
        ? QString()
        : tr(" Pour signaler des bugs ou faire des suggestions, intervenez sur le <url %1>forum </url>de %2.")
              .arg(FForumUrl, ProductName);
    // All eight values go in with a single arg() call, which does not search the inserted text
    // again. With chained calls, a "%20" inside an address could be taken for a place marker.
    return QStringLiteral("<Arial>")
        + tr("Le Programme %1 a été écrit par <b>%2</b>"
                         ". %3Sa dernière mise à jour a été faite le %4. <br><br>Pour avoir de l'aide sur "
                         "son utilisation ou obtenir des mises à jour, %5parcourez la %6 de %7.%8</Font>")
              .arg(ProductName, MakerName, uses, ReleaseDate, homePage, documentation, ProductName, forum);
}

void TCvAppliMan::BuildAboutTexts()
{
    FAboutFrame->labTitre->SetCaption(FullTitle);
    FAboutFrame->leInfos->SetRichText(AboutText());
    FAboutFrame->leClose->SetRichText(tr(CloseLinkText).arg(QStringLiteral("F11"), CloseAbout));
}

void TCvAppliMan::UrlHint(const QString &link, QString &hint)
{
    hint = tr("Ouvrir le site web ") + link;
}

void TCvAppliMan::UrlClick(const QString &link)
{
    OpenAddress(link);
}

void TCvAppliMan::MailHint(const QString &link, QString &hint)
{
    hint = tr("Envoyer un e-mail à ") + link;
}

void TCvAppliMan::MailClick(const QString &link)
{
    ComposeEMail(link);
}

// An unknown id leaves the hint as the caller passed it.
void TCvAppliMan::CustomLinkHint(const QString &link, QString &hint)
{
    if (link == CloseAbout || link == CloseOptions)
        hint = tr(CloseHint);
    else if (link == Documentation)
        hint = FDocumentationUrl.isEmpty() ? tr("Afficher la page d'aide")
                                           : tr("Ouvrir la documentation ") + FDocumentationUrl;
}

// Closing goes through the action rather than hiding the frame directly, so that the action's
// checked state and the page stay in agreement.
void TCvAppliMan::CustomLinkClick(const QString &link)
{
    if (link == CloseAbout && caAbout)
        caAbout->SetChecked(false);
    else if (link == CloseOptions && caOptions)
        caOptions->SetChecked(false);
    else if (link == Documentation)
        OpenDocumentation();
}

// Tries a web address first, then a local file in the viewer, and with no address at all opens the
// help page through its action.
void TCvAppliMan::OpenDocumentation()
{
    if (IsWebAddress(FDocumentationUrl))
        OpenAddress(FDocumentationUrl);
    else if (!FDocumentationUrl.isEmpty())
        platform::launch(QUrl::fromLocalFile(FDocumentationUrl), platform::Launcher::Viewer);
    else if (caHelp)
        caHelp->SetChecked(true);
}

bool TCvAppliMan::OpenAddress(const QString &address)
{
    QString text = address;
    if (text.endsWith(QChar(0x00A9)))
        text.chop(1);
    // Addresses come from settings that a portable ini file may carry: only web pages open,
    // never a local program or file.
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    const QString scheme = url.scheme().toLower();
    // The scheme is tested after fromUserInput, because that call decides it: a bare host name
    // gets http and passes, while an absolute file path becomes a file URL and is refused with
    // false.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return platform::openAddress(url);
}

QUrl TCvAppliMan::MailUrl(const QString &address, const QString &subject, const QString &body)
{
    // Percent-encoded so that neither the address nor the texts can add fields of their own.
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject="
        + QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

bool TCvAppliMan::ComposeEMail(const QString &address)
{
    return platform::openAddress(MailUrl(address, tr("A propos de %1").arg(FullTitle), QString()));
}

// ---------------------------------------------------------------------------------------------

void TCvAppliMan::FormSaveDefault(QRect &rect)
{
    if (!FWinControl)
        return;
    const QRect screen = FWinControl->screen()->geometry();
    const int left = (screen.width() - FWinControl->width()) / 2;
    const int top = (screen.height() - FWinControl->height()) / 2;
    rect.setCoords(left, top, left + FWinControl->width(), top + FWinControl->height());
}

void TCvAppliMan::FormSaveBeforeSave(QRect &rect)
{
    if (!FWinControl)
        return;
    // geometry() leaves out the window frame, as setGeometry() does in FormSaveApply, so saving
    // and restoring does not shift the window.
    const QRect bounds = FWinControl->geometry();
    rect.setCoords(bounds.x(), bounds.y(), bounds.x() + bounds.width(), bounds.y() + bounds.height());
}

void TCvAppliMan::FormSaveApply(const QRect &rect)
{
    // Subtracts the edges instead of calling width(), which would add one: edges 100 and 900 mean
    // 800 here, but QRect::width() gives 801. A null QRect has right at -1, giving a width of -1,
    // and is refused below.
    const int width = rect.right() - rect.left();
    const int height = rect.bottom() - rect.top();
    // A stored rectangle without area would leave no window to see.
    if (!FWinControl || width <= 0 || height <= 0)
        return;
    FWinControl->setGeometry(rect.left(), rect.top(), width, height);
}
