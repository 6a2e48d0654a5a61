#include "workflow/uMain.h"

#include "actions/uCvActionList.h"
#include "actions/uCvScript.h"
#include "actions/uScriptAction.h"
#include "actions/uSuperAction.h"
#include "controls/ErrorReport.h"
#include "controls/LinkMarkup.h"
#include "controls/uLinkEdit.h"
#include "controls/uShortcutToolButton.h"
#include "controls/uTextGauges.h"
#include "controls/uTimeline.h"
#include "controls/uWideFileCtrl.h"
#include "matroska/MuxerProcess.h"
#include "matroska/RepairFiles.h"
#include "matroska/Tolerance.h"
#include "platform/EventPump.h"
#include "platform/FileNames.h"
#include "platform/PlatformClipboard.h"
#include "prefs/RecentFiles.h"
#include "prefs/uPreferences.h"
#include "shell/uAbout.h"
#include "shell/uCvAppliMan.h"
#include "shell/uHelpForm.h"
#include "shell/uOptionsFrame.h"
#include "shell/uScriptFrame.h"
#include "workflow/CvSnippets.h"
#include "workflow/RecordingFiles.h"
#include "workflow/JobReport.h"
#include "workflow/uQueue.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QScopeGuard>
#include <QSplitter>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

bool MkvmergeFound = false;

namespace {

// Positions of the window's parts, in the client area below the tool bar.
constexpr int ToolBarHeight = 40;
constexpr int ButtonSize = 32;
constexpr int ClientWidth = 707;
constexpr int ClientHeight = 480;
// The smallest window fits a 1280x800 screen at twice the scale, its title bar included.
constexpr int MinimumWidth = 600;
constexpr int MinimumHeight = 370;
constexpr int TitleBarRoom = 30;
// The queue's share of the height when it first shows; the user's split is kept after that.
constexpr int QueueShare = 55;
constexpr int Indent = 32;
constexpr int MainButtonWidth = 150;
constexpr int MainButtonHeight = 50;
// The options page is drawn smaller; the window gives it at least this size.
constexpr int OptionsWidth = 697;
constexpr int OptionsHeight = 361;


// What the open dialog, a drop and a paste take.
const QStringList Openable{QStringLiteral("mkv"), QStringLiteral("mka"), QStringLiteral("mk3d"),
                           QStringLiteral("webm"), QStringLiteral("ts"), QStringLiteral("m2ts"),
                           QStringLiteral("mts")};
// A status bar message goes after this long, so that it never tells of something old.
constexpr int StatusTimeoutMs = 10000;
const char *const NotFound = QT_TRANSLATE_NOOP("TForm1", "mkvmerge non trouvé");

// Where the muxer was looked for: the configured path, else the places of a standard installation.
QString MkvmergeTried(const QString &configured)
{
    if (configured.isEmpty())
        return QCoreApplication::translate("TForm1", "chemins essayés : /usr/bin/mkvmerge, /usr/local/bin/mkvmerge et le PATH");
    return QCoreApplication::translate("TForm1", "chemin essayé : ") + configured;
}

const char *const WelcomeText = QT_TRANSLATE_NOOP("TForm1",
    "<Size 10>Ouvrez un fichier <i>.mkv</i> pour l'analyser et éventuellement corriger les sauts "
    "temporels qui peuvent en bloquer la lecture.<br><br>Vous pouvez utiliser le bouton "
    "<link open>Ouvrir</link> pour choisir un fichier, ou le glisser et déposer depuis un dossier, ou "
    "encore le <link paste>coller</link> (avec CTRL+V) ou le bouton coller s'il a été copié dans le "
    "presse-papiers.<br><br>L'analyse du fichier commencera immédiatement, et peut durer jusqu'à "
    "quelques minutes.");
constexpr int WelcomeTextSize = 10;
const char *const EscapeText = QT_TRANSLATE_NOOP("TForm1",
    "<br><br><br><br>Vous pouvez l'interrompre en tapant sur la touche <link esc>Échap</link> du "
    "clavier ou en cliquant sur le bouton <link esc>Arrêter</link> ci-dessous.");

// Leading spaces allowed; anything else that is not a whole decimal number gives 0.
int DecimalOrZero(const QByteArray &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == ' ')
        ++start;
    const QByteArray digits = text.mid(start);
    if (digits.isEmpty() || !QChar::isDigit(uchar(digits.back())))
        return 0;
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok ? value : 0;
}

// A chunk holding only "Progress: 45%" and its line end leaves " 45" once its first nine and last
// two characters are dropped. When the window was busy the muxer may have written several lines
// (or its closing lines) into one chunk: the last complete "Progress: N%" then tells the truth,
// where the fixed cut would read no number and drop the gauge to 0.
int ProgressOfChunk(const QByteArray &chunk)
{
    const int progress = MuxerProgress(chunk);
    if (progress >= 0)
        return progress;
    const QByteArray number = chunk.size() > 11 ? chunk.mid(9, chunk.size() - 11) : QByteArray();
    return DecimalOrZero(number);
}

// A text of the report: a name's raw bytes shown as U+FFFD, markup escaped.
QString ShownText(const QString &text)
{
    return EscapeLinkMarkup(platform::displayFileName(text));
}

// Qt's own test forgets a name with raw bytes that is still there: the files are kept by their bytes.
void DropMissingFiles(TRecentFiles &files)
{
    const QStringList items = files.Items();
    TRecentFiles kept;
    for (auto item = items.crbegin(); item != items.crend(); ++item) {
        if (platform::isFile(*item))
            kept.Add(*item);
    }
    files = kept;
}

bool IsMkv(const QString &path)
{
    return Openable.contains(QFileInfo(path).suffix().toLower());
}

// The first recording the clipboard names, as a file list or as a path copied as text.
bool ClipboardRecording(QString &path)
{
    path.clear();
    for (const QString &file : platform::clipboardFiles()) {
        if (IsMkv(file)) {
            path = file;
            return true;
        }
    }
    return false;
}

