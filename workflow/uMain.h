#pragma once

#include "actions/uScriptAction.h"
#include "controls/TimelinePicture.h"
#include "matroska/RecordingJob.h"
#include "prefs/RecentFiles.h"
#include "prefs/uSavePrefs.h"
#include "workflow/uFileCaption.h"
#include "workflow/uQueue.h"
#include "workflow/uReportPane.h"

#include <QIcon>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <memory>

class QFileDialog;
class QFrame;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class TCorvellPreferences;
class TCvActionList;
class TCvAppliMan;
class TLinkEdit;
class TOptionsFrame;
class TTextGauge;
class TTimeline;

// The configured muxer path names an existing mkvmerge program; false until the muxer setting
// is applied.
extern bool MkvmergeFound;

// The program's main window: opens a file, analyses it, shows the report and repairs the file
// with the muxer. One analysis or repair runs at a time, inside the request that started it;
// requests that reach the window through the event pumping of a running step are refused.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    enum TState {
        stWelcome,
        stAnalysing,
        stReport,
        stOpenError,
        stAnalysisError,
        stAnalysisInterrupted,
        stRepairing,
        stRepaired,
        stRepairInterrupted,
        stRepairError
    };

    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QMenuBar *MenuBar1;
    QMenu *FileMenu;
    QMenu *EditMenu;
    QMenu *ToolsMenu;
    QMenu *HelpMenu;
    QToolBar *ToolBar1;
    QToolButton *tbOpen;
    // The drop-down of tbOpen: the files opened last.
    QMenu *RecentMenu;
    // Chooses a folder whose recordings go to the queue; in the File menu and under the recent files.
    QAction *OpenFolderAction;
    QWidget *sep;
    QToolButton *tbPaste;
    QToolButton *tbParentFolder;
    QToolButton *tbHelp;
    QToolButton *tbScript;
    QToolButton *tbAbout;
    QToolButton *tbOptions;
    QToolButton *tbQuit;
    QFrame *Bevel1;
    // The file's page: caption, gauge, report and timelines; StaticText1 to Timeline are its parts.
    TReportPane *ReportPane;
    TFileCaption *StaticText1;
    TTextGauge *gauge;
    TLinkEdit *leComment;
    // The recording under the report: its gaps where they are.
    TTimeline *Timeline;
    // The repaired file under it, on the same scale, once a repair is done.
    TTimeline *TimelineAfter;
    QPushButton *MainBtn;
    QPushButton *secondBtn;
    // The recordings opened or dropped together, above the report; hidden until then.
    TQueue *Queue;
    // The queue above, the report below; its position is kept with the preferences.
    QSplitter *QueueSplitter;
    QStatusBar *StatusBar1;
    QLabel *StatusPanel;
    TOptionsFrame *OptionsFrame;
    TCvAppliMan *am;
    TCorvellPreferences *gp;
    TCvActionList *al;
    QFileDialog *od;
    QList<QIcon> ilmain;

    TWidestringAction *waOpenFile;
    TNopeAction *naPasteFile;
    TNopeAction *naAbort;
    TWidestringAction *waOpenParentFolder;
    TWidestringAction *waFichiermkvmerge;
    TWidestringAction *waSaveFolder;
    TBooleanAction *baSameFolder;
    TNopeAction *naFix;
    TNopeAction *naShowRepaired;
    TWidestringAction *waTempFolder;
    TIntegerAction *iaTolerance;
    TBooleanAction *baEnchainer;
    TBooleanAction *baCut;

    TCheckAction *caScript;
    TCheckAction *caHelp;
    TCheckAction *caAbout;
    TCheckAction *caOptions;
    TNopeAction *naQuit;
    TNopeAction *naEMail;
    TNopeAction *naHomePage;
    TRectAction *raFormSave;
    TNopeAction *naPrefsIni;
    TNopeAction *naPrefsNone;
    TNopeAction *naPrefsReg;

    // The recording shown; shared with the queue when its report is one of the queue's rows.
    std::shared_ptr<TRecordingJob> FJob;
    // The job's analyser, as long as the job lives; null until an analysis has started.
    std::shared_ptr<TAnalyseFichierMKV> FichierAnalyse;
    QString FichierCorrige;

    // Analysis and repair workflows.
    void OpenFile(const QString &path);
    // Several files, or a folder: shows the queue and hands it the recordings they name.
    void OpenQueue(const QStringList &paths);
    // The report of a recording the queue analysed (and repaired): its repair is the queue's.
    void ShowQueuedReport(std::shared_ptr<TRecordingJob> job, bool repaired);
    // The page of a queue's row without a report, or of no row: the file, and why.
    void ShowQueueHint(const QString &file, const QString &why);
    // A copy is already there under the name a repair would give: replace it, keep both, or
    // leave the recording alone. Asked once for all of them; an unattended run keeps both.
    TCopyChoice AskAboutCopies(const QStringList &copies);
    void SetJob(std::shared_ptr<TRecordingJob> job);
    // The job's settings as the window's actions give them now.
    TJobSettings JobSettings() const;
    // Runs a step of the job on the workers the queue shares, the window live meanwhile.
    bool RunOnWorker(const std::function<bool(TRecordingJob &)> &step);
    void RunAnalysis();
    void ShowState(TState state, const QString &path = QString());
    void AnalyseProgress(float percent);
    QString ReportText() const;
    void RequestRepair();
    void RunRepair();
    // What the last good repair removed and kept, for the repaired state's message.
    QString RepairReportText() const;
    // Stops whatever runs: the analysis, the repair's muxer and a script.
    void Interrupt();
    bool MkvmergeOutput(const QByteArray &chunk);
    // An analysis or a repair is running: new files, repairs and scripts are refused meanwhile.
    bool Running() const { return FRunning; }
    TState State() const { return FState; }
    // The outcome of the run with the statuses of the command-line tool (0 done, 1 open failed,
    // 2 analysis failed, 3 repair failed, 130 interrupted) and a line that tells it; the line is
    // empty when no file was opened.
    int Outcome(QString &line) const;
    // Called on the window's thread with each job as it starts, before its worker does.
    std::function<void(TRecordingJob &)> OnJobStarting;
    TCustomAbstractAction *MainAction() const { return FMainAction; }
    const TRecentFiles &RecentFiles() const { return FRecentFiles; }
    // The open dialog starts in the folder of the file opened last, its name field empty.
    void PrepareOpenDialog();
    void FillRecentMenu();
    void ChooseFolder();
    // Selects a gap of the report and scrolls the report to it.
    void ScrollReportToGap(int index);

    // Window handlers.
    void FormShow();
    void FormCloseQuery();
    void TntFormDestroy();
    void DropFiles(const QStringList &paths);
    void applicationActivate();

    // Action handlers.
    bool waOpenFilePrepare(QString &value);
    void waOpenFileApply(const QString &value);
    void naPasteFileApply();
    void naAbortApply();
    bool waOpenParentFolderPrepare(QString &value);
    void waOpenParentFolderApply(const QString &value);
    bool waFichiermkvmergeDefault(QString &value);
    void waFichiermkvmergeApply(const QString &value);
    bool waSaveFolderDefault(QString &value);
    void waSaveFolderApply(const QString &value);
    bool waTempFolderDefault(QString &value);
    void waTempFolderApply(const QString &value);
    void baSameFolderApply(bool value);
    void baEnchainerApply(bool value);
    void baCutApply(bool value);
    bool iaTolerancePrepare(int &value);
    void iaToleranceApply(int value);
    void naFixApply();
    void naPrefsRegApply();
    void naPrefsIniApply();
    void naPrefsNoneApply();

    // Preferences and options page handlers.
    void gpLoadPrefs(TCorvellPreferences *sender);
    void gpSavePrefs(TCorvellPreferences *sender);
    void gpChangeMode(TSavePreferences aMode);
    void OptionsFramergPrefsClick();
    void OptionsFramefeMkvMergeAfterDialog(const QString &FileName);
    void OptionsFramedeSaveFolderAfterDialog(const QString &FileName);
    void OptionsFramedeTempFolderAfterDialog(const QString &FileName);
    void OptionsFramecbSameFolderClick();
    void OptionsFramecbEnchainerClick();
    void OptionsFramecbCouperClick();
    void OptionsFrameEdToleranceExit();
    void CommitTolerance();

    // Message pane links.
    void leCommentCustomLinkHint(const QString &link, QString &hint);
    void leCommentCustomLinkClick(const QString &link);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateParts();
    void LayOutParts(QWidget *client);
    void CreateImages();
    void CreateActions();
    void CreateToolBar();
    void CreateMenuBar();
    // Text under the tool-bar icons when the window is wide enough for it.
    void FitToolBar();
    void OrderTabs();
    void ConfigureManager();
    void BindHandlers();
    void FormCreate();
    // The main button runs the action, under another caption when one is given; the second
    // button, at its left, offers another step or nothing.
    void AssignMainButton(TCustomAbstractAction *action, const QString &caption = QString());
    void AssignSecondButton(QAction *action, const QString &caption = QString());
    void MainBtnClicked();
    void RememberMainClick(quint64 timestamp);
    bool SecondClickOfAChange(quint64 timestamp) const;
    void ShowMainAction();
    void ShowTimeline(TState state);
    void SetRunning(bool running);
    bool Refused() const;
    // The repair is offered only after a successful analysis that found gaps, with a muxer.
    bool Repairable() const;
    // Why a repair asked for now cannot run; empty when it can.
    QString NotRepairableReason() const;
    // The analysis found gaps, but another track goes on through every one: the weld has nothing
    // to take out.
    bool NothingToRemove() const;
    // The repaired file of this analysis with the same option is still there.
    bool AlreadyRepaired() const;
    // The file whose page shows: named as it is, shown decoded in the caption.
    void SetShownFile(const QString &file);
    // A dropped file that is not opened, and why, in the status bar.
    void ShowRefusedDrops(const QStringList &refused);
    // A tolerance other than the report's analyses the file again.
    void ReanalyseForTolerance();
    bool ConfirmScriptDiscarded();
    void ShowStatus(const QString &text);
    void UpdateFixEnabled();

    TState FState = stWelcome;
    TRecentFiles FRecentFiles;
    QPointer<TCustomAbstractAction> FMainAction;
    QMetaObject::Connection FMainActionChanged;
    bool FRunning = false;
    bool FRepairAsked = false;
    // The name given was read as UTF-8, and several files read as it.
    bool FLossyName = false;
    bool FCloseRequested = false;
    bool FScriptButtonWasEnabled = true;
    QString FShownCaption;
    // The file of the page shown, whatever bytes its name holds; the caption shows it decoded.
    QString FShownFile;
    // The last click on the main button, by the input's clock, and what the button offered then.
    quint64 FLastClickTime = 0;
    QPointer<TCustomAbstractAction> FLastClickedAction;
    QString FLastClickedCaption;
    // The tolerance of the report shown, 0 without a report.
    int ReportTolerance() const { return FJob && FJob->Analysed() ? FichierAnalyse->Tolerance() : 0; }
    // The last good repair of this analysis: its file and whether it cut.
    QString FRepairedFile;
    bool FRepairedCut = false;
    bool FAlreadyRepaired = false;
    // The report shown is one of the queue's rows: the queue repairs it.
    bool FQueuedReport = false;
    // The queue's split was restored from the preferences or set when it first showed.
    bool FQueueSplitKept = false;
    // Why the failure shown next happened, in a sentence added to its message.
    QString FFailureDetail;
};
