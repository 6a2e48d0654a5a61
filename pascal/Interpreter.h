#pragma once

#include "pascal/Ast.h"

#include <optional>

namespace pascal {

// A runtime error with the place where it happened; scripts catch it with try/except.
struct RuntimeError
{
    Position pos;
    QString text;
    QString className; // the script's exception class; empty means Exception
};

// Raised when the host asked the engine to stop; scripts cannot catch it.
struct StopRequest
{
};

// Raised by Halt: the program ends at once, normally, with an exit code.
struct HaltRequest
{
    int code = 0;
};

// Walks the program's tree. One interpreter serves one run.
class Interpreter
{
public:
    // The stack a run gets where the platform allows it, and how much of it calls may take;
    // on the thread's own stack, calls may take MaxStackBytes.
    static constexpr int64_t RunStackBytes = int64_t(1) << 30;
    static constexpr int64_t MaxRunStackBytes = RunStackBytes - (int64_t(64) << 20);
    static constexpr int64_t MaxStackBytes = 4 * 1024 * 1024;

    Interpreter(ScriptEngine &engine, const Program &program, int64_t stackBudget = MaxStackBytes);
    // Throws RuntimeError or StopRequest.
    void run();

private:
    enum class Flow { Normal, Break, Continue, Exit };

    struct Ref
    {
        Value *root = nullptr;
        std::vector<int> path;
    };
    struct Frame
    {
        std::vector<Value> places;
        std::vector<Ref> refs;
        int level = 0;
        Frame *outer = nullptr; // the running call of the routine this one is declared inside
    };

    void tick();
    void checkMemory() const;

    Flow exec(const Stmt &s);
    Flow execStatement(const Stmt &s);
    Flow execList(const std::vector<std::unique_ptr<Stmt>> &list);
    Flow execFor(const Stmt &s);
    Flow execForIn(const Stmt &s);
    Flow execCase(const Stmt &s);
    Flow execTryExcept(const Stmt &s);
    Flow execTryFinally(const Stmt &s);
    void assign(const Stmt &s);

    Value eval(const Expr &e);
    Value evalBinary(const Expr &e);
    Value evalSet(const Expr &e);
    Value evalIntrinsic(const Expr &e);
    Value evalFormat(const Expr &e);
    Value call(const Expr &e);
    Value callHost(const Routine &r, const Expr &e);

    Value *locate(const Expr &e);
    const Value *peek(const Expr &e);
    Ref makeRef(const Expr &e);
    Value *follow(const Ref &r);
    Frame *frameOf(const VarLocation &var) const;
    int listOffset(const Type *arrayType, const Value &list, int64_t index) const;

    ScriptEngine &m_engine;
    const Program &m_program;
    std::vector<Value> m_globals;
    Frame *m_frame = nullptr;
    int m_depth = 0;
    unsigned m_ticks = 0;
    const char *m_stackBase = nullptr;
    int64_t m_stackBudget = MaxStackBytes;
    Position m_at;
    std::vector<RuntimeError> m_handling;
};

}
