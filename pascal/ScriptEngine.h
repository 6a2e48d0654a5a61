#pragma once

#include "pascal/Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pascal {

class ScriptEngine;
struct Type;
struct Routine;

// One compiler message: kind, place and text. The place is 1-based; file is empty for the
// script itself and names the included file otherwise.
struct CompilerMessage
{
    enum class Kind { Error, Warning };
    Kind kind = Kind::Error;
    QString file;
    int line = 0;
    int column = 0;
    QString text;

    // "[Error] (3:5): Unknown identifier 'Foo'", or "[Error] inc.pas(3:5): ..." in an included file.
    QString toString() const;
};

// A host routine's view of one call: its arguments in declaration order, its result, and a way
// to end the call with a script runtime error. Typed readers and writers convert through the
// declared parameter types (a Char argument reads as a one-character text); writes to var
// parameters reach the caller's variable when the callback returns.
class ScriptCall
{
public:
    ScriptEngine &engine() const { return m_engine; }
    const QString &name() const;
    int count() const { return int(m_args.size()); }

    Value &arg(int index) { return m_args[size_t(index)]; }
    const Value &arg(int index) const { return m_args[size_t(index)]; }
    int64_t intArg(int index) const;
    bool boolArg(int index) const;
    double floatArg(int index) const;
    QString stringArg(int index) const;
    // A field of a record argument by name (case-insensitive); null when there is none.
    Value *field(int index, const QString &fieldName);

    void setIntArg(int index, int64_t v);
    void setBoolArg(int index, bool v);
    void setFloatArg(int index, double v);
    void setStringArg(int index, const QString &v);

    void setResult(const Value &v) { m_result = v; }
    void setIntResult(int64_t v);
    void setBoolResult(bool v);
    void setFloatResult(double v);
    void setStringResult(const QString &v);

    // Ends the call; the script sees a runtime error it can catch with try/except.
    [[noreturn]] void raiseError(const QString &message, const QString &className = QString()) const;

private:
    friend class Interpreter;
    ScriptCall(ScriptEngine &engine, const Routine &routine, std::vector<Value> args);

    ScriptEngine &m_engine;
    const Routine &m_routine;
    std::vector<Value> m_args;
    Value m_result;
};

using HostRoutine = std::function<void(ScriptCall &)>;

// Thrown by ScriptCall::raiseError; any other exception leaving a host routine is turned into a
// runtime error too.
class ScriptError : public std::runtime_error
{
public:
    // className names the script's exception class (EConvertError...); empty means Exception.
    explicit ScriptError(const QString &message, const QString &className = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_className(className) {}
    const QString &message() const { return m_message; }
    const QString &className() const { return m_className; }

private:
    QString m_message;
    QString m_className;
};

// The script engine: compile the lines of script(), then execute(). Host routines, types and
// constants are registered from declaration texts, and only from inside the compile handler,
// which compile() calls before it reads the script.
class ScriptEngine
{
public:
    using CompileHandler = std::function<void(ScriptEngine &)>;

    static constexpr int MaxCallDepth = 100000;
    static constexpr int64_t MaxArrayLength = 4 * 1024 * 1024;
    static constexpr int64_t MaxLiveItems = 8 * 1024 * 1024;
    static constexpr int64_t MaxStringLength = 64 * 1024 * 1024;
    // Every text alive at once, copies counted each time: a text held in many places can
    // reach the limit sooner than the memory it really takes.
    static constexpr int64_t MaxLiveCharacters = 4 * MaxStringLength;

    ScriptEngine();
    virtual ~ScriptEngine();
    ScriptEngine(const ScriptEngine &) = delete;
    ScriptEngine &operator=(const ScriptEngine &) = delete;

    QStringList &script() { return m_script; }
    const QStringList &script() const { return m_script; }
    void setScript(const QStringList &lines) { m_script = lines; }

    bool usePreprocessor() const { return m_usePreprocessor; }
    void setUsePreprocessor(bool on) { m_usePreprocessor = on; }
    // Folder against which {$I name} of the script itself is resolved; included files resolve
    // against their own folder. Empty: the current folder.
    QString includeFolder() const { return m_includeFolder; }
    void setIncludeFolder(const QString &folder) { m_includeFolder = folder; }

    CompileHandler compileHandler() const { return m_compileHandler; }
    void setCompileHandler(CompileHandler handler) { m_compileHandler = std::move(handler); }

    // Called between statements at most every intervalMs while a script runs, so that the host
    // can process its pending events (and call stop()).
    void setPump(std::function<void()> pump, int intervalMs = 15);
    void pump();

    // Where the built-in Write and WriteLn send their text; without one it goes to the
    // standard output.
    void setOutput(std::function<void(const QString &)> output) { m_output = std::move(output); }
    void write(const QString &text);
    // Where the built-in Read and ReadLn take their lines from; without one they read nothing
    // (an empty line), as a program with no console would.
    void setInput(std::function<QString()> input) { m_input = std::move(input); }
    QString readLine() { return m_input ? m_input() : QString(); }

    bool compile();
    bool isCompiling() const { return m_compiling; }
    const std::vector<CompilerMessage> &messages() const { return m_messages; }
    QStringList messageLines() const;

    // "procedure Name(const A: widestring; var B: Integer);" or "function Name: Boolean;".
    bool registerRoutine(const QString &declaration, HostRoutine routine);
    // An alias ("integer"), an enumeration ("(a, b)"), "set of T", a record or a static array.
    bool registerType(const QString &name, const QString &declaration);
    bool registerConstant(const QString &name, const QString &typeName, int32_t value);

    // Runs the compiled program. True when it ends normally or by stop(); false on a runtime
    // error or when nothing is compiled or a run is already going on.
    bool execute();
    bool isRunning() const { return m_running; }
    bool wasStopped() const { return m_stopped; }
    // The code given to Halt by the last run, 0 when it did not call it.
    int exitCode() const { return m_exitCode; }
    QString runtimeErrorText() const { return m_runtimeError; }
    // Ends a running program at its next statement; without a running program it does nothing.
    void stop();
    bool stopRequested() const { return m_stopRequested; }

private:
    struct Compilation;
    void addMessage(CompilerMessage::Kind kind, const QString &text);

    QStringList m_script;
    QString m_includeFolder;
    bool m_usePreprocessor = true;
    CompileHandler m_compileHandler;
    std::function<void()> m_pump;
    std::function<void(const QString &)> m_output;
    std::function<QString()> m_input;
    int m_pumpInterval = 15;
    int64_t m_lastPump = 0;

    std::vector<CompilerMessage> m_messages;
    std::unique_ptr<Compilation> m_compilation;
    std::shared_ptr<struct Program> m_program;
    bool m_compiling = false;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_stopped = false;
    int m_exitCode = 0;
    QString m_runtimeError;
};

}
