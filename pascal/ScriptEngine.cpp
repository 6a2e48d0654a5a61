/*
 * Compiles a script into a Program, runs it, and gives host routines typed access to their call.
 * compile() first lets the handler register host declarations with a parser, then feeds that same
 * parser the preprocessed script, and keeps the program only if all of it parses. execute() runs
 * the kept program through an Interpreter, on a separate stack under Linux, and turns the
 * exceptions that end a run into flags, an exit code or an error text. m_compiling and m_running
 * decide which calls are accepted at a given moment.
 */
#include "pascal/ScriptEngine.h"

#include "pascal/Interpreter.h"
#include "pascal/Operators.h"
#include "pascal/Parser.h"
#include "pascal/Preprocessor.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <ucontext.h>
#endif

namespace pascal {

namespace {

// The steady clock ignores changes of the system time; only differences between two results have a
// meaning.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Gives "(3:5)" for the script and "inc.pas(3:5)" for an included file. An index outside the list
// is treated like the script.
QString place(const std::vector<QString> &files, const Position &pos)
{
    const QString file = pos.file > 0 && size_t(pos.file) < files.size() ? files[size_t(pos.file)] : QString();
    return QStringLiteral("%1(%2:%3)").arg(file).arg(pos.line).arg(pos.column);
}

}

QString CompilerMessage::toString() const
{
    // Indexed by the value of Kind, so the order must follow the enumeration.
    static const char *kinds[] = {"[Error]", "[Warning]"};
    const QString head = QString::fromLatin1(kinds[int(kind)]);
    if (line <= 0)
        return head + QLatin1Char(' ') + text;
    return QStringLiteral("%1 %2(%3:%4): %5").arg(head, file).arg(line).arg(column).arg(text);
}

// ---------------------------------------------------------------- ScriptCall

ScriptCall::ScriptCall(ScriptEngine &engine, const Routine &routine, std::vector<Value> args)
    : m_engine(engine), m_routine(routine), m_args(std::move(args))
{
}

const QString &ScriptCall::name() const
{
    return m_routine.name;
}

int64_t ScriptCall::intArg(int index) const
{
    return arg(index).toInt();
}

bool ScriptCall::boolArg(int index) const
{
    return arg(index).toBool();
}

double ScriptCall::floatArg(int index) const
{
    return arg(index).toFloat();
}

// The declared type is needed because a Char is stored as an ordinal, which alone cannot be told
// from a number. The index must be below count(), as neither list checks it.
QString ScriptCall::stringArg(int index) const
{
    return textOf(arg(index), m_routine.params[size_t(index)].type);
}

// The argument must be a record. The pointer leads into this call's own arguments, so it must not
// be kept after the callback.
Value *ScriptCall::field(int index, const QString &fieldName)
{
    const int f = m_routine.params[size_t(index)].type->fieldIndex(fieldName);
    return f < 0 ? nullptr : &arg(index).item(f);
}

void ScriptCall::setIntArg(int index, int64_t v)
{
    const Type *t = m_routine.params[size_t(index)].type;
    // A Float parameter given 3 stores 3.0; other types take the value through wrapInteger with
    // the declared type.
    arg(index) = t->kind == TypeKind::Float ? Value::floating(double(v)) : Value::ordinal(wrapInteger(v, t));
}

void ScriptCall::setBoolArg(int index, bool v)
{
    arg(index) = Value::boolean(v);
}

void ScriptCall::setFloatArg(int index, double v)
{
    arg(index) = Value::floating(v);
}

void ScriptCall::setStringArg(int index, const QString &v)
{
    const Type *t = m_routine.params[size_t(index)].type;
    // A Char keeps only the first UTF-16 unit: "AB" is stored as 65, and an empty text as 0.
    arg(index) = t->kind == TypeKind::Char ? Value::ordinal(v.isEmpty() ? 0 : v.at(0).unicode()) : Value::string(v);
}

void ScriptCall::setIntResult(int64_t v)
{
    const Type *t = m_routine.result;
    // Without a declared result type the value is stored as given, with no wrapping.
    m_result = t && t->kind == TypeKind::Float ? Value::floating(double(v))
                                               : Value::ordinal(t ? wrapInteger(v, t) : v);
}

void ScriptCall::setBoolResult(bool v)
{
    m_result = Value::boolean(v);
}

void ScriptCall::setFloatResult(double v)
{
    m_result = Value::floating(v);
}

void ScriptCall::setStringResult(const QString &v)
{
    const Type *t = m_routine.result;
    m_result = t && t->kind == TypeKind::Char ? Value::ordinal(v.isEmpty() ? 0 : v.at(0).unicode())
                                              : Value::string(v);
}

// Leaves the host callback by exception, so the statements after the call do not run.
void ScriptCall::raiseError(const QString &message, const QString &className) const
{
    throw ScriptError(message, className);
}

// ---------------------------------------------------------------- ScriptEngine

struct ScriptEngine::Compilation
{
    // Points at a local of compile(), so it is valid only while the compile handler runs.
    Parser *parser;
};

ScriptEngine::ScriptEngine() = default;

ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::setPump(std::function<void()> pump, int intervalMs)
{
    m_pump = std::move(pump);
    m_pumpInterval = intervalMs;
}

// Limits how often the host is called. With an interval of 15 and a last call at 100, a call at
// 110 returns at once and one at 115 goes through.
void ScriptEngine::pump()
{
    if (!m_pump)
        return;
    const int64_t now = nowMs();
    if (now - m_lastPump < m_pumpInterval)
        return;
    // Stamped before the callback, so its own duration counts towards the interval and a nested
    // call made within it returns at once.
    m_lastPump = now;
    m_pump();
}

void ScriptEngine::write(const QString &text)
{
    if (m_output) {
        m_output(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void ScriptEngine::addMessage(CompilerMessage::Kind kind, const QString &text)
{
    CompilerMessage m;
    m.kind = kind;
    m.text = text;
    m_messages.push_back(m);
}

QStringList ScriptEngine::messageLines() const
{
    QStringList lines;
    for (const CompilerMessage &m : m_messages)
        lines << m.toString();
    return lines;
}

// The handler runs before the script is read, so the names it declares are there when parsing
// starts. A refused registration is only a warning; an exception from the handler or an error in
// the script makes the result false.
bool ScriptEngine::compile()
{
    m_messages.clear();
    if (m_running || m_compiling) {
        // The running program's tree must outlive its run.
        addMessage(CompilerMessage::Kind::Error, QStringLiteral("A script is running; it cannot be compiled now"));
        return false;
    }
    // The old program goes first, so after a failed compile execute() reports that nothing is
    // compiled instead of running the previous script.
    m_program.reset();
    auto program = std::make_shared<Program>();
    Parser parser(*program);

    m_compilation = std::make_unique<Compilation>(Compilation{&parser});
    m_compiling = true;
    bool handlerFailed = false;
    try {
        if (m_compileHandler)
            m_compileHandler(*this);
    } catch (const std::exception &e) {
        addMessage(CompilerMessage::Kind::Error, QString::fromLocal8Bit(e.what()));
        handlerFailed = true;
    }
    m_compiling = false;
    m_compilation.reset();
    if (handlerFailed)
        return false;

    try {
        Preprocessor preprocessor(m_script.join(QLatin1Char('\n')), m_usePreprocessor, m_includeFolder,
                                  program->files);
        // The parser pulls tokens one by one, so included files are opened during parsing and
        // program->files is already filled when an error needs a file name.
        parser.parseProgram([&preprocessor] { return preprocessor.next(); });
    } catch (const CompileError &e) {
        CompilerMessage m;
        m.kind = CompilerMessage::Kind::Error;
        m.file = e.pos.file > 0 && size_t(e.pos.file) < program->files.size() ? program->files[size_t(e.pos.file)] : QString();
        m.line = e.pos.line;
        m.column = e.pos.column;
        m.text = e.text;
        m_messages.push_back(m);
        return false;
    }
    // Reached only when the whole script has parsed, so execute() never sees a partial program.
    m_program = std::move(program);
    return true;
}

// Accepted only while the compile handler runs, which is also when m_compilation is set. A call
// outside it, or with an empty routine, returns false without a message; a refused declaration
// adds a warning.
bool ScriptEngine::registerRoutine(const QString &declaration, HostRoutine routine)
{
    if (!m_compiling || !routine)
        return false;
    try {
        m_compilation->parser->declareHostRoutine(declaration, std::move(routine));
        return true;
    } catch (const CompileError &e) {
        addMessage(CompilerMessage::Kind::Warning,
                   QStringLiteral("Declaration '%1' refused: %2").arg(declaration.trimmed(), e.text));
        return false;
    }
}

// Follows the same rules as registerRoutine(): handler only, and a refusal becomes a warning that
// does not stop the compile.
bool ScriptEngine::registerType(const QString &name, const QString &declaration)
{
    if (!m_compiling)
        return false;
    try {
        m_compilation->parser->declareHostType(name, declaration);
        return true;
    } catch (const CompileError &e) {
        addMessage(CompilerMessage::Kind::Warning,
                   QStringLiteral("Type '%1' refused: %2").arg(name, e.text));
        return false;
    }
}

bool ScriptEngine::registerConstant(const QString &name, const QString &typeName, int32_t value)
{
    if (!m_compiling)
        return false;
    try {
        m_compilation->parser->declareHostConstant(name, typeName, value);
        return true;
    } catch (const CompileError &e) {
        addMessage(CompilerMessage::Kind::Warning,
                   QStringLiteral("Constant '%1' refused: %2").arg(name, e.text));
        return false;
    }
}

namespace {

#if defined(__linux__)
// Deep recursion in a script is deep recursion of the interpreter; the run gets a stack of its
// own, far larger than the thread's, on the same thread (the host's callbacks and event pumping
// stay where they were). Pages are only taken as the recursion reaches them.
struct LargeStackRun
{
    ucontext_t caller;
    ucontext_t callee;
    const std::function<void()> *work = nullptr;
    // Unwinding cannot cross from one stack to the other, so an exception is carried over here and
    // rethrown on the caller's side.
    std::exception_ptr error;
};

// Hands the run to largeStackEntry, which is started without arguments. One per thread, so that
// runs on different threads do not mix.
thread_local LargeStackRun *t_largeStackRun = nullptr;

void largeStackEntry()
{
    LargeStackRun *run = t_largeStackRun;
    try {
        (*run->work)();
    } catch (...) {
        run->error = std::current_exception();
    }
    // Switches back explicitly: uc_link is null, so returning from this function would end the
    // thread.
    swapcontext(&run->callee, &run->caller);
}

// budget receives how much stack the work may take.
void runOnLargeStack(const std::function<void()> &work, int64_t *budget)
{
    const size_t size = size_t(Interpreter::RunStackBytes);
    void *stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (stack == MAP_FAILED) {
        *budget = Interpreter::MaxStackBytes;
        // Without a mapping the work runs on the thread's own stack, with the budget meant for it.
        work();
        return;
    }
    *budget = Interpreter::MaxRunStackBytes;
    // The lowest page stays unreadable so that running off the end faults instead of writing
    // over other memory; the interpreter's own stack guard stops long before.
    mprotect(stack, 4096, PROT_NONE);
    LargeStackRun run;
    run.work = &work;
    // A host callback may start another engine on this thread, so the outer run is remembered and
    // put back afterwards.
    LargeStackRun *const outer = t_largeStackRun;
    t_largeStackRun = &run;
    // makecontext needs a context already filled by getcontext; the stack fields are set between
    // the two.
    getcontext(&run.callee);
    run.callee.uc_stack.ss_sp = stack;
    run.callee.uc_stack.ss_size = size;
    run.callee.uc_link = nullptr;
    makecontext(&run.callee, largeStackEntry, 0);
    // Control comes back here once largeStackEntry has finished the work and switched back.
    swapcontext(&run.caller, &run.callee);
    t_largeStackRun = outer;
    // Unmapped before the rethrow, so the stack is released on failure too.
    munmap(stack, size);
    if (run.error)
        std::rethrow_exception(run.error);
}
#else
void runOnLargeStack(const std::function<void()> &work, int64_t *budget)
{
    *budget = Interpreter::MaxStackBytes;
    work();
}
#endif

}

// Stopping and Halt count as a normal end and leave the result true; a runtime error or lack of
// memory makes it false and fills m_runtimeError.
bool ScriptEngine::execute()
{
    m_runtimeError.clear();
    if (m_running) {
        m_runtimeError = QStringLiteral("A script is already running");
        return false;
    }
    if (!m_program) {
        m_runtimeError = QStringLiteral("No script has been compiled");
        return false;
    }
    // This copy keeps the program alive until the run and the error text that reads its files are
    // done.
    std::shared_ptr<Program> program = m_program;
    m_running = true;
    m_stopRequested = false;
    m_stopped = false;
    m_exitCode = 0;
    // Starting the interval now makes the first pump wait for a full one.
    m_lastPump = nowMs();
    bool ok = true;
    try {
        int64_t stackBudget = Interpreter::MaxStackBytes;
        // The budget is captured by reference because runOnLargeStack sets it just before the work
        // starts, once it knows which stack is used.
        runOnLargeStack([this, &program, &stackBudget] { Interpreter(*this, *program, stackBudget).run(); }, &stackBudget);
    } catch (const RuntimeError &e) {
        ok = false;
        m_runtimeError = QStringLiteral("[Runtime Error] %1: %2").arg(place(program->files, e.pos), e.text);
    } catch (const StopRequest &) {
        m_stopped = true;
    } catch (const HaltRequest &h) {
        m_exitCode = h.code;
    } catch (const std::bad_alloc &) {
        ok = false;
        m_runtimeError = QStringLiteral("[Runtime Error] Out of memory");
    }
    m_running = false;
    m_stopRequested = false;
    return ok;
}

// Only sets a flag, so it returns before the script has ended. Outside a run it is ignored, and
// execute() clears the flag at both ends, so no request carries over to a later run.
void ScriptEngine::stop()
{
    if (m_running)
        m_stopRequested = true;
}

}
