/*
 * Runs the script page: an editor with Pascal colouring, a message pane, and buttons to load,
 * save, run and record. Running hands the editor's lines to CvScript, compiles them and executes
 * only a program that compiled, with messages and output going to the pane. Recording points
 * MacroTarget at this frame's TMacroLines, whose lines come back through LineAdded into the editor
 * between a begin and an end. The document's modified flag guards unsaved text: loading and
 * recording consult it before they replace the script, and saving clears it.
 */
#include "shell/uScriptFrame.h"

#include "controls/ErrorReport.h"
#include "controls/ReadableColors.h"

#include "shell/uAbout.h"

#include "actions/uCvScript.h"
#include "actions/uCvActionList.h"

#include <QApplication>

#include <algorithm>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSet>

namespace {

// Room for the messages of a failed compile, not only its summary.
constexpr int MemoHeight = 100;

const QColor ActiveCaption(0x99, 0xB4, 0xD1);

// The words are stored in lower case and highlightBlock lowers each identifier before the lookup,
// so a new word must be added in lower case or it will not match.
const QSet<QString> &ReservedWords()
{
    static const QSet<QString> words{
        QStringLiteral("and"), QStringLiteral("array"), QStringLiteral("as"), QStringLiteral("begin"),
        QStringLiteral("case"), QStringLiteral("class"), QStringLiteral("const"), QStringLiteral("constructor"),
        QStringLiteral("destructor"), QStringLiteral("div"), QStringLiteral("do"), QStringLiteral("downto"),
        QStringLiteral("else"), QStringLiteral("end"), QStringLiteral("except"), QStringLiteral("exit"),
        QStringLiteral("external"), QStringLiteral("finally"), QStringLiteral("for"), QStringLiteral("forward"),
        QStringLiteral("function"), QStringLiteral("goto"), QStringLiteral("if"), QStringLiteral("implementation"),
        QStringLiteral("in"), QStringLiteral("inherited"), QStringLiteral("interface"), QStringLiteral("is"),
        QStringLiteral("label"), QStringLiteral("mod"), QStringLiteral("nil"), QStringLiteral("not"),
        QStringLiteral("object"), QStringLiteral("of"), QStringLiteral("or"), QStringLiteral("out"),
        QStringLiteral("packed"), QStringLiteral("private"), QStringLiteral("procedure"), QStringLiteral("program"),
        QStringLiteral("property"), QStringLiteral("protected"), QStringLiteral("public"), QStringLiteral("published"),
        QStringLiteral("raise"), QStringLiteral("record"), QStringLiteral("repeat"), QStringLiteral("set"),
        QStringLiteral("shl"), QStringLiteral("shr"), QStringLiteral("string"), QStringLiteral("then"),
        QStringLiteral("to"), QStringLiteral("try"), QStringLiteral("type"), QStringLiteral("unit"),
        QStringLiteral("until"), QStringLiteral("uses"), QStringLiteral("var"), QStringLiteral("while"),
        QStringLiteral("with"), QStringLiteral("xor")};
    return words;
}

bool IsIdentifierStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool IsHexDigit(QChar c)
{
    return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}

// Parentheses and the slash can also open a comment, so highlightBlock tests for comments before
// it falls back on this list.
const QString Symbols = QStringLiteral("+-*/=<>()[],.;:^@");

QPushButton *NewButton(QWidget *parent, const QString &caption, const QRect &bounds, const QString &picture)
{
    auto *button = new QPushButton(caption, parent);
    button->setGeometry(bounds);
    button->setIcon(QIcon(SvgPicture(QStringLiteral(":/shell/pictures/") + picture, QSize(14, 14))));
    button->setIconSize(QSize(14, 14));
    return button;
}

// Each filter shows the text before its last parentheses, and matches the patterns inside them:
// "Tous Fichiers (*.*)" is read, and every file is listed, with or without an extension.
QStringList ScriptFileFilters()
{
    return {QCoreApplication::translate("TScriptFrame", "Scripts (*.pas *.txt) (*.pas *.txt)"),
            QCoreApplication::translate("TScriptFrame", "Tous les fichiers (*) (*)")};
}

// The suffix is added to a typed name that has none: "demo" is saved as "demo.txt", while
// "demo.pas" stays. The caller sets the filters.
QFileDialog *NewScriptDialog(QWidget *parent, const QString &title, QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(parent, title);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    return dialog;
}

} // namespace

