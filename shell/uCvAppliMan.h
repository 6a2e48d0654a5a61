#pragma once

#include "shell/uAbout.h"
#include "shell/uHelpForm.h"
#include "shell/uScriptFrame.h"

#include "actions/uWndComponent.h"
#include "controls/uLinkEdit.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>

class QFrame;
class TCvScript;
class TCvSwitch;

// The application's strings, filled once by the first manager constructed:
// "2.4.4", "Fr", "Timeweld 2.4.4 Fr" and "20/06/2018".
extern QString VersionNumber;
extern QString LanguageCode;
extern QString FullTitle;
extern QString ReleaseDate;

// The program's version, "2.4.4"; known before any manager is made.
QString ProgramVersion();

// The address that the about text gives for the muxer, for the window's UrlUses.
QString DefaultMuxerDownloadPage();

// Turns a main window into an application of the family: owns the built-in page and shell
// actions, the page panels with the about and script pages, the help window, the script engine
// and the switch component, and opens web and mail links.
//
// The window either declares the built-in actions in this list or calls CreateDefaultActions;
// either way it calls Loaded() once they are in, which finds them by InternalId and fills their
// internal hooks. WinControl should be set once the window has its central widget: the panels
// then cover that widget.
class TCvAppliMan : public TCvActionComponent
{
    Q_OBJECT

public:
    explicit TCvAppliMan(QObject *owner);
    ~TCvAppliMan() override;

    QWidget *WinControl() const { return FWinControl; }
    void SetWinControl(QWidget *control);
    QStringList TitreUses() const { return FTitreUses; }
    void SetTitreUses(const QStringList &lines) { FTitreUses = lines; }
    QStringList UrlUses() const { return FUrlUses; }
    void SetUrlUses(const QStringList &lines) { FUrlUses = lines; }
    QWidget *OptionsFrame() const { return FOptionsFrame; }
    void SetOptionsFrame(QWidget *frame);
    QWidget *CustomFrame() const { return FCustomFrame; }
    void SetCustomFrame(QWidget *frame);
    bool OptionsCloseVisible() const { return FOptionsCloseVisible; }
    void SetOptionsCloseVisible(bool visible);

    // Where the maker and the product are reached.
    QString EMailAddress() const { return FEMailAddress; }
    void SetEMailAddress(const QString &address) { FEMailAddress = address; }
    // An empty home page or forum address hides its link. The documentation is a web address or
    // a local file; without one its link shows the help page.
    QString HomePageUrl() const { return FHomePageUrl; }
    void SetHomePageUrl(const QString &address);
    QString DocumentationUrl() const { return FDocumentationUrl; }
    void SetDocumentationUrl(const QString &address) { FDocumentationUrl = address; }
    QString ForumUrl() const { return FForumUrl; }
    void SetForumUrl(const QString &address) { FForumUrl = address; }

    TCvScript *GetScript() const;
    TCvSwitch *GetSwitch() const { return FSwitch; }

    QFrame *PagePanel() const { return FPagePanel; }
    // What the panel scrolls over: the pages' parent, the panel's size or a page's when larger.
    QWidget *PageSheet() const { return FPageSheet; }
    QFrame *CustomPanel() const { return FCustomPanel; }
    TAboutFrame *AboutFrame() const { return FAboutFrame; }
    TScriptFrame *ScriptFrame() const { return FScriptFrame; }
    THelpForm *HelpForm() const { return FHelpForm; }
    TLinkEdit *OptionsCloseLink() const { return FOptionsCloseLink; }

    QPointer<TCheckAction> caScript;
    QPointer<TCheckAction> caHelp;
    QPointer<TCheckAction> caAbout;
    QPointer<TCheckAction> caOptions;
    QPointer<TCheckAction> caCustom;
    QPointer<TNopeAction> naQuit;
    QPointer<TNopeAction> naEMail;
    QPointer<TNopeAction> naHomePage;
    QPointer<TRectAction> raFormSave;

    void BindActions() override;
    void CreateDefaultActions() override;
    void FindDefaultActions() override;

    // Rebuilds the uses sentence, the title and the two texts of the about page.
    void BuildAboutTexts();
    QString AboutText() const;

    // A web address; a final "©" is dropped, and only web addresses are opened.
    static bool OpenAddress(const QString &address);
    static QUrl MailUrl(const QString &address, const QString &subject, const QString &body);
    static bool ComposeEMail(const QString &address);

    void UrlHint(const QString &link, QString &hint);
    void UrlClick(const QString &link);
    void MailHint(const QString &link, QString &hint);
    void MailClick(const QString &link);
    void CustomLinkHint(const QString &link, QString &hint);
    void CustomLinkClick(const QString &link);
    void OpenDocumentation();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowScriptPage();
    void HideScriptPage();
    void ShowHelpPage();
    void HideHelpPage();
    void ShowAboutPage();
    void HideAboutPage();
    void ShowOptionsPage();
    void HideOptionsPage();
    void ShowCustomPage();
    void HideCustomPage();
    static void UncheckSilently(TCheckAction *action);

    void FormSaveDefault(QRect &rect);
    void FormSaveBeforeSave(QRect &rect);
    void FormSaveApply(const QRect &rect);

    QWidget *PageHost() const;
    void FillHost();
    void PagePanelResize();
    // The least room the page shown needs; empty when none shows.
    QSize ShownPageSize() const;
    void CustomPanelResize();
    void PlaceOptionsCloseLink();
    void PlaceAboutCloseLink();

    QPointer<QWidget> FWinControl;
    QPointer<QWidget> FHost;
    QPointer<QWidget> FOptionsFrame;
    QPointer<QWidget> FCustomFrame;
    QStringList FTitreUses;
    QStringList FUrlUses;
    bool FOptionsCloseVisible = false;
    QString FEMailAddress;
    QString FHomePageUrl;
    QString FDocumentationUrl;
    QString FForumUrl;

    QPointer<QFrame> FPagePanel;
    QPointer<QWidget> FPageSheet;
    QPointer<QFrame> FCustomPanel;
    QPointer<TAboutFrame> FAboutFrame;
    QPointer<TScriptFrame> FScriptFrame;
    QPointer<THelpForm> FHelpForm;
    QPointer<TLinkEdit> FOptionsCloseLink;
    TCvSwitch *FSwitch = nullptr;
};
