/*
 * Supplies the built-in routines, types and constants of scripts and runs compile, execute and
 * abort with their status lines. The constructor installs RegisterBuiltins as the engine's compile
 * handler, so the built-ins are registered during a compile and OnCompile follows them.
 * CompileScript must succeed before ExecuteScript runs a program, and FCompiled links the two. The
 * three find routines share one search state, so a script has a single search open at a time.
 * Sleep pumps the host, which leaves room for AbortScript in the middle of a run.
 */
#include "actions/uCvScript.h"

#include "workflow/CvSnippets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {

// On Windows a colon ends the folder part too, so C:a.txt splits into C: and a.txt.
bool isPathDelimiter(QChar c)
{
#ifdef Q_OS_WIN
    return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':');
#else
    return c == QLatin1Char('/');
#endif
}

// Callers rely on -1 for a missing delimiter: adding 1 gives 0, so a bare name has an empty path
// and is all file name.
int lastDelimiter(const QString &path)
{
    for (int i = int(path.size()) - 1; i >= 0; --i)
        if (isPathDelimiter(path.at(i)))
            return i;
    return -1;
}

// The position of the extension's dot, or -1 when the file name has none.
int extensionDot(const QString &path)
{
    const int dot = int(path.lastIndexOf(QLatin1Char('.')));
    // A dot counts only after the last delimiter: in a.b/c the dot at 1 lies before the delimiter
    // at 3, so there is no extension. In .profile the dot at 0 is greater than -1, and the whole
    // name is the extension.
    return dot > lastDelimiter(path) ? dot : -1;
}

QString ExtractFileName(const QString &path)
{
    return path.mid(lastDelimiter(path) + 1);
}

// Keeps the closing delimiter, so path plus file name gives the full text again: /a/b.txt is cut
// after position 2 into /a/ and b.txt.
QString ExtractFilePath(const QString &path)
{
    return path.left(lastDelimiter(path) + 1);
}

// The dot is part of the result, and only the last extension counts: x.tar.gz gives .gz.
QString ExtractFileExt(const QString &path)
{
    const int dot = extensionDot(path);
    return dot < 0 ? QString() : path.mid(dot);
}

// The new extension must bring its own dot: a.txt with .bak gives a.bak, but with bak it gives
// abak. An empty one removes the old extension.
QString ChangeFileExt(const QString &path, const QString &ext)
{
    const int dot = extensionDot(path);
    return (dot < 0 ? path : path.left(dot)) + ext;
}

void writeToStandardError(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

struct NamedColour
{
    const char *name;
    uint32_t value;
};

// The position is the value: RegisterTypesAndConstants adds the index to 0xFF000000, so clWindow
// at index 5 becomes 0xFF000005. Inserting or moving a name would shift the colours after it.
const char *const systemColours[] = {
    "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu", "clWindow",
    "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder",
    "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace",
    "clBtnShadow", "clGrayText", "clBtnText", "clInactiveCaptionText", "clBtnHighlight",
    "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk",
};

// Red sits in the low byte and blue in the high one, so clRed is 0x0000FF and clBlue is 0xFF0000.
const NamedColour fixedColours[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080}, {"clWhite", 0xFFFFFF}, {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},
};

struct TypeDeclaration
{
    const char *name;
    const char *declaration;
};

// In both type tables a declaration stands after the table types it names, as TFONTSTYLES after
// TFONTSTYLE. Keep that order when adding entries.
const TypeDeclaration typesBeforeColours[] = {
    {"TColor", "integer"},
    {"TFONTSTYLE", "(FSBOLD, FSITALIC, FSUNDERLINE, FSSTRIKEOUT)"},
    {"TFONTSTYLES", "set of TFONTSTYLE"},
    {"TFontPitch", "(fpDefault, fpVariable, fpFixed)"},
    {"TPenStyle", "(psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)"},
    {"TPenMode", "(pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, "
                 "pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)"},
    {"TBrushStyle", "(bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross)"},
};