// The document becomes the parent and deletes the highlighter, so callers keep no pointer. Colours
// are worked out once, here, against the application palette's Base colour.
TPascalHighlighter::TPascalHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
    const QColor page = QGuiApplication::palette().color(QPalette::Base);
    FComment.setForeground(ReadableOn(QColor(0x00, 0x80, 0x00), page));
    FComment.setFontItalic(true);
    FNumber.setForeground(ReadableOn(QColor(0x00, 0x00, 0x80), page));
    FString.setForeground(ReadableOn(QColor(0x80, 0x00, 0x80), page));
    FSymbol.setForeground(ReadableOn(QColor(0x00, 0x00, 0xFF), page));
    FReserved.setForeground(ReadableOn(QColor(0x80, 0x00, 0x00), page));
    FReserved.setFontWeight(QFont::Bold);
    FPreprocessor.setForeground(ReadableOn(QColor(0x00, 0x80, 0x00), page));
}

// Colours a comment from its opener, or from column 0 when an earlier line opened it, and returns
// the position after the closer. Without a closer the rest of the line is coloured and the state
// is stored for the next line to go on with. An empty line inside a comment stores the state too,
// so the comment is not cut there.
int TPascalHighlighter::CloseComment(const QString &text, int from, State state)
{
    const QString closer = state == InParenStar ? QStringLiteral("*)") : QStringLiteral("}");
    const int end = int(text.indexOf(closer, from));
    const QTextCharFormat &format = state == InDirective ? FPreprocessor : FComment;
    if (end < 0) {
        setFormat(from, int(text.size()) - from, format);
        setCurrentBlockState(state);
        return int(text.size());
    }
    const int stop = end + int(closer.size());
    setFormat(from, stop - from, format);
    return stop;
}

// Qt calls this for one line at a time, and goes on to the next line when the stored state
// changes. Each branch returns or moves i forward, so the loop ends. The order of the tests
// matters: comments come before symbols, and a string is consumed whole so that a brace inside it
// opens no comment.
void TPascalHighlighter::highlightBlock(const QString &text)
{
    // Set first because CloseComment overrides it only for a comment left open.
    setCurrentBlockState(Plain);
    const int size = int(text.size());
    int i = 0;
    // Qt gives -1 as the state before the first line, so Plain has to equal -1 for a text to start
    // outside a comment.
    if (previousBlockState() != Plain)
        i = CloseComment(text, 0, State(previousBlockState()));
    while (i < size) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < size ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            setFormat(i, size - i, FComment);
            return;
        }
        if (c == QLatin1Char('{')) {
            i = CloseComment(text, i, next == QLatin1Char('$') ? InDirective : InBrace);
        } else if (c == QLatin1Char('(') && next == QLatin1Char('*')) {
            i = CloseComment(text, i, InParenStar);
        } else if (c == QLatin1Char('\'')) {
            // A doubled quote needs no case of its own: 'it''s' is read as two strings, 'it' and
            // 's', side by side in one colour. A string without a closing quote is coloured to the
            // end of the line and not carried over.
            int end = int(text.indexOf(QLatin1Char('\''), i + 1));
            end = end < 0 ? size : end + 1;
            setFormat(i, end - i, FString);
            i = end;
        } else if (c == QLatin1Char('#')) {
            // Takes character codes such as #13 and #$0D; in #13#10 the second # ends the first
            // run and starts another.
            int end = i + 1;
            if (end < size && text.at(end) == QLatin1Char('$'))
                ++end;
            while (end < size && IsHexDigit(text.at(end)))
                ++end;
            setFormat(i, end - i, FString);
            i = end;
        } else if (c.isDigit() || (c == QLatin1Char('$') && IsHexDigit(next))) {
            // A $ counts as a number only before a hex digit, as in $FF. Alone it falls through to
            // the last branch, where Symbols does not hold it and it keeps the default colour.
            int end = i + 1;
            while (end < size && (IsHexDigit(text.at(end)) || text.at(end) == QLatin1Char('.')))
                ++end;
            setFormat(i, end - i, FNumber);
            i = end;
        } else if (IsIdentifierStart(c)) {
            // The whole identifier is taken before the lookup, so the "end" in "endpoint" is not
            // coloured.
            int end = i + 1;
            while (end < size && IsIdentifierPart(text.at(end)))
                ++end;
            if (ReservedWords().contains(text.mid(i, end - i).toLower()))
                setFormat(i, end - i, FReserved);
            i = end;
        } else {
            if (Symbols.contains(c))
                setFormat(i, 1, FSymbol);
            ++i;
        }
    }
}

