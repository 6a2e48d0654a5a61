#pragma once

#include <QFrame>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <stdexcept>

class QDateTime;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLocale;
class QPlainTextEdit;
class QPushButton;
class TCvScript;
class TMacroLines;

// Colours of the script dialect: comments italic green, numbers navy, strings purple, symbols
// blue, reserved words bold maroon, preprocessor directives green.
class TPascalHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit TPascalHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;

private:
    // Inside a comment left open at the end of the previous line.
    enum State { Plain = -1, InBrace = 1, InParenStar = 2, InDirective = 3 };

    int CloseComment(const QString &text, int from, State state);

    QTextCharFormat FComment;
    QTextCharFormat FNumber;
    QTextCharFormat FString;
    QTextCharFormat FSymbol;
    QTextCharFormat FReserved;
    QTextCharFormat FPreprocessor;
};

// A script file that could not be read or written; the event loop's dispatcher shows it.
class EScriptFileError : public std::runtime_error
{
public:
    explicit EScriptFileError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};

// The script page: an editor, the engine's messages, load, save and run, and the macro recorder
// that makes the program's MacroTarget write into the editor.
class TScriptFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TScriptFrame(QWidget *parent = nullptr);
    ~TScriptFrame() override;

    QPlainTextEdit *Editor;
    QPlainTextEdit *Memo;
    QFrame *Panel;
    QPushButton *LoadBtn;
    QPushButton *SaveBtn;
    QPushButton *ExecuteBtn;
    QGroupBox *GroupBox1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QLabel *RecordingLabel;
    QFileDialog *od;
    QFileDialog *sd;
    TCvScript *CvScript;

    void ShowPage();
    void HidePage();
    void ArrangeControls();
    // The least room for the buttons beside an editor that is still of use.
    QSize LeastSize() const { return QSize(2 * Panel->width(), Panel->height()); }

    // The editor takes the file's narrow text, or gives its text to the file.
    void LoadScript(const QString &fileName);
    void SaveScript(const QString &fileName);
    bool Recording() const;
    // The editor holds changes that were not saved or loaded.
    bool Modified() const;
    // Asks whether to save the edited script: true once it is saved or let go, false to cancel.
    bool AskToSave(const QString &question);
    // The first line of a recorded macro, dated in the system's formats.
    static QString MacroHeader(const QDateTime &now, const QLocale &system);

public slots:
    void LoadBtnClick();
    void SaveBtnClick();
    void ExecuteBtnClick();
    // The button runs the script, or stops the one that runs.
    void ExecuteOrStop();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void AppendLine(const QString &line);
    void AppendMessages();
    void ShowRecording(bool on);

    TMacroLines *FMacroLines = nullptr;
};