const TypeDeclaration typesAfterTime[] = {
    {"HResult", "LongInt"},
    {"TGUID", "record D1: LongWord; D2: Word; D3: Word; D4: array[0..7] of Byte; end;"},
    {"TCLSID", "TGUID"},
    {"TIID", "TGUID"},
    {"TPoint", "record x,y: Longint; end;"},
    {"TScrollBarKind", "(sbHorizontal, sbVertical)"},
    {"TScrollBarInc", "SmallInt"},
    {"TFormBorderStyle", "(bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)"},
    {"TBorderStyle", "TFormBorderStyle"},
    {"TWindowState", "(wsNormal, wsMinimized, wsMaximized)"},
    {"TFormStyle", "(fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)"},
    {"TPosition", "(poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, "
                  "poDesktopCenter, poMainFormCenter, poOwnerFormCenter)"},
    {"TPrintScale", "(poNone, poProportional, poPrintToFit)"},
    {"TCloseAction", "(caNone, caHide, caFree, caMinimize)"},
    {"TBorderIcon", "(biSystemMenu, biMinimize, biMaximize, biHelp)"},
    {"TBorderIcons", "set of TBorderIcon"},
    {"THELPCONTEXT", "Longint"},
    {"TRect", "record Left, Top, Right, Bottom: Integer; end;"},
    {"TEditCharCase", "(ecNormal, ecUpperCase, ecLowerCase)"},
    {"TScrollStyle", "(ssNone, ssHorizontal, ssVertical, ssBoth)"},
    {"TComboBoxStyle", "(csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)"},
    {"TCheckBoxState", "(cbUnchecked, cbChecked, cbGrayed)"},
    {"TListBoxStyle", "(lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable)"},
    {"TScrollCode", "(scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll)"},
    {"TEOwnerDrawState", "(odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, "
                         "odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit)"},
    {"TTextLayout", "( tlTop, tlCenter, tlBottom )"},
    {"TOwnerDrawState", "set of TEOwnerDrawState"},
    {"TSHORTCUT", "WORD"},
    {"TSavePreferences", "(spRegistre,spPortable,spNone)"},
};

}

TCvScript::TCvScript(QObject *parent)
    : QObject(parent), FShowMessage(writeToStandardError)
{
    // An action list saves this handler and calls it before registering its own actions. Replacing
    // it without such a chain would leave scripts without the built-ins.
    setCompileHandler([this](pascal::ScriptEngine &) { RegisterBuiltins(); });
    setUsePreprocessor(true);
}

void TCvScript::RegisterBuiltins()
{
    RegisterFunctions();
    RegisterTypesAndConstants();
    // The event comes last, so its handler can name the built-in types in declarations of its own.
    if (OnCompile)
        OnCompile(*this);
}

void TCvScript::RegisterFunctions()
{
    // The routines may capture this, because the engine that keeps them is a base of the same
    // object.
    registerRoutine(QStringLiteral("function findfirst(dossier:widestring;masque:widestring):widestring;"),
                    [this](pascal::ScriptCall &c) { c.setStringResult(FindFirst(c.stringArg(0), c.stringArg(1))); });
    registerRoutine(QStringLiteral("function findnext:widestring;"),
                    [this](pascal::ScriptCall &c) { c.setStringResult(FindNext()); });
    registerRoutine(QStringLiteral("procedure findclose;"),
                    [this](pascal::ScriptCall &) { FindClose(); });
    registerRoutine(QStringLiteral("procedure showmessage(z:string);"),
                    [this](pascal::ScriptCall &c) {
                        // SetShowMessageHook accepts an empty hook, and the text is then dropped.
                        if (FShowMessage)
                            FShowMessage(c.stringArg(0));
                    });
    // The unsigned cast keeps large Cardinal values positive: 3000000000 stays a long wait and
    // does not turn into a negative one that ends at once.
    registerRoutine(QStringLiteral("procedure sleep(milli:Cardinal);"),
                    [this](pascal::ScriptCall &c) { Sleep(uint32_t(c.intArg(0))); });
    registerRoutine(QStringLiteral("procedure forcedirectories(dir:widestring);"),
                    [](pascal::ScriptCall &c) {
                        const QString dir = c.stringArg(0);
                        if (dir.isEmpty())
                            c.raiseError(QStringLiteral("Cannot create directory"));
                        // mkpath creates missing parent folders as well.
                        QDir().mkpath(dir);
                    });
    registerRoutine(QStringLiteral("function changefileext(fichier:widestring;ext:widestring):widestring;"),
                    [](pascal::ScriptCall &c) { c.setStringResult(ChangeFileExt(c.stringArg(0), c.stringArg(1))); });
    registerRoutine(QStringLiteral("function deletefiletorecyclebin(fichier:widestring):Boolean;"),
                    [](pascal::ScriptCall &c) {
                        const QString file = c.stringArg(0);
                        // An empty name answers False without reaching DeleteToRecycleBin.
                        c.setBoolResult(!file.isEmpty() && DeleteToRecycleBin(file));
                    });
    registerRoutine(QStringLiteral("procedure renamefile(oldfile,newname:widestring);"),
                    [](pascal::ScriptCall &c) {
                        const QString from = c.stringArg(0);
                        // What exists under the old name decides the call: a folder goes through
                        // QDir, anything else through QFile.
                        if (QFileInfo(from).isDir())
                            QDir().rename(from, c.stringArg(1));
                        else
                            QFile::rename(from, c.stringArg(1));
                    });
    registerRoutine(QStringLiteral("function extractfilename(fichier:widestring):widestring;"),
                    [](pascal::ScriptCall &c) { c.setStringResult(ExtractFileName(c.stringArg(0))); });
    registerRoutine(QStringLiteral("function extractfilepath(fichier:widestring):widestring;"),
                    [](pascal::ScriptCall &c) { c.setStringResult(ExtractFilePath(c.stringArg(0))); });
    registerRoutine(QStringLiteral("function extractfileext(fichier:widestring):widestring;"),
                    [](pascal::ScriptCall &c) { c.setStringResult(ExtractFileExt(c.stringArg(0))); });
}