TScriptFrame::TScriptFrame(QWidget *parent)
    : QFrame(parent)
{
    // An explicit hide keeps the frame hidden when its parent is shown; ShowPage brings it up.
    hide();
    resize(745, 506);
    QPalette own = palette();
    own.setColor(QPalette::Window, BackgroundLike(ActiveCaption, own.color(QPalette::Window)));
    setPalette(own);
    setAutoFillBackground(true);

    Editor = new QPlainTextEdit(this);
    Editor->setGeometry(8, 8, 593, 425);
    QFont courier(QStringLiteral("Courier New"));
    courier.setPixelSize(17);
    courier.setStyleHint(QFont::TypeWriter);
    Editor->setFont(courier);
    Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    Editor->setTabStopDistance(2 * QFontMetricsF(courier).horizontalAdvance(QLatin1Char(' ')));
    new TPascalHighlighter(Editor->document());
    Editor->setPlainText(tr("//Écrivez un script entre begin et end.\n"
                                        "//N'oubliez pas de finir chaque commande par ;\n"
                                        "\n"
                                        "begin\n"
                                        "\n"
                                        "end."));
    // The sample text counts as unmodified, so opening a script over it asks no question.
    Editor->document()->setModified(false);

    Memo = new QPlainTextEdit(this);
    Memo->setGeometry(8, 445, 601, MemoHeight);
    Memo->setReadOnly(true);
    Memo->setFont(courier);

    Panel = new QFrame(this);
    Panel->setGeometry(616, 16, 121, 289);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    Panel->setFont(arial);

    GroupBox1 = new QGroupBox(tr("Macros"), Panel);
    GroupBox1->setGeometry(4, 0, 113, 105);
    BitBtn1 = NewButton(GroupBox1, tr("Démarrer"), QRect(22, 16, 75, 25), QStringLiteral("record.svg"));
    BitBtn2 = NewButton(GroupBox1, tr("Arrêter"), QRect(22, 56, 75, 25), QStringLiteral("stop.svg"));
    BitBtn2->setEnabled(false);
    RecordingLabel = new QLabel(GroupBox1);
    RecordingLabel->setGeometry(4, 84, 105, 18);
    RecordingLabel->setAlignment(Qt::AlignCenter);
    QPalette red = RecordingLabel->palette();
    red.setColor(QPalette::WindowText, ReadableOn(Qt::red, own.color(QPalette::Window)));
    RecordingLabel->setPalette(red);
    LoadBtn = NewButton(Panel, tr("Ouvrir..."), QRect(22, 176, 80, 25), QStringLiteral("load.svg"));
    SaveBtn = NewButton(Panel, tr("Enregistrer..."), QRect(22, 208, 80, 25), QStringLiteral("save.svg"));
    ExecuteBtn = NewButton(Panel, tr("Exécuter"), QRect(22, 240, 80, 25), QStringLiteral("run.svg"));
    for (QPushButton *button : {BitBtn1, BitBtn2, LoadBtn, SaveBtn, ExecuteBtn})
        button->setMinimumWidth(button->sizeHint().width());

    od = NewScriptDialog(this, tr("Ouvrir un script"), QFileDialog::AcceptOpen);
    sd = NewScriptDialog(this, tr("Enregistrer le script"), QFileDialog::AcceptSave);

    CvScript = new TCvScript(this);
    CvScript->SetShowMessageHook([this](const QString &text) { errorreport::ShowInformation(text, window()); });
    // A window program has no console to write to: the script's output shows in the pane.
    CvScript->setOutput([this](const QString &text) {
        // insertText adds no line break, so successive pieces of output join up on one line unless
        // the text itself brings a break.
        QTextCursor end(Memo->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
    });

    connect(LoadBtn, &QPushButton::clicked, this, &TScriptFrame::LoadBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TScriptFrame::SaveBtnClick);
    connect(ExecuteBtn, &QPushButton::clicked, this, &TScriptFrame::ExecuteOrStop);
    connect(BitBtn1, &QPushButton::clicked, this, &TScriptFrame::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TScriptFrame::BitBtn2Click);
}

TScriptFrame::~TScriptFrame()
{
    // The lines object is a child of the frame and is destroyed after this body, so a MacroTarget
    // that points at it is cleared first and does not dangle. Any other target is left as it is.
    if (MacroTarget && MacroTarget == FMacroLines)
        MacroTarget = nullptr;
}

void TScriptFrame::ShowPage()
{
    show();
    raise();
}

void TScriptFrame::HidePage()
{
    hide();
}

// For 745 by 506, with the panel 121 wide and the pane 100 high, the editor gets 616 by 382, the
// pane starts at y 398, 8 below the editor, and the panel goes to 624, 117. The pane copies the
// editor's width, so the editor is placed first.
void TScriptFrame::ArrangeControls()
{
    const int w = width();
    const int h = height();
    Editor->setGeometry(8, 8, w - Panel->width() - 8, h - Memo->height() - 24);
    Memo->setGeometry(8, h - Memo->height() - 8, Editor->width(), Memo->height());
    // On a short page the buttons keep to the top rather than leave it.
    Panel->move(w - Panel->width(), std::max(0, h - Panel->height() - Memo->height()));
}

void TScriptFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    ArrangeControls();
}

