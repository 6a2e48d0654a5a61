#pragma once

#include "pascal/Ast.h"
#include "pascal/SlotStack.h"

#include <QVarLengthArray>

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
        QVarLengthArray<int, 4> path; // fields and items down from root; short ones need no allocation
    };
    // One running call of a script routine: its places on m_slots, its var parameters on m_refs.
    struct Frame
    {
        Value *places = nullptr;
        size_t refBase = 0;
        int level = 0;
        Frame *outer = nullptr; // the running call of the routine this one is declared inside
    };

    void tick()
    {
        if (m_engine.stopRequested() || (++m_ticks & 255) == 0)
            pump();
    }
    void pump();
    void checkMemory() const
    {
        if (Value::liveItems() > ScriptEngine::MaxLiveItems || Value::liveCharacters() > ScriptEngine::MaxLiveCharacters)
            memoryExceeded();
    }
    [[noreturn]] static void memoryExceeded();

    // One statement. A ScriptError thrown by the value rules becomes a RuntimeError at the
    // statement in guarded, around the whole run and around the body of each try statement.
    Flow exec(const Stmt &s)
    {
        m_at = s.pos;
        tick();
        const Flow flow = execStatement(s);
        m_at = s.pos;
        checkMemory();
        return flow;
    }
    template <class Run>
    Flow guarded(Run run);
    Flow execStatement(const Stmt &s);
    Flow execList(const std::vector<std::unique_ptr<Stmt>> &list);
    Flow execWhile(const Stmt &s);
    Flow execRepeat(const Stmt &s);
    Flow execFor(const Stmt &s);
    Flow execForIn(const Stmt &s);
    Flow execCase(const Stmt &s);
    Flow execTryExcept(const Stmt &s);
    Flow execTryFinally(const Stmt &s);
    void assign(const Stmt &s);
    void setResult(const Stmt &s);
    [[noreturn]] void raise(const Stmt &s);

    Value eval(const Expr &e);
    // The value of an ordinal expression, without making a Value where it can be helped;
    // constants and variables, the most common leaves, without a call.
    int64_t evalInt(const Expr &e)
    {
        if (e.isConst)
            return e.constant.toInt();
        if (e.kind == ExprKind::Variable)
            return place(e.var)->toInt();
        return evalIntNode(e);
    }
    int64_t evalIntNode(const Expr &e);
    int64_t evalShortCircuit(const Expr &e);
    int64_t evalIntBinary(const Expr &e);
    Value evalBinary(const Expr &e);
    Value evalSet(const Expr &e);
    Value evalIntrinsic(const Expr &e);
    Value evalFormat(const Expr &e);
    Value call(const Expr &e);
    void runBody(const Stmt &body);
    void passArguments(const Routine &r, const Expr &e, Frame &frame);
    Value callHost(const Routine &r, const Expr &e);

    Value *locate(const Expr &e);
    Value *place(const VarLocation &var)
    {
        if (var.global)
            return &m_globals[size_t(var.index)];
        const Frame *f = frameOf(var);
        if (var.byRef)
            return follow(m_refs[f->refBase + size_t(var.index)]);
        return &f->places[var.index];
    }
    const Value *peek(const Expr &e);
    Ref makeRef(const Expr &e);
    Value *follow(const Ref &r);
    Frame *frameOf(const VarLocation &var) const
    {
        Frame *f = m_frame;
        while (f->level > var.level)
            f = f->outer;
        return f;
    }
    int listOffset(const Type *arrayType, const Value &list, int64_t index) const
    {
        const int64_t offset = index - (arrayType->kind == TypeKind::Array ? arrayType->low : 0);
        if (offset < 0 || offset >= list.itemCount())
            outOfRange(arrayType, list, index);
        return int(offset);
    }
    [[noreturn]] static void outOfRange(const Type *arrayType, const Value &list, int64_t index);

    ScriptEngine &m_engine;
    const Program &m_program;
    std::vector<Value> m_globals;
    Frame *m_frame = nullptr;
    SlotStack m_slots;
    std::vector<Ref> m_refs;
    int m_depth = 0;
    unsigned m_ticks = 0;
    const char *m_stackBase = nullptr;
    int64_t m_stackBudget = MaxStackBytes;
    Position m_at;
    std::vector<RuntimeError> m_handling;
};

}