// The dialog's patterns, each once, from the list of what is opened.
QString Patterns(const QStringList &suffixes)
{
    QStringList patterns;
    for (const QString &suffix : suffixes)
        patterns << QStringLiteral("*.") + suffix;
    return QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QIcon SvgIcon(const QString &name)
{
    const QString resource = QStringLiteral(":/workflow/icons/%1.svg").arg(name);
    QIcon icon;
    for (int size : {24, 48})
        icon.addPixmap(SvgPicture(resource, QSize(size, size)));
    return icon;
}

QFont Arial(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QToolButton *NewToolButton(QWidget *parent, QAction *action)
{
    auto *button = new TShortcutToolButton(action, parent);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setMinimumSize(ButtonSize, ButtonSize);
    button->setIconSize(QSize(24, 24));
    return button;
}

// A menu entry stands in for the action: its caption with a mnemonic of the menu's own and its
// shortcut beside it, while the action keeps the caption that buttons, the help and scripts show,
// and alone holds the shortcut. The action's other usual shortcuts work too.
void AddMenuEntry(QMenu *menu, QAction *action, const QList<QKeySequence> &more = {})
{
    if (!more.isEmpty())
        action->setShortcuts(QList<QKeySequence>{action->shortcut()} + more);
    auto *entry = new QAction(menu);
    entry->setObjectName(action->objectName() + QStringLiteral("Entry"));
    entry->setProperty("source", QVariant::fromValue(action));
    entry->setMenuRole(QAction::NoRole);
    QObject::connect(entry, &QAction::triggered, action, [entry, action] {
        action->trigger();
        entry->setChecked(action->isChecked());
    });
    menu->addAction(entry);
}

QAction *SourceOf(QAction *entry)
{
    auto *source = entry->property("source").value<QAction *>();
    return source ? source : entry;
}

QString Escaped(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The text with a mnemonic that no other entry of its menu has: the first letter of a word when
// one is free, else any free letter.
QString WithMnemonic(const QString &text, QSet<QChar> &used)
{
    QString plain = text;
    plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    for (const bool wordStart : {true, false}) {
        for (int i = 0; i < plain.size(); ++i) {
            const QChar c = plain.at(i);
            if (!c.isLetterOrNumber() || used.contains(c.toLower()))
                continue;
            if (wordStart && i > 0 && plain.at(i - 1).isLetterOrNumber())
                continue;
            used.insert(c.toLower());
            return Escaped(plain.left(i)) + QLatin1Char('&') + Escaped(plain.mid(i));
        }
    }
    return Escaped(plain);
}

// Entries follow their actions as the menu opens.
void RefreshEntries(QMenu *menu)
{
    QSet<QChar> used;
    for (QAction *entry : menu->actions()) {
        if (entry->isSeparator())
            continue;
        QAction *source = SourceOf(entry);
        const QString text = WithMnemonic(source->text(), used);
        if (source == entry) {
            entry->setText(text);
            continue;
        }
        const QString shortcut = source->shortcut().toString(QKeySequence::NativeText);
        entry->setText(shortcut.isEmpty() ? text : text + QLatin1Char('\t') + shortcut);
        entry->setIcon(source->icon());
        entry->setEnabled(source->isEnabled());
        entry->setVisible(source->isVisible());
        entry->setCheckable(source->isCheckable());
        entry->setChecked(source->isChecked());
    }
}

QPushButton *NewBitmapButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setMinimumWidth(MainButtonWidth);
    button->setFixedHeight(MainButtonHeight);
    button->setFont(Arial(18, true));
    return button;
}

// A part that comes and goes keeps its room, so the others do not jump when it does.
void KeepRoomWhenHidden(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setFont(Arial(13));
    CreateParts();
    CreateImages();

    am = new TCvAppliMan(this);
    am->setObjectName(QStringLiteral("am"));
    gp = new TCorvellPreferences(this);
    gp->setObjectName(QStringLiteral("gp"));
    al = new TCvActionList(this);
    al->setObjectName(QStringLiteral("al"));
    CreateActions();
    ConfigureManager();
    am->Loaded();
    CreateToolBar();
    CreateMenuBar();
    BindHandlers();
    OrderTabs();
    FormCreate();
}

TForm1::~TForm1()
{
    TntFormDestroy();
}

void TForm1::CreateParts()
{
    setMinimumSize(MinimumWidth, MinimumHeight);
    // The first size fits the screen, its title bar included, whatever the scale.
    QSize first(ClientWidth, ClientHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        first = first.boundedTo(screen->availableGeometry().size() - QSize(0, TitleBarRoom));
    resize(first);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    Bevel1 = new QFrame(client);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    ReportPane = new TReportPane(client);
    StaticText1 = ReportPane->Caption;
    StaticText1->SetCaption(tr("Ouvrez un fichier vidéo pour l'analyser"));
    gauge = ReportPane->Gauge;
    leComment = ReportPane->Report;
    Timeline = ReportPane->Before;
    TimelineAfter = ReportPane->After;

    MainBtn = NewBitmapButton(client);
    MainBtn->setObjectName(QStringLiteral("MainBtn"));
    MainBtn->installEventFilter(this);
    KeepRoomWhenHidden(MainBtn);
    secondBtn = NewBitmapButton(client);
    secondBtn->setObjectName(QStringLiteral("secondBtn"));
    secondBtn->hide();
    Queue = new TQueue(client);
    Queue->hide();
    connect(Queue, &TQueue::ReportRequested, this, &TForm1::ShowQueuedReport);
    connect(Queue, &TQueue::NoReport, this, &TForm1::ShowQueueHint);
    Queue->SetSettingsSource([this] {
        return JobSettings();
    });
    Queue->SetCopyQuestion([this](const QStringList &copies) { return AskAboutCopies(copies); });
    LayOutParts(client);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setCursor(Qt::PointingHandCursor);
    StatusPanel = new QLabel(tr("Visitez le site web de Corvell"), StatusBar1);
    StatusPanel->setAlignment(Qt::AlignCenter);
    StatusBar1->addPermanentWidget(StatusPanel);
    StatusBar1->installEventFilter(this);
    StatusPanel->installEventFilter(this);
    setStatusBar(StatusBar1);

    OptionsFrame = new TOptionsFrame(client);
    OptionsFrame->setObjectName(QStringLiteral("OptionsFrame"));
    OptionsFrame->setMinimumSize(OptionsWidth, OptionsHeight);
    OptionsFrame->resize(OptionsWidth, OptionsHeight);
    OptionsFrame->move(-OptionsFrame->width(), -OptionsFrame->height());

    od = new QFileDialog(this, tr("Ouvrir une vidéo"));
    od->setNameFilters({tr("Toutes les vidéos") + Patterns(Openable),
                        tr("Matroska et WebM") + Patterns(Openable.mid(0, 4)),
                        tr("Flux de transport") + Patterns(Openable.mid(4)),
                        tr("Tous les fichiers") + QStringLiteral(" (*)")});
    od->setDirectory(GetVideoFolder());
    od->setFileMode(QFileDialog::ExistingFiles);
    od->setAcceptMode(QFileDialog::AcceptOpen);
    od->setSizeGripEnabled(true);
}

// The file's page fills the window above the buttons, under the list of files once there is one.
void TForm1::LayOutParts(QWidget *client)
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(Indent, 0, Indent, 8);
    buttons->setSpacing(18);
    buttons->addStretch(1);
    buttons->addWidget(secondBtn);
    buttons->addWidget(MainBtn);

    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Bevel1);
    QueueSplitter = new QSplitter(Qt::Vertical, client);
    QueueSplitter->setObjectName(QStringLiteral("QueueSplitter"));
    QueueSplitter->setChildrenCollapsible(false);
    QueueSplitter->addWidget(Queue);
    QueueSplitter->addWidget(ReportPane);
    // Under the queue the pane keeps what its parts need: lines of the report, which scrolls, and
    // the timelines; never less, where they would be drawn over one another.
    QueueSplitter->setStretchFactor(0, QueueShare);
    QueueSplitter->setStretchFactor(1, 100 - QueueShare);
    layout->addWidget(QueueSplitter, 1);
    layout->addLayout(buttons);
}

void TForm1::CreateImages()
{
    Q_INIT_RESOURCE(workflow);
    const QList<QPair<int, QString>> pictures{
        {0, QStringLiteral("about")},       {1, QStringLiteral("options")}, {2, QStringLiteral("script")},
        {3, QStringLiteral("quit")},        {4, QStringLiteral("parentfolder")},
        {5, QStringLiteral("abort")},       {7, QStringLiteral("help")},    {8, QStringLiteral("open")},
        {11, QStringLiteral("paste")},      {17, QStringLiteral("fix")}};
    ilmain = QList<QIcon>(18);
    for (const auto &[index, name] : pictures)
        ilmain[index] = SvgIcon(name);
}

void TForm1::ConfigureManager()
{
    al->SetImages(ilmain);
    am->SetImages(ilmain);
    am->SetWinControl(this);
    am->SetTitreUses({QStringLiteral("mkvmerge")});
    am->SetUrlUses({DefaultMuxerDownloadPage()});
    am->SetOptionsFrame(OptionsFrame);
    am->SetOptionsCloseVisible(true);
    // The shortcuts work from every window of the program, the help window included, as long as
    // no modal dialog holds the input.
    for (TCustomCvActionList *list : {static_cast<TCustomCvActionList *>(am), static_cast<TCustomCvActionList *>(al)}) {
        for (QAction *action : list->Actions())
            action->setShortcutContext(Qt::ApplicationShortcut);
        addActions(list->Actions());
    }
}

void TForm1::CreateToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setMinimumHeight(ToolBarHeight);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    tbOpen = NewToolButton(ToolBar1, waOpenFile);
    // The button opens the dialog; its arrow offers the files opened last.
    RecentMenu = new QMenu(tr("Fichiers récents"), tbOpen);
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    connect(RecentMenu, &QMenu::aboutToShow, this, &TForm1::FillRecentMenu);
    tbOpen->setMenu(RecentMenu);
    tbOpen->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar1->addWidget(tbOpen);

    // The panel takes whatever width the tool bar leaves, so the last five buttons keep to the
    // right edge.
    sep = new QWidget(ToolBar1);
    sep->setObjectName(QStringLiteral("sep"));
    sep->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *sepLayout = new QHBoxLayout(sep);
    sepLayout->setContentsMargins(0, 0, 0, 0);
    sepLayout->setSpacing(0);
    tbPaste = NewToolButton(sep, naPasteFile);
    tbParentFolder = NewToolButton(sep, waOpenParentFolder);
    sepLayout->addWidget(tbPaste);
    sepLayout->addWidget(tbParentFolder);
    sepLayout->addStretch(1);
    ToolBar1->addWidget(sep);

    tbHelp = NewToolButton(ToolBar1, caHelp);
    tbScript = NewToolButton(ToolBar1, caScript);
    tbAbout = NewToolButton(ToolBar1, caAbout);
    tbOptions = NewToolButton(ToolBar1, caOptions);
    tbQuit = NewToolButton(ToolBar1, naQuit);
    for (QToolButton *button : {tbHelp, tbScript, tbAbout, tbOptions, tbQuit})
        ToolBar1->addWidget(button);
}