// Throws EScriptFileError when the file cannot be opened, before the editor is touched. The text
// is read in the system's local 8-bit encoding, which SaveScript writes; the two have to change
// together.
void TScriptFrame::LoadScript(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EScriptFileError(tr("Impossible d'ouvrir le fichier \"%1\" : %2")
                                   .arg(fileName, file.errorString()));
    Editor->setPlainText(QString::fromLocal8Bit(file.readAll()));
    Editor->document()->setModified(false);
}

void TScriptFrame::SaveScript(const QString &fileName)
{
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failure at any
    // step leaves an earlier script intact. The modified flag is cleared only after success, and
    // AskToSave depends on that.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(Editor->toPlainText().toLocal8Bit()) < 0 || !file.commit())
        throw EScriptFileError(tr("Impossible d'enregistrer le fichier \"%1\" : %2")
                                   .arg(fileName, file.errorString()));
    Editor->document()->setModified(false);
}

bool TScriptFrame::Modified() const
{
    return Editor->document()->isModified();
}

// True means the caller may replace the text. After Save the answer comes from the modified flag,
// so leaving the file dialog without choosing a name counts as a refusal and keeps the script.
bool TScriptFrame::AskToSave(const QString &question)
{
    const auto answer = QMessageBox::question(window(), tr("Script modifié"), question,
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Discard)
        return true;
    SaveBtnClick();
    return !Modified();
}

void TScriptFrame::LoadBtnClick()
{
    if (Modified() && !AskToSave(tr("Le script a été modifié. L'enregistrer avant d'en ouvrir un autre ?")))
        return;
    // Set before each opening, so the filters are in the language in force at that time.
    od->setNameFilters(ScriptFileFilters());
    if (od->exec() == QDialog::Accepted && !od->selectedFiles().isEmpty())
        LoadScript(od->selectedFiles().constFirst());
}

void TScriptFrame::SaveBtnClick()
{
    sd->setNameFilters(ScriptFileFilters());
    if (sd->exec() == QDialog::Accepted && !sd->selectedFiles().isEmpty())
        SaveScript(sd->selectedFiles().constFirst());
}