void TCvScript::RegisterTypesAndConstants()
{
    for (const TypeDeclaration &t : typesBeforeColours)
        registerType(QString::fromLatin1(t.name), QString::fromLatin1(t.declaration));
    // The sum is formed unsigned and then cast, so the script sees a negative Integer: clWindow is
    // -16777211.
    for (int i = 0; i < int(std::size(systemColours)); ++i)
        registerConstant(QString::fromLatin1(systemColours[i]), QStringLiteral("Integer"),
                         int32_t(0xFF000000u + uint32_t(i)));
    for (const NamedColour &c : fixedColours)
        registerConstant(QString::fromLatin1(c.name), QStringLiteral("Integer"), int32_t(c.value));
    registerType(QStringLiteral("TAlignment"), QStringLiteral("(taLeftJustify, taRightJustify, taCenter)"));
    registerConstant(QStringLiteral("SecsPerDay"), QStringLiteral("Longint"), 86400);
    registerConstant(QStringLiteral("MSecPerDay"), QStringLiteral("Longint"), 86400000);
    for (const TypeDeclaration &t : typesAfterTime)
        registerType(QString::fromLatin1(t.name), QString::fromLatin1(t.declaration));
}

QString TCvScript::FindFirst(const QString &dossier, const QString &masque)
{
    // Kept for the whole search, because entryList returns bare names and both FindFirst and
    // FindNext put this folder in front of them.
    FSearchFolder = dossier;
    if (FSearchFolder.isEmpty() || !isPathDelimiter(FSearchFolder.back()))
        FSearchFolder += QDir::separator();
    const QString pattern = FSearchFolder + masque;
    // The mask is what follows the last delimiter: folder /tmp and mask a?.txt join to
    // /tmp/a?.txt, cut is 4, and the search runs in /tmp/ for a?.txt.
    const int cut = lastDelimiter(pattern);
    QString mask = pattern.mid(cut + 1);
    // "*.*" matches every name, as the system's own search does, even names without a dot.
    if (mask == QLatin1String("*.*"))
        mask = QStringLiteral("*");
    const QDir dir(pattern.left(cut + 1));
    // NoDotAndDotDot is not among the filters, so the entries . and .. can turn up when the mask
    // matches them, and a script has to skip them itself.
    FSearchEntries = dir.entryList({mask}, QDir::AllEntries | QDir::Hidden | QDir::System,
                                   QDir::Name | QDir::IgnoreCase);
    FSearchIndex = 0;
    return FSearchEntries.isEmpty() ? QString() : FSearchFolder + FSearchEntries.first();
}

QString TCvScript::FindNext()
{
    // Covers the end of the results and a search that is closed or found nothing, since 0 + 1 >= 0
    // holds. The index stays on the last entry, so further calls keep returning an empty string.
    if (FSearchIndex + 1 >= FSearchEntries.size())
        return QString();
    ++FSearchIndex;
    return FSearchFolder + FSearchEntries.at(FSearchIndex);
}

void TCvScript::FindClose()
{
    FSearchEntries.clear();
    FSearchIndex = 0;
}

// Waits in short slices so the host's pump keeps the window alive and a stop ends the wait.
void TCvScript::Sleep(uint32_t milli)
{
    QElapsedTimer timer;
    timer.start();
    while (!stopRequested()) {
        // Signed 64-bit arithmetic lets the rest fall below zero when pump() takes longer than the
        // time left. A wait of 12 ms is cut into slices of about 5, 5 and 2.
        const qint64 left = qint64(milli) - timer.elapsed();
        if (left <= 0)
            return;
        pump();
        QThread::msleep(ulong(std::min<qint64>(left, 5)));
    }
}

void TCvScript::CompileScript()
{
    setUsePreprocessor(true);
    FAborted = false;
    FMessages.clear();
    FCompiled = compile();
    // The engine's own lines go before the verdict line, and they stay in Messages only until the
    // next compile or run clears it.
    FMessages << messageLines();
    FMessages << (FCompiled ? QStringLiteral("*** Compilation succeeded ***")
                            : QStringLiteral("### Compilation Failed"));
}

void TCvScript::ExecuteScript()
{
    FMessages.clear();
    if (!FCompiled) {
        FMessages << QStringLiteral("### Compilation not Ready");
        return;
    }
    if (execute()) {
        // AbortScript can be called while execute() is still running and has then written its own
        // line, so the success line is held back.
        if (!FAborted)
            FMessages << QStringLiteral("*** Successfully Executed ***");
    } else {
        FMessages << QStringLiteral("### Error while executing: ") + runtimeErrorText();
    }
}

void TCvScript::AbortScript()
{
    stop();
    FAborted = true;
    FMessages << QStringLiteral("*** Execution Aborted by user ***");
}