void TForm1::CreateMenuBar()
{
    MenuBar1 = new QMenuBar(this);
    MenuBar1->setObjectName(QStringLiteral("MenuBar1"));
    setMenuBar(MenuBar1);

    FileMenu = MenuBar1->addMenu(tr("&Fichier"));
    AddMenuEntry(FileMenu, waOpenFile);
    OpenFolderAction = new QAction(tr("Ouvrir un dossier..."), this);
    OpenFolderAction->setObjectName(QStringLiteral("OpenFolderAction"));
    OpenFolderAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    OpenFolderAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(OpenFolderAction, &QAction::triggered, this, &TForm1::ChooseFolder);
    addAction(OpenFolderAction);
    FileMenu->addAction(OpenFolderAction);
    FileMenu->addMenu(RecentMenu);
    FileMenu->addSeparator();
    AddMenuEntry(FileMenu, naFix);
    AddMenuEntry(FileMenu, naShowRepaired);
    AddMenuEntry(FileMenu, waOpenParentFolder);
    FileMenu->addSeparator();
    AddMenuEntry(FileMenu, naQuit);

    EditMenu = MenuBar1->addMenu(tr("É&dition"));
    AddMenuEntry(EditMenu, naPasteFile);

    ToolsMenu = MenuBar1->addMenu(tr("&Outils"));
    AddMenuEntry(ToolsMenu, caOptions, {QKeySequence(Qt::CTRL | Qt::Key_Comma)});
    AddMenuEntry(ToolsMenu, caScript);

    HelpMenu = MenuBar1->addMenu(tr("&Aide"));
    AddMenuEntry(HelpMenu, caHelp);
    AddMenuEntry(HelpMenu, caAbout);
    for (QMenu *menu : {FileMenu, EditMenu, ToolsMenu, HelpMenu}) {
        menu->setToolTipsVisible(false);
        connect(menu, &QMenu::aboutToShow, menu, [menu] { RefreshEntries(menu); });
        RefreshEntries(menu);
    }
}

// Tab follows the reading order: the tool bar from the left, the queue, the report, its
// timeline, then the buttons under it; a focused button takes Return, else the main one does.
void TForm1::OrderTabs()
{
    // The report takes the focus to scroll with the keys; it shows no caret, it is no field.
    leComment->setFocusPolicy(Qt::StrongFocus);
    Timeline->setFocusPolicy(Qt::StrongFocus);
    const QList<QWidget *> order{tbOpen, tbPaste, tbParentFolder, tbHelp, tbScript, tbAbout, tbOptions, tbQuit,
                                 Queue, leComment, Timeline, secondBtn, MainBtn};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    for (QPushButton *button : {secondBtn, MainBtn})
        button->setAutoDefault(true);
    MainBtn->setDefault(true);
}