// A click that stops the script arrives while ExecuteBtnClick is still inside ExecuteScript; that
// earlier call restores the button's caption once ExecuteScript returns.
void TScriptFrame::ExecuteOrStop()
{
    if (CvScript->isRunning())
        CvScript->AbortScript();
    else
        ExecuteBtnClick();
}

// The engine ends with its summary line; the lines before it tell what went wrong, and come
// first so that the pane shows them.
void TScriptFrame::AppendMessages()
{
    for (const QString &line : CvScript->Messages())
        Memo->appendPlainText(line);
    Memo->moveCursor(QTextCursor::Start);
    Memo->ensureCursorVisible();
}

void TScriptFrame::ExecuteBtnClick()
{
    // A called action may let this click through while a script runs; compiling then would
    // replace the program under the running one.
    if (CvScript->isRunning() || CvScript->isCompiling())
        return;
    Memo->clear();
    // Splitting keeps blank lines, so string n of the script is line n of the editor.
    CvScript->setScript(Editor->toPlainText().split(QLatin1Char('\n')));
    CvScript->CompileScript();
    AppendMessages();
    if (!CvScript->Compiled())
        return;
    // While it runs the button stops the script, as Esc does.
    ExecuteBtn->setText(tr("Arrêter"));
    CvScript->ExecuteScript();
    ExecuteBtn->setText(tr("Exécuter"));
    AppendMessages();
}

QString TScriptFrame::MacroHeader(const QDateTime &now, const QLocale &system)
{
    // The interface is French: a system without a configured locale would give English dates.
    const QLocale locale = system.language() == QLocale::C ? QLocale(QLocale::French, QLocale::France) : system;
    // The long time format may name the time zone; the line keeps the clock time only.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Takes out the zone letters and the blanks around them: "HH:mm:ss t" becomes "HH:mm:ss". The
    // word boundaries leave a t inside a longer word alone.
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    return tr("//Macro enregistrée le ") + locale.toString(now.date(), QLocale::ShortFormat)
        + tr(" à partir de ") + locale.toString(now.time(), timeFormat.trimmed());
}

void TScriptFrame::AppendLine(const QString &line)
{
    Editor->appendPlainText(line);
    Editor->verticalScrollBar()->setValue(Editor->verticalScrollBar()->maximum());
}

bool TScriptFrame::Recording() const
{
    // Without the null test, two null pointers would compare equal and pass for a recording.
    return MacroTarget && MacroTarget == FMacroLines;
}

void TScriptFrame::BitBtn1Click()
{
    // A recording started again replaces its own lines; anything else edited is asked about.
    if (!Recording() && Modified()
        && !AskToSave(tr("Le script a été modifié. L'enregistrer avant d'enregistrer une macro à sa place ?")))
        return;
    // The old lines object is released as target before it is deleted, so MacroTarget does not
    // point to freed memory. The new one is connected before it becomes the target, so its first
    // line already reaches the editor.
    if (MacroTarget == FMacroLines)
        MacroTarget = nullptr;
    delete FMacroLines;
    FMacroLines = new TMacroLines(this);
    connect(FMacroLines, &TMacroLines::LineAdded, this, &TScriptFrame::AppendLine);
    MacroTarget = FMacroLines;
    ShowRecording(true);
    // Cleared only once the question above has its answer. The "begin" written here and the "end."
    // from BitBtn2Click make the recorded lines a whole program.
    Editor->clear();
    AppendLine(MacroHeader(QDateTime::currentDateTime(), QLocale::system()));
    AppendLine(QStringLiteral("begin"));
}

void TScriptFrame::BitBtn2Click()
{
    // Without a target there is nothing to close, so a further call adds no second "end.".
    if (!MacroTarget)
        return;
    AppendLine(QStringLiteral("end."));
    MacroTarget = nullptr;
    ShowRecording(false);
}

// Recording shows in the group and its buttons, so that nobody records without knowing it.
void TScriptFrame::ShowRecording(bool on)
{
    RecordingLabel->setText(on ? tr("● Enregistrement") : QString());
    // The start button stays enabled, since pressing it again restarts the recording.
    BitBtn2->setEnabled(on);
}