void TForm1::FitToolBar()
{
    const QList<QToolButton *> buttons{tbOpen, tbPaste, tbParentFolder, tbHelp, tbScript, tbAbout, tbOptions, tbQuit};
    int wanted = 0;
    for (QToolButton *button : buttons) {
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        wanted += button->sizeHint().width() + ToolBar1->layout()->spacing();
    }
    const bool room = wanted + 2 * ButtonSize <= width();
    for (QToolButton *button : buttons)
        button->setToolButtonStyle(room ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FitToolBar();
}

void TForm1::BindHandlers()
{
    waOpenFile->OnPrepare = [this](QString &value) { return waOpenFilePrepare(value); };
    waOpenFile->OnApply = [this](const QString &value) { waOpenFileApply(value); };
    naPasteFile->OnApply = [this] { naPasteFileApply(); };
    naAbort->OnApply = [this] { naAbortApply(); };
    waOpenParentFolder->OnPrepare = [this](QString &value) { return waOpenParentFolderPrepare(value); };
    waOpenParentFolder->OnApply = [this](const QString &value) { waOpenParentFolderApply(value); };
    waFichiermkvmerge->OnDefault = [this](QString &value) { return waFichiermkvmergeDefault(value); };
    waFichiermkvmerge->OnApply = [this](const QString &value) { waFichiermkvmergeApply(value); };
    waSaveFolder->OnDefault = [this](QString &value) { return waSaveFolderDefault(value); };
    waSaveFolder->OnApply = [this](const QString &value) { waSaveFolderApply(value); };
    baSameFolder->OnApply = [this](bool value) { baSameFolderApply(value); };
    naFix->OnApply = [this] { naFixApply(); };
    naShowRepaired->OnApply = [this] { ShowInExplorer(FichierCorrige); };
    waTempFolder->OnDefault = [this](QString &value) { return waTempFolderDefault(value); };
    waTempFolder->OnApply = [this](const QString &value) { waTempFolderApply(value); };
    iaTolerance->OnPrepare = [this](int &value) { return iaTolerancePrepare(value); };
    iaTolerance->OnApply = [this](int value) { iaToleranceApply(value); };
    baEnchainer->OnApply = [this](bool value) { baEnchainerApply(value); };
    baCut->OnApply = [this](bool value) { baCutApply(value); };
    naPrefsIni->OnApply = [this] { naPrefsIniApply(); };
    naPrefsNone->OnApply = [this] { naPrefsNoneApply(); };
    naPrefsReg->OnApply = [this] { naPrefsRegApply(); };

    gp->OnLoadPrefs = [this](TCorvellPreferences *sender) { gpLoadPrefs(sender); };
    gp->OnSavePrefs = [this](TCorvellPreferences *sender) { gpSavePrefs(sender); };
    gp->OnChangeMode = [this](TSavePreferences aMode) { gpChangeMode(aMode); };

    connect(OptionsFrame->rgPrefs, &TRadioGroup::Click, this, &TForm1::OptionsFramergPrefsClick);
    OptionsFrame->feMkvMerge->OnAfterDialog = [this](TWideDialogEdit *, const QString &FileName) {
        OptionsFramefeMkvMergeAfterDialog(FileName);
    };
    OptionsFrame->deSaveFolder->OnAfterDialog = [this](TWideDialogEdit *, const QString &FileName) {
        OptionsFramedeSaveFolderAfterDialog(FileName);
    };
    OptionsFrame->deTempFolder->OnAfterDialog = [this](TWideDialogEdit *, const QString &FileName) {
        OptionsFramedeTempFolderAfterDialog(FileName);
    };
    // clicked comes from the user only, so a value shown from code never comes back as a change.
    connect(OptionsFrame->cbSameFolder, &QCheckBox::clicked, this, &TForm1::OptionsFramecbSameFolderClick);
    connect(OptionsFrame->cbEnchainer, &QCheckBox::clicked, this, &TForm1::OptionsFramecbEnchainerClick);
    connect(OptionsFrame->cbCut, &QCheckBox::clicked, this, &TForm1::OptionsFramecbCouperClick);
    connect(OptionsFrame, &TOptionsFrame::EdToleranceExit, this, &TForm1::OptionsFrameEdToleranceExit);

    leComment->OnCustomLinkHint = [this](const QString &link, QString &hint) { leCommentCustomLinkHint(link, hint); };
    leComment->OnCustomLinkClick = [this](const QString &link) { leCommentCustomLinkClick(link); };
    connect(Timeline, &TTimeline::HoleClicked, this, &TForm1::ScrollReportToGap);

    connect(MainBtn, &QPushButton::clicked, this, &TForm1::MainBtnClicked);
}

void TForm1::FormCreate()
{
    gp->settitre(QStringLiteral("Timeweld"));
    gp->setversion(FullTitle + QStringLiteral(" de ") + QStringLiteral("Corvell"));
    setWindowTitle(FullTitle);

    // A running script lets the window repaint and take Esc; the engine throttles the calls.
    am->GetScript()->setPump([] { QCoreApplication::processEvents(); });

    setAcceptDrops(true);
    ShowState(stWelcome);
    // A file copied while the window is active can be pasted at once.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TForm1::applicationActivate);

    al->SetPascalScript(am->GetScript());
    al->SetSwitch(am->GetSwitch());
    am->GetSwitch()->OnActivate = [this](QObject *) { applicationActivate(); };
    // "timeweld film.mkv", as the desktop entry starts it, opens the file like /o=film.mkv.
    am->GetSwitch()->SetFileAction(waOpenFile);

    // Without a home page address the status bar offers no link; it tells of the links that
    // nothing could open.
    const auto showHomePageLink = [this] {
        StatusPanel->setVisible(naHomePage->isEnabled());
        StatusBar1->setCursor(naHomePage->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    connect(naHomePage, &QAction::changed, this, showHomePageLink);
    showHomePageLink();
    platform::setLaunchFailedHandler([this](platform::Launcher launcher, const QString &target) {
        ShowStatus(LaunchFailedText(launcher, target));
    });
    am->GetSwitch()->OnDisabled = [this](TCustomAbstractAction *action) {
        if (action == naFix)
            FRepairAsked = true;
    };
    am->GetScript()->SetShowMessageHook([this](const QString &text) { errorreport::ShowInformation(text, this); });
}

// ---------------------------------------------------------------------------------------------
// Analysis workflow

void TForm1::OpenFile(const QString &path)
{
    if (Refused())
        return;
    // The command line, Qt's dialog and the clipboard give a name read as UTF-8: it gets back the
    // bytes it was read from, unless two files read as it.
    const QString recovered = platform::recoveredFileName(path);
    FLossyName = recovered.isEmpty();
    const QString file = FLossyName ? path : recovered;
    SetShownFile(file);
    waOpenParentFolder->setEnabled(platform::isFile(file));
    SetJob(nullptr);
    FQueuedReport = false;
    UpdateFixEnabled();
    FRepairAsked = false;
    if (FLossyName) {
        ShowState(stOpenError, path);
        return;
    }
    SetJob(std::make_shared<TRecordingJob>(file, JobSettings()));
    FRepairedFile.clear();
    RunAnalysis();
    // Only a file that could be read is offered again.
    if (FState == stReport || FState == stRepaired)
        FRecentFiles.Add(file);
}

void TForm1::SetShownFile(const QString &file)
{
    FShownFile = file;
    StaticText1->SetCaption(platform::displayFileName(file));
    const QString name = platform::displayFileName(QFileInfo(file).fileName());
    setWindowTitle(name.isEmpty() ? FullTitle : name + QStringLiteral(" — ") + FullTitle);
}

void TForm1::OpenQueue(const QStringList &paths)
{
    if (Refused())
        return;
    CommitTolerance();
    if (Queue->isHidden()) {
        Queue->show();
        // Shown for the first time without a kept split: the queue takes its share.
        if (!FQueueSplitKept) {
            FQueueSplitKept = true;
            const int total = QueueSplitter->height();
            QueueSplitter->setSizes({total * QueueShare / 100, total - total * QueueShare / 100});
        }
    }
    Queue->Add(paths);
    if (!Queue->Notice().isEmpty())
        ShowStatus(Queue->Notice());
    // The page below shows a row's report, never the one of the file opened before.
    if (!FQueuedReport || !Queue->Current())
        ShowQueueHint(QString(), Queue->Model()->rowCount() == 0 ? Queue->Notice()
                                                                  : tr("Choisissez une vidéo de la liste pour voir son rapport."));
}

void TForm1::ShowQueueHint(const QString &file, const QString &why)
{
    if (Refused())
        return;
    SetJob(nullptr);
    FQueuedReport = false;
    FichierCorrige.clear();
    ShowState(stWelcome);
    SetShownFile(file);
    if (file.isEmpty())
        StaticText1->SetCaption(tr("File de vidéos"));
    waOpenParentFolder->setEnabled(platform::isFile(file));
    leComment->SetRichText(ShownText(why));
    AssignMainButton(waOpenFile, tr("Ouvrir un autre fichier"));
}

TCopyChoice TForm1::AskAboutCopies(const QStringList &copies)
{
    if (copies.isEmpty() || errorreport::Unattended())
        return TCopyChoice::KeepBoth;
    QMessageBox box(QMessageBox::Question, tr("Copies déjà là"), QString(), QMessageBox::NoButton, this);
    const QString first = platform::displayFileName(QFileInfo(copies.constFirst()).fileName());
    const QString second = platform::displayFileName(QFileInfo(copies.value(1)).fileName());
    if (copies.size() == 1)
        box.setText(tr("Le fichier %1 existe déjà.").arg(first));
    else if (copies.size() == 2)
        box.setText(tr("Les fichiers %1 et %2 existent déjà.").arg(first, second));
    else
        box.setText(tr("%1 et %2 autres fichiers existent déjà.").arg(first).arg(copies.size() - 1));
    box.setInformativeText(tr("Remplacer la copie par la nouvelle réparation, garder les deux (la nouvelle prend "
                              "un nom suivi d'un numéro), ou ne pas réparer ces vidéos ?"));
    QPushButton *replace = box.addButton(tr("Remplacer"), QMessageBox::DestructiveRole);
    QPushButton *keep = box.addButton(tr("Garder les deux"), QMessageBox::AcceptRole);
    box.addButton(tr("Passer"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.exec();
    if (box.clickedButton() == replace)
        return TCopyChoice::Replace;
    return box.clickedButton() == keep ? TCopyChoice::KeepBoth : TCopyChoice::Skip;
}

void TForm1::ShowQueuedReport(std::shared_ptr<TRecordingJob> job, bool repaired)
{
    if (Refused() || !job || !job->Analysis())
        return;
    SetJob(std::move(job));
    FQueuedReport = true;
    UpdateFixEnabled();
    FRepairAsked = false;
    SetShownFile(RecordingName(*FichierAnalyse));
    waOpenParentFolder->setEnabled(true);
    const std::shared_ptr<TQueueJob> row = Queue->Current();
    const bool rowShown = row && row->Job == FJob;
    FichierCorrige = !repaired ? QString() : rowShown ? row->OutputFile : FichierAnalyse->LastRepair.OutputFile;
    FAlreadyRepaired = repaired && rowShown && row->Status == TQueueJob::AlreadyRepaired;
    ShowState(repaired ? stRepaired : stReport);
}

void TForm1::SetJob(std::shared_ptr<TRecordingJob> job)
{
    FJob = std::move(job);
    // The analyser lives as long as the job, which the queue may share.
    FichierAnalyse = FJob ? std::shared_ptr<TAnalyseFichierMKV>(FJob, FJob->Analysis()) : nullptr;
}

TJobSettings TForm1::JobSettings() const
{
    TJobSettings settings;
    settings.TempFolder = waTempFolder->Value;
    settings.Tolerance = iaTolerance->Value;
    settings.Mkvmerge = waFichiermkvmerge->Value;
    settings.SameFolder = baSameFolder->Value;
    settings.SaveFolder = waSaveFolder->Value;
    settings.Mode = baCut->Value ? TRepairMode::Cut : TRepairMode::Weld;
    return settings;
}

bool TForm1::RunOnWorker(const std::function<bool(TRecordingJob &)> &step)
{
    const std::shared_ptr<TRecordingJob> job = FJob;
    job->Control.Cancel = false;
    // The gauge hears the worker through the window's thread, and only when its percent changes.
    auto shown = std::make_shared<std::atomic<int>>(-1);
    job->Control.Progress = [this, shown](double fraction) {
        const int percent = std::clamp(int(fraction * 100), 0, 100);
        if (shown->exchange(percent) != percent)
            QMetaObject::invokeMethod(this, [this, percent] { AnalyseProgress(float(percent)); }, Qt::QueuedConnection);
    };
    job->OnMuxerOutput = [this](const QByteArray &chunk) {
        if (MuxerProgress(chunk) >= 0)
            QMetaObject::invokeMethod(this, [this, chunk] { MkvmergeOutput(chunk); }, Qt::QueuedConnection);
        return true;
    };
    if (OnJobStarting)
        OnJobStarting(*job);
    struct TOutcome
    {
        std::atomic<bool> Done{false};
        bool Result = false;
    };
    const auto outcome = std::make_shared<TOutcome>();
    // Before the queue's waiting analyses: the file the user opened is the one looked at.
    TQueue::Workers().start([job, step, outcome] {
        outcome->Result = step(*job);
        outcome->Done = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }, 1);
    // Not an event loop of its own: the application quitting meanwhile (a signal, the last
    // window closed) ends every event loop, and the job must still be waited for.
    while (!outcome->Done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    job->Control.Progress = nullptr;
    job->OnMuxerOutput = nullptr;
    return outcome->Result;
}

void TForm1::RunAnalysis()
{
    if (!FJob || Refused())
        return;
    CommitTolerance();
    const QString path = FJob->FileName();
    FJob->Settings = JobSettings();
    bool succeeded = false;
    {
        SetRunning(true);
        const auto stopped = qScopeGuard([this] { SetRunning(false); });
        ShowState(stAnalysing, path);
        succeeded = RunOnWorker([](TRecordingJob &job) { return job.Analyse(); });
    }
    SetJob(FJob);
    UpdateFixEnabled();
    switch (FJob->Error()) {
    case TJobError::None:
        ShowState(stReport);
        break;
    case TJobError::Interrupted:
        ShowState(stAnalysisInterrupted);
        break;
    case TJobError::Open:
        FFailureDetail = FJob->ErrorMessage();
        // Nothing was read: no analysis to show.
        FJob->Release();
        SetJob(FJob);
        ShowState(stOpenError, path);
        return;
    default:
        // The analysis's own words when it has none in the window's language.
        FFailureDetail = FJob->ErrorMessage().isEmpty() ? FJob->ErrorDetail() : FJob->ErrorMessage();
        ShowState(stAnalysisError, path);
        break;
    }
    // A disabled naFix means no muxer: the report already says so, a failed run would hide it.
    if (baEnchainer->Value && succeeded && FJob->CanRepair() && naFix->isEnabled())
        naFix->Execute();
}

void TForm1::AnalyseProgress(float percent)
{
    gauge->SetProgress(qRound(percent));
}

QString TForm1::ReportText() const
{
    if (!FJob || !FJob->Analysed())
        return QString();
    const QString missing =
        tr("<br><br>Le fichier <i>mkvmerge</i> n'a pas été trouvé par <i>Timeweld</i> (")
        + MkvmergeTried(waFichiermkvmerge->Value)
        + tr(").<br>Il est donc impossible de lancer la réparation de la vidéo <i>")
        + ShownText(QFileInfo(FJob->FileName()).fileName())
        + tr("</i>.<br>Installez-le avec <i>apt install mkvtoolnix</i>, ou vérifiez s'il est présent et "
             "indiquez sa localisation dans les réglages (F10)");
    return AnalysisMarkup(*FJob, LanguageCode == QLatin1String("En"), MkvmergeFound ? QString() : missing);
}

void TForm1::ShowState(TState state, const QString &path)
{
    FState = state;
    QString text;
    TCustomAbstractAction *action = waOpenFile;
    QString caption = tr("Ouvrir un autre fichier");
    QAction *second = nullptr;
    bool progress = false;
    switch (state) {
    case stWelcome:
        text = tr(WelcomeText);
        caption.clear();
        break;
    case stAnalysing:
        text = tr("<br><br>Veuillez patienter pendant l'analyse du fichier<br><b>") + ShownText(path)
            + QStringLiteral("</b>") + tr(EscapeText);
        progress = true;
        action = naAbort;
        caption.clear();
        break;
    case stReport:
        text = ReportText();
        if (FJob && FJob->CanRepair()) {
            action = naFix;
            caption.clear();
            second = waOpenFile;
        }
        break;
    case stOpenError:
        if (FLossyName) {
            text = tr("<br><br>Le nom du fichier <b>") + ShownText(path)
                + tr("</b> n'est pas un texte UTF-8 valide : Timeweld ne l'ouvre pas, pour ne pas en "
                     "ouvrir un autre à sa place.<br>Renommez-le, puis ouvrez-le à nouveau.");
            break;
        }
        text = tr("<br><br>Le fichier <b>") + ShownText(path) + tr("</b> ne peut pas être ouvert.");
        if (!FFailureDetail.isEmpty())
            text += QStringLiteral("<br><br>") + ShownText(FFailureDetail);
        break;
    case stAnalysisError:
        text = tr("<br><br>Une <color Maroon>erreur</color> s'est produite lors de l'analyse du "
                  "fichier <b>")
            + ShownText(path)
            + tr("</b><br>Il est possible que ce fichier ne suive pas le format Matroska ou contienne "
                 "des erreurs que Timeweld ne sait pas corriger.");
        if (!FFailureDetail.isEmpty())
            text += QStringLiteral("<br><br>") + ShownText(FFailureDetail);
        break;
    case stAnalysisInterrupted:
        text = tr("L'analyse a été interrompue par l'utilisateur.");
        break;
    case stRepairing:
        text = tr("<br><br>Veuillez patienter pendant la création du fichier<br><b>") + ShownText(FichierCorrige)
            + QStringLiteral("</b>.") + tr(EscapeText);
        progress = true;
        action = naAbort;
        caption.clear();
        break;
    case stRepaired:
        text = (FAlreadyRepaired ? tr("<br><br>Ce fichier a déjà été réparé avec ces réglages : <link dest>")
                                 : tr("<br><br>Le fichier <link dest>"))
            + ShownText(FichierCorrige)
            + (FAlreadyRepaired ? tr("</link> est toujours là, aucune nouvelle copie n'a été écrite.")
                                : tr("</link> a été créé."))
            + tr("<br><br>Vous pouvez cliquer sur le lien pour l'atteindre.") + RepairReportText();
        action = naShowRepaired;
        caption.clear();
        second = waOpenFile;
        break;
    case stRepairInterrupted:
        // Nothing was written: the report stays, and the repair can be asked for again.
        text = tr("La réparation a été interrompue par l'utilisateur.") + QStringLiteral("<br><br>") + ReportText();
        if (FJob && FJob->CanRepair()) {
            action = naFix;
            caption.clear();
            second = waOpenFile;
        }
        break;
    case stRepairError:
        // A repair refused before it started has no file to name.
        text = FichierCorrige.isEmpty()
            ? tr("<br><br>La <color Maroon>réparation</color> n'a pas été lancée.<br><br>")
            : tr("<br><br>La <color Maroon>réparation</color> a échoué : le fichier <b>")
                + ShownText(FichierCorrige) + tr("</b> n'a pas été créé.<br><br>");
        text += (FFailureDetail.isEmpty() ? tr("Vérifiez que vous avez une version correcte et récente de mkvmerge.")
                                          : ShownText(FFailureDetail));
        break;
    }
    FFailureDetail.clear();
    FAlreadyRepaired = false;
    naShowRepaired->setEnabled(state == stRepaired && platform::isFile(FichierCorrige));
    leComment->SetRichText(text);
    if (progress)
        gauge->SetProgress(0);
    gauge->setVisible(progress);
    AssignMainButton(action, caption);
    AssignSecondButton(second, second == waOpenFile ? tr("Ouvrir un autre fichier") : QString());
    MainBtn->show();
    ShowTimeline(state);
}

void TForm1::ShowTimeline(TState state)
{
    if (!FJob || !FJob->Analysed() || (state != stReport && state != stRepaired && state != stRepairInterrupted)) {
        ReportPane->HideTimelines();
        return;
    }
    // After a repair the written file shows under the analysed one, as the repair's own check
    // of it read it.
    if (state == stRepaired)
        ReportPane->ShowTimelines(TimelineOf(*FichierAnalyse), TimelineOf(FJob->Outcome()));
    else
        ReportPane->ShowTimeline(TimelineOf(*FichierAnalyse));
    // The strips make the pane need more room: under the queue the splitter gives it at once,
    // rather than drawing the strips over the report.
    if (!Queue->isHidden()) {
        ReportPane->layout()->activate();
        QueueSplitter->setSizes(QueueSplitter->sizes());
    }
}

void TForm1::ScrollReportToGap(int index)
{
    if ((FState != stReport && FState != stRepairInterrupted) || !FichierAnalyse || index < 0 || size_t(index) >= FichierAnalyse->Result().Gaps.size())
        return;
    const TGap &gap = FichierAnalyse->Result().Gaps[size_t(index)];
    const QTextCursor found = leComment->document()->find(tr("Gap %1 : ").arg(index + 1) + WindowGapLine(gap));
    if (found.isNull())
        return;
    leComment->setTextCursor(found);
    leComment->ensureCursorVisible();
}

void TForm1::AssignMainButton(TCustomAbstractAction *action, const QString &caption)
{
    MainBtn->setIcon(QIcon());
    disconnect(FMainActionChanged);
    FMainAction = action;
    FShownCaption = caption;
    if (action)
        FMainActionChanged = connect(action, &QAction::changed, this, &TForm1::ShowMainAction);
    ShowMainAction();
}

void TForm1::ShowMainAction()
{
    if (!FMainAction)
        return;
    MainBtn->setText(FShownCaption.isEmpty() ? FMainAction->text() : FShownCaption);
    MainBtn->setToolTip(TShortcutToolButton::ToolTipOf(FMainAction));
    MainBtn->setEnabled(FMainAction->isEnabled());
}

void TForm1::AssignSecondButton(QAction *action, const QString &caption)
{
    secondBtn->disconnect();
    secondBtn->setVisible(action);
    if (!action)
        return;
    secondBtn->setText(caption.isEmpty() ? action->text() : caption);
    secondBtn->setToolTip(TShortcutToolButton::ToolTipOf(action));
    secondBtn->setEnabled(action->isEnabled());
    connect(secondBtn, &QPushButton::clicked, action, &QAction::trigger);
}

void TForm1::MainBtnClicked()
{
    if (FMainAction)
        FMainAction->trigger();
}

void TForm1::RememberMainClick(quint64 timestamp)
{
    FLastClickTime = timestamp;
    FLastClickedAction = FMainAction;
    FLastClickedCaption = FShownCaption;
}

// The button changes under the pointer when its step starts or ends: the second click of a
// double click would stop that step or run the next one unseen. A press that follows the last
// click within the double-click time, by the input's own clock, is dropped when the button no
// longer offers what was clicked.
bool TForm1::SecondClickOfAChange(quint64 timestamp) const
{
    if (!FLastClickedAction)
        return false;
    const bool changed = FLastClickedAction != FMainAction || FLastClickedCaption != FShownCaption;
    const quint64 interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    return changed && timestamp >= FLastClickTime && timestamp - FLastClickTime < interval;
}

// ---------------------------------------------------------------------------------------------
// Repair workflow

QString TForm1::NotRepairableReason() const
{
    if (FRunning)
        return tr("Une analyse ou une réparation est en cours.");
    if (!FJob || !FJob->Analysed())
        return tr("Il n'y a rien à réparer : ouvrez d'abord un fichier.");
    const TRepairOutlook outlook = FJob->Outlook();
    if (!outlook.Repairable)
        return outlook.Message;
    if (!MkvmergeFound)
        return tr("Le fichier mkvmerge n'a pas été trouvé : indiquez sa localisation dans les réglages (F10).");
    return QString();
}

bool TForm1::NothingToRemove() const
{
    if (!FJob || FRunning || !FJob->Analysed())
        return false;
    const TRepairOutlook outlook = FJob->Outlook();
    return !outlook.Repairable && !outlook.Refused && outlook.Verdict != TRepairVerdict::Clean;
}

bool TForm1::AlreadyRepaired() const
{
    return !FRepairedFile.isEmpty() && FRepairedCut == baCut->Value && platform::isFile(FRepairedFile);
}

void TForm1::RequestRepair()
{
    if (Refused())
        return;
    if (FQueuedReport && Repairable()) {
        Queue->RepairCurrent();
        return;
    }
    // Asked for by a switch, a script or the help page while there is nothing to repair.
    if (NothingToRemove()) {
        StatusBar1->showMessage(NotRepairableReason(), StatusTimeoutMs);
        return;
    }
    if (!Repairable()) {
        FichierCorrige.clear();
        FFailureDetail = NotRepairableReason();
        ShowState(stRepairError);
        return;
    }
    if (AlreadyRepaired()) {
        FichierCorrige = FRepairedFile;
        FAlreadyRepaired = true;
        ShowState(stRepaired);
        return;
    }
    FJob->TakeRepairSettings(JobSettings());
    const QString copy = FJob->CopyFile();
    if (platform::isFile(copy)) {
        switch (AskAboutCopies({copy})) {
        case TCopyChoice::Skip:
            ShowStatus(tr("%1 existe déjà : la vidéo n'a pas été réparée.").arg(platform::displayFileName(copy)));
            return;
        case TCopyChoice::Replace:
            FJob->Settings.ReplaceCopy = true;
            break;
        case TCopyChoice::KeepBoth:
            break;
        }
    }
    FichierCorrige = FJob->Settings.ReplaceCopy ? copy : FJob->OutputFile();
    RunRepair();
}

void TForm1::RunRepair()
{
    if (!FJob || Refused() || !Repairable())
        return;
    // A folder that cannot be made is the repair's to report.
    if (!FJob->Settings.SameFolder)
        QDir().mkpath(FJob->Settings.SaveFolder);
    bool succeeded = false;
    {
        SetRunning(true);
        const auto stopped = qScopeGuard([this] { SetRunning(false); });
        ShowState(stRepairing);
        const QString output = FichierCorrige;
        succeeded = RunOnWorker([output](TRecordingJob &job) { return job.Repair(output); });
    }
    if (FJob->Error() == TJobError::Interrupted) {
        ShowState(stRepairInterrupted);
    } else if (succeeded && FJob->Outcome().NothingToRemove) {
        ShowState(stReport);
    } else if (succeeded) {
        FichierCorrige = FJob->Outcome().OutputFile;
        FRepairedFile = FichierCorrige;
        FRepairedCut = baCut->Value;
        ShowState(stRepaired);
    } else {
        FFailureDetail = FJob->ErrorMessage();
        ShowState(stRepairError);
    }
}

QString TForm1::RepairReportText() const
{
    return FJob ? RepairMarkup(*FJob) : QString();
}

int TForm1::Outcome(QString &line) const
{
    const QString file = platform::displayFileName(FichierAnalyse ? RecordingName(*FichierAnalyse) : FShownFile);
    switch (FState) {
    case stWelcome:
        // A repair asked for with no file is a run that did nothing it was told to.
        if (FRepairAsked) {
            line = QStringLiteral("nothing to repair: no file was given (/o=FILE)");
            return 64;
        }
        line.clear();
        return 0;
    case stOpenError:
        line = QStringLiteral("cannot open %1").arg(file);
        if (FLossyName)
            line += QStringLiteral(": its name is not valid UTF-8");
        return 1;
    case stAnalysisError:
        line = FJob && FJob->Error() == TJobError::Analysis ? FailureLine(*FJob, platform::displayFileName, QStringLiteral("/k="))
                                                          : QStringLiteral("analysis failed: %1").arg(file);
        return 2;
    case stAnalysing:
    case stRepairing:
    case stAnalysisInterrupted:
    case stRepairInterrupted:
        line = QStringLiteral("interrupted");
        return 130;
    case stRepairError:
        line = FJob && FJob->Error() == TJobError::Repair ? FailureLine(*FJob, platform::displayFileName, QStringLiteral("/k="))
                                                        : QStringLiteral("repair failed: %1").arg(file);
        return 3;
    case stRepaired:
        line = QStringLiteral("output: %1").arg(platform::displayFileName(FichierCorrige));
        return 0;
    case stReport:
        break;
    }
    const int gaps = FichierAnalyse ? int(FichierAnalyse->Result().Gaps.size()) : 0;
    const TRepairOutlook outlook = FJob && FJob->Analysed() ? FJob->Outlook() : TRepairOutlook();
    if (FRepairAsked && NothingToRemove()) {
        line = QStringLiteral("nothing to remove: %1").arg(outlook.Reason);
        return 0;
    }
    if (FRepairAsked && outlook.Refused) {
        line = QStringLiteral("repair failed: %1").arg(outlook.Reason);
        return 3;
    }
    // A repair asked for and never started is no success.
    if (FRepairAsked && outlook.Repairable) {
        line = MkvmergeFound ? QStringLiteral("repair failed: the repair did not start")
                             : QStringLiteral("repair failed: mkvmerge not found, give it with /k=");
        return 3;
    }
    line = QStringLiteral("gaps: %1").arg(gaps);
    return 0;
}

void TForm1::Interrupt()
{
    Queue->Stop();
    TCvScript *script = am->GetScript();
    const bool scriptRunning = script && script->isRunning();
    // Esc when nothing runs leaves the options or about page; the page shown after a step brings
    // the button back.
    if (!FRunning && !scriptRunning) {
        for (TCheckAction *page : {caOptions, caAbout}) {
            if (page->Checked())
                page->SetChecked(false);
        }
        return;
    }
    if (FRunning)
        MainBtn->hide();
    if (FJob)
        FJob->Control.Cancel = true;
    if (script)
        script->AbortScript();
}

bool TForm1::MkvmergeOutput(const QByteArray &chunk)
{
    // The repair itself judges the muxer's lines; a chunk may hold any part of one.
    if (chunk.contains("Progress")) {
        gauge->setVisible(true);
        gauge->SetProgress(ProgressOfChunk(chunk));
        QCoreApplication::processEvents();
    }
    return true;
}

void TForm1::SetRunning(bool running)
{
    FRunning = running;
    waOpenFile->setEnabled(!running);
    UpdateFixEnabled();
    if (QPushButton *execute = am->ScriptFrame() ? am->ScriptFrame()->ExecuteBtn : nullptr) {
        if (running) {
            FScriptButtonWasEnabled = execute->isEnabled();
            execute->setEnabled(false);
        } else {
            execute->setEnabled(FScriptButtonWasEnabled);
        }
    }
}

bool TForm1::Repairable() const
{
    return FJob && FJob->CanRepair() && MkvmergeFound;
}

void TForm1::UpdateFixEnabled()
{
    naFix->setEnabled(!FRunning && Repairable());
}

bool TForm1::Refused() const
{
    // Once the window is closed nothing new starts: a command line still running its requests
    // would otherwise go on with a window nobody sees.
    return FRunning || (FCloseRequested && !isVisible());
}

// ---------------------------------------------------------------------------------------------
// Window handlers

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm1::FormShow()
{
    am->HelpForm()->AddActionList(QStringLiteral("main"), am);
    am->HelpForm()->AddActionList(QStringLiteral("actions"), al);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!ConfirmScriptDiscarded()) {
        event->ignore();
        return;
    }
    FormCloseQuery();
    event->accept();
}

// An edited script is not lost unasked; an unattended run has nobody to ask.
bool TForm1::ConfirmScriptDiscarded()
{
    TScriptFrame *frame = am->ScriptFrame();
    if (!frame || errorreport::Unattended() || !frame->Modified())
        return true;
    return frame->AskToSave(tr("Le script a été modifié. L'enregistrer avant de quitter ?"));
}

// A key of a command that cannot run now says why, instead of doing nothing. Return runs the
// main button, as a dialog's default button does, but never stops a running step.
void TForm1::keyPressEvent(QKeyEvent *event)
{
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier;
    if (enter && !FRunning && MainBtn->isVisible() && MainBtn->isEnabled()) {
        MainBtn->click();
        event->accept();
        return;
    }
    if (!naFix->isEnabled() && naFix->shortcut().matches(QKeySequence(event->keyCombination())) == QKeySequence::ExactMatch) {
        ShowStatus(NotRepairableReason());
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::ShowStatus(const QString &text)
{
    StatusBar1->showMessage(text, StatusTimeoutMs);
}

void TForm1::FormCloseQuery()
{
    FCloseRequested = true;
    naAbort->Apply();
}

void TForm1::TntFormDestroy()
{
    SetJob(nullptr);
    platform::setLaunchFailedHandler(nullptr);
}

namespace {

// A dropped file is read, never taken away from where it was: only a copy or a link is accepted.
bool AcceptAsCopyOrLink(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return false;
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (event->possibleActions() & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    event->accept();
    return true;
}

} // namespace

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!AcceptAsCopyOrLink(event))
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent *event)
{
    if (!AcceptAsCopyOrLink(event))
        event->ignore();
}

void TForm1::dropEvent(QDropEvent *event)
{
    if (!AcceptAsCopyOrLink(event)) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << platform::fileNameFromUrl(url);
    }
    DropFiles(paths);
}

void TForm1::DropFiles(const QStringList &paths)
{
    if (Refused()) {
        ShowStatus(tr("Une analyse ou une réparation est en cours : le fichier déposé n'est pas ouvert."));
        return;
    }
    // Several recordings, or a folder, go to the queue; what is no recording is named.
    QStringList recordings;
    QStringList others;
    for (const QString &path : paths)
        (platform::isFolder(path) || IsRecordingName(path) ? recordings : others) << path;
    if (recordings.size() > 1 || (recordings.size() == 1 && platform::isFolder(recordings.constFirst()))) {
        ShowRefusedDrops(others);
        OpenQueue(recordings);
        return;
    }
    QString opened;
    QStringList refused;
    for (const QString &path : paths) {
        if (opened.isEmpty() && IsMkv(path))
            opened = path;
        else
            refused << path;
    }
    ShowRefusedDrops(refused);
    if (!opened.isEmpty())
        waOpenFile->SetValue(opened);
}

void TForm1::ShowRefusedDrops(const QStringList &refused)
{
    if (refused.isEmpty())
        return;
    const QString name = platform::displayFileName(QFileInfo(refused.constFirst()).fileName());
    const QString why = IsMkv(refused.constFirst())
        ? tr("%1 n'est pas ouvert : un seul fichier est analysé à la fois.").arg(name)
        : tr("%1 n'est pas ouvert : ce n'est pas une vidéo Matroska, WebM ou un flux de transport.").arg(name);
    ShowStatus(refused.size() == 1 ? why : why + QLatin1Char(' ') + tr("(%1 autres fichiers non ouverts)").arg(refused.size() - 1));
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MainBtn && event->type() == QEvent::MouseButtonRelease)
        RememberMainClick(static_cast<QMouseEvent *>(event)->timestamp());
    else if (watched == MainBtn && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        return SecondClickOfAChange(static_cast<QMouseEvent *>(event)->timestamp());
    if ((watched == StatusBar1 || watched == StatusPanel) && event->type() == QEvent::MouseButtonRelease) {
        naHomePage->trigger();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::applicationActivate()
{
    QString clipboardFile;
    const bool pasteable = ClipboardRecording(clipboardFile);
    naPasteFile->setEnabled(pasteable);
    naPasteFile->SetHint(pasteable ? tr("Coller le fichier ") + clipboardFile
                                         + tr(" depuis le presse-papiers")
                                   : tr("Il n'y a pas de fichier .mkv dans le presse-papiers"));

    const bool opened = platform::isFile(FShownFile);
    waOpenParentFolder->setEnabled(opened);
    waOpenParentFolder->SetHint(opened ? tr("Ouvrir le dossier parent du fichier .mkv")
                                       : tr("Aucun fichier .mkv n'a été ouvert."));
}

// ---------------------------------------------------------------------------------------------
// Action handlers

bool TForm1::waOpenFilePrepare(QString &value)
{
    if (Refused())
        return false;
    PrepareOpenDialog();
    if (od->exec() != QDialog::Accepted || od->selectedFiles().isEmpty())
        return false;
    if (od->selectedFiles().size() > 1) {
        OpenQueue(od->selectedFiles());
        return false;
    }
    value = QDir::toNativeSeparators(od->selectedFiles().constFirst());
    return true;
}

void TForm1::PrepareOpenDialog()
{
    const QString folder = FRecentFiles.LastFolder();
    od->setDirectory(folder.isEmpty() ? GetVideoFolder() : folder);
    // Qt's own dialog keeps the name chosen last, and selecting an empty name is ignored.
    if (auto *name = od->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->clear();
}

void TForm1::FillRecentMenu()
{
    DropMissingFiles(FRecentFiles);
    RecentMenu->clear();
    const QStringList files = FRecentFiles.Items();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files.at(i);
        QAction *entry = RecentMenu->addAction(
            QStringLiteral("&%1  %2").arg(i + 1).arg(platform::displayFileName(path).replace(QLatin1Char('&'), QStringLiteral("&&"))));
        connect(entry, &QAction::triggered, this, [this, path] {
            if (!Refused())
                waOpenFile->SetValue(path);
        });
    }
    if (files.isEmpty())
        RecentMenu->addAction(tr("Aucun fichier récent"))->setEnabled(false);
    RecentMenu->addSeparator();
    RecentMenu->addAction(OpenFolderAction);
}

void TForm1::ChooseFolder()
{
    if (Refused())
        return;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Analyser les vidéos d'un dossier"),
                                                             FRecentFiles.LastFolder());
    if (!folder.isEmpty())
        OpenQueue({folder});
}

void TForm1::waOpenFileApply(const QString &value)
{
    // "timeweld FOLDER", or several files named at once, fill the queue as a drop does.
    const TCvSwitch *commandLine = am->GetSwitch();
    const QStringList named = commandLine && commandLine->Executing() ? commandLine->FileArguments() : QStringList();
    if (named.size() > 1 && named.constFirst() == value)
        OpenQueue(named);
    else if (platform::isFolder(value))
        OpenQueue({value});
    else
        OpenFile(value);
}

void TForm1::naPasteFileApply()
{
    if (Refused())
        return;
    QString path;
    if (ClipboardRecording(path))
        waOpenFile->SetValue(path);
}

void TForm1::naAbortApply()
{
    Interrupt();
}

bool TForm1::waOpenParentFolderPrepare(QString &value)
{
    value = FShownFile;
    return platform::isFile(value);
}

void TForm1::waOpenParentFolderApply(const QString &value)
{
    ShowInExplorer(value);
}

bool TForm1::waFichiermkvmergeDefault(QString &value)
{
    value = FindMkvmerge();
    return true;
}

void TForm1::waFichiermkvmergeApply(const QString &value)
{
    // Any program the user names will do (a wrapper script, a versioned name): it only ever runs
    // with --version or for a repair.
    const QFileInfo file(value);
    MkvmergeFound = !value.isEmpty() && file.isFile() && file.isExecutable();
    OptionsFrame->memoNoFile->setVisible(!MkvmergeFound);
    OptionsFrame->SetMkvmergeTried(MkvmergeTried(value));
    if (MkvmergeFound)
        OptionsFrame->feMkvMerge->SetFileName(value);
    else
        OptionsFrame->feMkvMerge->TntEdit()->setText(tr(NotFound));
    UpdateFixEnabled();
}

bool TForm1::waSaveFolderDefault(QString &value)
{
    value = GetVideoFolder();
    return true;
}

void TForm1::waSaveFolderApply(const QString &value)
{
    OptionsFrame->deSaveFolder->SetFolder(value);
}

bool TForm1::waTempFolderDefault(QString &value)
{
    value = GetTempFolder();
    return true;
}

void TForm1::waTempFolderApply(const QString &value)
{
    OptionsFrame->deTempFolder->SetFolder(value);
}

void TForm1::baSameFolderApply(bool value)
{
    OptionsFrame->cbSameFolder->setChecked(value);
    baSameFolder->setChecked(value);
}

void TForm1::baEnchainerApply(bool value)
{
    OptionsFrame->cbEnchainer->setChecked(value);
    baEnchainer->setChecked(value);
}

void TForm1::baCutApply(bool value)
{
    OptionsFrame->cbCut->setChecked(value);
    baCut->setChecked(value);
}

bool TForm1::iaTolerancePrepare(int &value)
{
    value = RuledTolerance(value);
    return true;
}

void TForm1::iaToleranceApply(int value)
{
    OptionsFrame->EdTolerance->setText(QString::number(value));
    // The report must not keep a verdict of another tolerance: the file is analysed again from
    // the event loop, once the change that asked for it is done.
    if (ReportTolerance() != 0 && ReportTolerance() != value)
        QTimer::singleShot(0, this, &TForm1::ReanalyseForTolerance);
    Queue->Reanalyse(value);
}

void TForm1::ReanalyseForTolerance()
{
    // A row's report is the queue's to analyse again.
    if (FRunning || FQueuedReport || ReportTolerance() == 0 || ReportTolerance() == iaTolerance->Value)
        return;
    if (FState != stReport && FState != stRepaired)
        return;
    FRepairedFile.clear();
    RunAnalysis();
}

void TForm1::naFixApply()
{
    FRepairAsked = true;
    RequestRepair();
}

void TForm1::naPrefsRegApply()
{
    gp->SetMode(spRegistre);
}

void TForm1::naPrefsIniApply()
{
    gp->SetMode(spPortable);
}

void TForm1::naPrefsNoneApply()
{
    gp->SetMode(spNone);
    SkipSavePrompt = true;
}

// ---------------------------------------------------------------------------------------------
// Preferences and options page

void TForm1::gpLoadPrefs(TCorvellPreferences *sender)
{
    sender->OpenKey(objectName());
    am->LoadFromPrefs(sender);
    al->LoadFromPrefs(sender);
    FRecentFiles.LoadFromPrefs(sender);
    const QByteArray split = QByteArray::fromBase64(sender->ReadString(QStringLiteral("QueueSplitter"), QString()).toLatin1());
    FQueueSplitKept = !split.isEmpty() && QueueSplitter->restoreState(split);
    // A stored tolerance that is no number was not read: the value stays, the user hears why.
    const QString stored = sender->ReadString(iaTolerance->ScriptName, QString());
    int tolerance = 0;
    if (!stored.isEmpty() && !ReadTolerance(stored, tolerance))
        errorreport::ShowWarning(tr("La tolérance enregistrée \"%1\" n'est pas un nombre entier : "
                                    "elle reste à %2.")
                                     .arg(stored)
                                     .arg(iaTolerance->Value),
                                 this);
    sender->CloseKey();
}

void TForm1::gpSavePrefs(TCorvellPreferences *sender)
{
    CommitTolerance();
    sender->OpenKey(objectName());
    al->SaveToPrefs(sender);
    am->SaveToPrefs(sender);
    FRecentFiles.SaveToPrefs(sender);
    // Kept only once the queue has shown: a hidden queue has no split to keep.
    if (FQueueSplitKept && QueueSplitter->sizes().value(0) > 0)
        sender->WriteString(QStringLiteral("QueueSplitter"), QString::fromLatin1(QueueSplitter->saveState().toBase64()));
    sender->CloseKey();
}

void TForm1::gpChangeMode(TSavePreferences aMode)
{
    OptionsFrame->gpChangeMode(aMode);
}

void TForm1::OptionsFramergPrefsClick()
{
    const TSavePreferences before = gp->Mode();
    const auto chosen = TSavePreferences(OptionsFrame->rgPrefs->ItemIndex());
    // The user's choice moves the stored values; the action then only records it.
    if (!gp->ChooseMode(chosen))
        return;
    switch (chosen) {
    case spRegistre:
        naPrefsReg->Execute();
        break;
    case spPortable:
        naPrefsIni->Execute();
        break;
    case spNone:
        naPrefsNone->Execute();
        break;
    }
    if (gp->Mode() == spNone && before != spNone)
        SkipSavePrompt = true;
}

void TForm1::OptionsFramefeMkvMergeAfterDialog(const QString &FileName)
{
    waFichiermkvmerge->SetValue(FileName);
}

void TForm1::OptionsFramedeSaveFolderAfterDialog(const QString &FileName)
{
    waSaveFolder->SetValue(FileName);
}

void TForm1::OptionsFramedeTempFolderAfterDialog(const QString &FileName)
{
    waTempFolder->SetValue(FileName);
}

void TForm1::OptionsFramecbSameFolderClick()
{
    baSameFolder->SetValue(OptionsFrame->cbSameFolder->isChecked());
}

void TForm1::OptionsFramecbEnchainerClick()
{
    baEnchainer->SetValue(OptionsFrame->cbEnchainer->isChecked());
}

void TForm1::OptionsFramecbCouperClick()
{
    baCut->SetValue(OptionsFrame->cbCut->isChecked());
}

// A tolerance typed on the options page counts even when the field was never left (a dialog
// opened from the keyboard, a file dropped): it is taken before it is used or saved.
void TForm1::CommitTolerance()
{
    if (OptionsFrame->EdTolerance->text() != QString::number(iaTolerance->Value))
        OptionsFrameEdToleranceExit();
}

void TForm1::OptionsFrameEdToleranceExit()
{
    int value = iaTolerance->Value;
    if (ReadTolerance(OptionsFrame->EdTolerance->text(), value)) {
        iaTolerance->SetValue(value);
        return;
    }
    const QString typed = OptionsFrame->EdTolerance->text();
    OptionsFrame->EdTolerance->setText(QString::number(iaTolerance->Value));
    errorreport::ShowUsageError(tr("La tolérance doit être un nombre entier de millisecondes, pas \"%1\" : "
                                               "elle reste à %2.")
                                    .arg(typed)
                                    .arg(iaTolerance->Value),
                                this);
}

// ---------------------------------------------------------------------------------------------
// Message pane links

void TForm1::leCommentCustomLinkHint(const QString &link, QString &hint)
{
    if (link == QLatin1String("open")) {
        hint = tr("Vous pouvez aussi cliquer ici pour ouvrir un fichier");
    } else if (link == QLatin1String("paste")) {
        QString path;
        hint = ClipboardRecording(path)
            ? tr("Vous pouvez aussi cliquer ici pour coller le fichier ") + path
                + tr(" depuis le presse-papiers.")
            : tr("Il n'y a pas de fichier .mkv dans le presse-papiers");
    } else if (link == QLatin1String("esc")) {
        hint = tr("Vous pouvez aussi interrompre l'analyse en cliquant ici.");
    } else if (link == QLatin1String("fix")) {
        hint = tr("Vous pouvez aussi lancer la réparation en cliquant ici.");
    } else if (link == QLatin1String("merge")) {
        hint = tr("Cliquez pour accéder au dossier du fichier mkvmerge.");
    } else if (link == QLatin1String("dest")) {
        hint = tr("Cliquez pour accéder au dossier du fichier .mkv créé.");
    }
}

void TForm1::leCommentCustomLinkClick(const QString &link)
{
    if (link == QLatin1String("open"))
        waOpenFile->Execute();
    else if (link == QLatin1String("paste"))
        naPasteFile->Execute();
    else if (link == QLatin1String("esc"))
        naAbort->Execute();
    else if (link == QLatin1String("fix"))
        naFix->Execute();
    else if (link == QLatin1String("merge"))
        ShowInExplorer(waFichiermkvmerge->Value);
    else if (link == QLatin1String("dest"))
        ShowInExplorer(FichierCorrige);
}
