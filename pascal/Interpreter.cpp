/*
 * Walks the tree of a parsed script and runs it. run fills the globals and executes the main
 * block; statements return a Flow that loops and calls consume, while expressions yield a Value
 * or, on the integer path, a bare int64_t. Variables live in m_globals or in the places of a
 * call's frame, and locate turns an expression into a pointer to its place. m_at holds the current
 * source position, which guarded joins to a ScriptError to make a RuntimeError. Evaluating a
 * subexpression can move m_at, so it has to be set again before a check that can throw.
 */
#include "pascal/Interpreter.h"

#include "pascal/Operators.h"

#include <QFileInfo>

#include <cmath>
#include <new>

namespace pascal {

namespace {

// Strips characters with codes up to 32 from both ends, control characters included. A no-break
// space (code 160) stays, unlike with QString::trimmed. A text of blanks alone ends with from ==
// to and gives an empty string.
QString trimmed(const QString &s)
{
    int from = 0, to = int(s.size());
    while (from < to && s.at(from).unicode() <= ' ')
        ++from;
    while (to > from && s.at(to - 1).unicode() <= ' ')
        --to;
    return s.mid(from, to - from);
}

// Takes an optional sign, then decimal digits or '$' with hexadecimal ones, and leaves *out
// untouched on failure. '-$1F' loses its sign, gives 31 from the hex part and returns -31. An
// empty text or a lone sign fails because ok stays false.
bool parseInteger(const QString &text, int64_t *out)
{
    QString s = text;
    while (!s.isEmpty() && s.at(0).unicode() <= ' ')
        s.remove(0, 1);
    bool ok = false;
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.at(0) == QLatin1Char('-');
        s.remove(0, 1);
    }
    int64_t v = 0;
    if (s.startsWith(QLatin1Char('$')))
        v = s.mid(1).toLongLong(&ok, 16);
    else if (!s.isEmpty() && s.at(0).isDigit())
        v = s.toLongLong(&ok, 10);
    if (!ok)
        return false;
    *out = negative ? int64_t(0 - uint64_t(v)) : v;
    return true;
}

// Rounds with nearbyint or cuts towards zero. In the default rounding mode a half goes to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. Cutting turns -2.7 into -2.
int64_t toWholeNumber(double v, bool round)
{
    const double r = round ? std::nearbyint(v) : std::trunc(v);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The limit lies just below 2^63, because converting a double outside the range of int64_t is
    // undefined.
    if (!(r >= -9.2e18 && r <= 9.2e18))
        throw ScriptError(QStringLiteral("Floating point value out of range"), QStringLiteral("EInvalidOp"));
    return int64_t(r);
}

// Adds spaces up to width, on the right when left is true. It never shortens: a longer text, or
// the width of -1 that evalFormat passes for none, gives s back unchanged.
QString pad(const QString &s, int width, bool left)
{
    if (s.size() >= width)
        return s;
    return left ? s.leftJustified(width) : s.rightJustified(width);
}

// Works from the right, so an insertion does not move the positions still to come. For
// '-1234567.50' commas go in at 5 and then at 2, giving '-1,234,567.50'.
QString withThousands(const QString &fixed)
{
    const int dot = fixed.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? fixed : fixed.left(dot);
    const QString rest = dot < 0 ? QString() : fixed.mid(dot);
    // Keeps a comma from landing right after the sign: with '-123456' the loop stops at i = 1.
    const int digitsStart = whole.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (int i = int(whole.size()) - 3; i > digitsStart; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return whole + rest;
}

// The operators also work on integers, where both sides are needed, and the Boolean result type
// tells the two uses apart. 6 and 3 is therefore not cut short and goes on to evalIntBinary.
bool isShortCircuit(const Expr &e)
{
    return e.type->kind == TypeKind::Boolean && (e.op == Op::And || e.op == Op::Or);
}

// Two integers and a result that is not a float (a / b is).
bool isIntegerPair(const Expr &e)
{
    return e.kids[0]->type->kind == TypeKind::Integer && e.kids[1]->type->kind == TypeKind::Integer
        && e.type->kind != TypeKind::Float;
}

// The value a place starts with; ordinals without the general rule's dispatch.
void initialize(Value &place, const Type *type)
{
    if (type->kind == TypeKind::Integer || type->kind == TypeKind::Boolean || type->kind == TypeKind::Char
        || type->kind == TypeKind::Enum)
        place.setOrdinal(0);
    else
        place = defaultValue(type);
}

// Counts a nested call for as long as the object lives. The destructor takes the count back on an
// exception as well, so a script that catches an error does not go on with a raised m_depth.
class DepthGuard
{
public:
    explicit DepthGuard(int &depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }

private:
    int &m_depth;
};

}

Interpreter::Interpreter(ScriptEngine &engine, const Program &program, int64_t stackBudget)
    : m_engine(engine), m_program(program), m_stackBudget(stackBudget)
{
}

void Interpreter::run()
{
    // The address of this local marks where the native stack begins for the script; call measures
    // its own distance from it against m_stackBudget.
    const char marker = 0;
    m_stackBase = &marker;
    // Gives errors of the set-up below, such as an exceeded memory limit, a position to report.
    m_at = m_program.main->pos;
    try {
        // makeRef hands out pointers to elements of m_globals, so the vector gets its full size
        // before the first statement runs and must not grow afterwards.
        m_globals.reserve(m_program.globalTypes.size());
        for (const Type *t : m_program.globalTypes)
            m_globals.push_back(defaultValue(t));
        // A dynamic array constant is shared by reference: each run starts from its own copy.
        for (const auto &[slot, value] : m_program.globalInits)
            m_globals[size_t(slot)] = value.isReferenceList() ? value.copyList(0, size_t(-1)) : value;
        checkMemory();
    } catch (const ScriptError &e) {
        throw RuntimeError{m_at, e.message()};
    }
    guarded([this] { return exec(*m_program.main); });
}

// The pump reads the clock; tick calls it once every few hundred statements.
void Interpreter::pump()
{
    // Tested on both sides of the engine's pump: a stop already asked for skips the pump, and one
    // that arrives during it takes effect without waiting for the next tick.
    if (m_engine.stopRequested())
        throw StopRequest{};
    m_engine.pump();
    if (m_engine.stopRequested())
        throw StopRequest{};
}

// Throws on either path, so it may be called only once a limit has been exceeded. When the item
// count is within its limit, the text limit is taken as the cause.
void Interpreter::memoryExceeded()
{
    if (Value::liveItems() > ScriptEngine::MaxLiveItems)
        throw ScriptError(QStringLiteral("Memory limit of %1 array items exceeded").arg(ScriptEngine::MaxLiveItems));
    throw ScriptError(QStringLiteral("Memory limit of %1 characters of text exceeded")
                          .arg(ScriptEngine::MaxLiveCharacters));
}

// ---------------------------------------------------------------- statements

// Nothing moves m_at between a throw and the nearest guard, so the error keeps the place of the
// statement that failed.
template <class Run>
Interpreter::Flow Interpreter::guarded(Run run)
{
    // A bad_alloc becomes an error without a class name, which execTryExcept treats as
    // 'Exception', so a script can handle it like other errors.
    try {
        return run();
    } catch (const ScriptError &e) {
        throw RuntimeError{m_at, e.message(), e.className()};
    } catch (const std::bad_alloc &) {
        throw RuntimeError{m_at, QStringLiteral("Out of memory")};
    }
}

Interpreter::Flow Interpreter::execList(const std::vector<std::unique_ptr<Stmt>> &list)
{
    // Anything but Normal ends the list at once and goes up unchanged: the nearest loop takes a
    // Break or Continue, and a call takes an Exit.
    for (const auto &s : list) {
        const Flow f = exec(*s);
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execStatement(const Stmt &s)
{
    switch (s.kind) {
    case StmtKind::Empty:
        return Flow::Normal;
    case StmtKind::Compound:
        return execList(s.body);
    case StmtKind::Assign:
        assign(s);
        return Flow::Normal;
    case StmtKind::Call:
        eval(*s.a);
        return Flow::Normal;
    case StmtKind::If:
        if (evalInt(*s.a) != 0)
            return exec(*s.then);
        return s.otherwise ? exec(*s.otherwise) : Flow::Normal;
    case StmtKind::Case:
        return execCase(s);
    case StmtKind::While:
        return execWhile(s);
    case StmtKind::Repeat:
        return execRepeat(s);
    case StmtKind::For:
        return execFor(s);
    case StmtKind::ForIn:
        return execForIn(s);
    case StmtKind::Break:
        return Flow::Break;
    case StmtKind::Continue:
        return Flow::Continue;
    case StmtKind::Exit:
        // The result is stored before the flow goes up, because runBody drops the flow and call
        // then reads the result's place.
        if (s.a)
            setResult(s);
        return Flow::Exit;
    case StmtKind::TryExcept:
        return execTryExcept(s);
    case StmtKind::TryFinally:
        return execTryFinally(s);
    // raise throws on both of its paths, so control does not come back here.
    case StmtKind::Raise:
        raise(s);
    }
    return Flow::Normal;
}

// Continue needs no case of its own: like Normal it leads to the next test of the condition. Break
// is used up here and becomes Normal, while Exit has to travel on to end the routine.
Interpreter::Flow Interpreter::execWhile(const Stmt &s)
{
    for (;;) {
        // The body has moved m_at, so it is set back before tick and the condition, which can both
        // throw.
        m_at = s.pos;
        tick();
        if (evalInt(*s.a) == 0)
            return Flow::Normal;
        const Flow f = exec(*s.then);
        if (f == Flow::Break)
            return Flow::Normal;
        if (f == Flow::Exit)
            return f;
    }
}

Interpreter::Flow Interpreter::execRepeat(const Stmt &s)
{
    for (;;) {
        const Flow f = execList(s.body);
        if (f == Flow::Break)
            return Flow::Normal;
        if (f == Flow::Exit)
            return f;
        // A Continue in the body arrives here too, so the condition is still tested after it.
        // Errors in the condition are reported at its own position, not at the start of the loop.
        m_at = s.a->pos;
        tick();
        if (evalInt(*s.a) != 0)
            return Flow::Normal;
    }
}

// Exit(value): the value becomes the function's result.
void Interpreter::setResult(const Stmt &s)
{
    // For Exit, s.b is the function's result variable; it supplies both the type to convert to and
    // the place to store in. The value is complete before that place is located.
    Value v = convert(eval(*s.a), s.a->type, s.b->type);
    *locate(*s.b) = std::move(v);
}

void Interpreter::raise(const Stmt &s)
{
    // A bare raise throws the exception being handled again, with its first position, text and
    // class. It needs a non-empty m_handling, which execTryExcept provides while a handler runs.
    if (!s.a)
        throw m_handling.back();
    // Already a RuntimeError with its position, so guarded lets it through as it is. Without a
    // raiseClass the class name stays empty, which execTryExcept reads as 'Exception'.
    throw RuntimeError{s.pos, textOf(eval(*s.a), s.a->type), s.raiseClass ? s.raiseClass->name : QString()};
}

// Stores in one of four ways: a single character, an append in place, a wrapped integer, or the
// general conversion. In each of them the right side is evaluated before the target is located,
// since a call in it may change the variables through which the target is found.
void Interpreter::assign(const Stmt &s)
{
    const Expr &target = *s.a;
    if (target.kind == ExprKind::StringIndex) {
        const int64_t ch = eval(*s.b).toInt();
        const int64_t index = eval(*target.kids[1]).toInt();
        m_at = target.pos;
        Value *text = locate(*target.kids[0]);
        // Positions count from 1: in 'abc' index 3 writes offset 2, while 0 and 4 raise
        // ERangeError.
        if (index < 1 || index > text->toString().size())
            throw ScriptError(QStringLiteral("Index %1 out of range 1..%2").arg(index).arg(text->toString().size()), QStringLiteral("ERangeError"));
        text->editString([&](QString &s) { s[int(index - 1)] = QChar(char16_t(ch)); });
        return;
    }
    // With s = 'ab' and the parts '1' and '2', tail becomes '12' and s ends as 'ab12'. The tail is
    // built first, so a part that reads s still sees its old value.
    if (!s.appended.empty()) {
        QString tail;
        for (const Expr *part : s.appended)
            tail += textOf(eval(*part), part->type);
        m_at = s.pos;
        Value *text = locate(target);
        // Checked before the append, so a text that would grow too long is left as it was.
        checkStringLength(int64_t(text->toString().size()) + tail.size());
        text->append(tail);
        return;
    }
    if (target.type->kind == TypeKind::Integer) {
        const int64_t v = wrapInteger(evalInt(*s.b), target.type);
        locate(target)->setOrdinal(v);
        return;
    }
    Value v = convert(eval(*s.b), s.b->type, target.type);
    *locate(target) = std::move(v);
    if (target.type->kind == TypeKind::Record
        || target.type->kind == TypeKind::Array || target.type->kind == TypeKind::DynArray)
        checkMemory();
}

// Both bounds are evaluated once, before the first pass, so the body cannot move them. The control
// variable is written from i in each pass, and a body that assigns to it does not change the
// number of passes.
Interpreter::Flow Interpreter::execFor(const Stmt &s)
{
    const int64_t from = evalInt(*s.b);
    const int64_t to = evalInt(*s.c);
    // An empty range returns before the control variable is touched.
    if (s.downto ? from < to : from > to)
        return Flow::Normal;
    for (int64_t i = from;; s.downto ? --i : ++i) {
        locate(*s.a)->setOrdinal(i);
        const Flow f = exec(*s.then);
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        // Compared before stepping, so i does not go past the end; a loop up to the highest
        // int64_t would otherwise overflow. After a full run from 1 to 3 the variable is left at
        // 3.
        if (i == to)
            break;
        m_at = s.pos;
        tick();
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execForIn(const Stmt &s)
{
    const Value collection = eval(*s.b);
    const Type *ct = s.b->type;
    // One pass: the item is converted to the control variable's type and stored, then the body
    // runs. For a string the item type is the program's character type; sets and arrays supply
    // theirs in ct->element.
    auto step = [&](const Value &item) {
        *locate(*s.a) = convert(item, ct->kind == TypeKind::String ? m_program.types.character() : ct->element, s.a->type);
        const Flow f = exec(*s.then);
        m_at = s.pos;
        tick();
        return f;
    };
    auto done = [](Flow f) { return f == Flow::Break || f == Flow::Exit; };
    Flow f = Flow::Normal;
    if (ct->kind == TypeKind::String) {
        const QString text = collection.toString();
        for (QChar ch : text)
            if (done(f = step(Value::ordinal(ch.unicode()))))
                break;
    } else if (ct->kind == TypeKind::Set) {
        // Members come out in ascending order, as the bits are scanned from 0 up.
        const Value::SetBits bits = collection.bits();
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits.test(i) && done(f = step(Value::ordinal(int64_t(i)))))
                break;
    } else {
        for (int i = 0; i < collection.itemCount(); ++i)
            if (done(f = step(collection.item(i))))
                break;
    }
    // Break has done its work by ending the loop; Exit still has to reach the enclosing
    // statements.
    return f == Flow::Exit ? f : Flow::Normal;
}

// Branches are tried in order and the first matching label wins. A text selector is compared with
// a label's low value alone; an ordinal has to lie within low and high, so the label 3..5 takes 3,
// 4 and 5. The statements of the else part are in s.body.
Interpreter::Flow Interpreter::execCase(const Stmt &s)
{
    const Value selector = eval(*s.a);
    const bool isText = s.a->type->kind == TypeKind::String;
    const QString text = isText ? textOf(selector, s.a->type) : QString();
    const int64_t ordinal = isText ? 0 : selector.toInt();
    for (const CaseBranch &b : s.branches) {
        for (const CaseLabel &l : b.labels) {
            const bool hit = isText ? text == l.low.toString()
                                    : ordinal >= l.low.toInt() && ordinal <= l.high.toInt();
            if (hit)
                return exec(*b.body);
        }
    }
    return s.hasElse ? execList(s.body) : Flow::Normal;
}

Interpreter::Flow Interpreter::execTryExcept(const Stmt &s)
{
    // The error is copied out of the C++ catch clause, so the handler runs as ordinary statements
    // after it and can raise anew. The clause takes RuntimeError alone, which is what guarded
    // makes of script errors; a StopRequest from pump passes on, so a try in the script does not
    // hold up a stop.
    std::optional<RuntimeError> caught;
    try {
        return guarded([&] { return execList(s.body); });
    } catch (const RuntimeError &e) {
        caught = e;
    }
    // Until this method ends, a bare raise and GetExceptionMessage use this entry. Nested handlers
    // stack up, and Pop removes the entry on a throw as well, so the outer exception becomes the
    // current one again.
    m_handling.push_back(*caught);
    struct Pop
    {
        std::vector<RuntimeError> &v;
        ~Pop() { v.pop_back(); }
    } pop{m_handling};
    if (s.handlers.empty())
        return execList(s.handler);
    const QString className = caught->className.isEmpty() ? QStringLiteral("Exception") : caught->className;
    const Type *raised = m_program.classes.value(className.toLower());
    for (const ExceptHandler &h : s.handlers) {
        // an unknown class still is an Exception
        const bool matches = raised ? isSubclass(raised, h.type) : h.type->element == nullptr;
        if (!matches)
            continue;
        // The object E is a list of two texts, the message and the class name; IsClass reads the
        // second one back.
        if (h.var)
            *locate(*h.var) = Value::list({Value::string(caught->text), Value::string(raised ? raised->name : className)});
        return exec(*h.body);
    }
    if (s.hasElse)
        return execList(s.handler);
    // No clause matched, so the same error goes on to an enclosing try with its first position.
    throw *caught;
}

// Holds back the error or flow of the try part while the finally part runs, then lets it go on.
Interpreter::Flow Interpreter::execTryFinally(const Stmt &s)
{
    std::optional<RuntimeError> pending;
    Flow flow = Flow::Normal;
    try {
        flow = guarded([&] { return execList(s.body); });
    } catch (const RuntimeError &e) {
        pending = e;
    }
    // An error raised in the finally part leaves from here and replaces the pending one.
    const Flow after = execList(s.handler);
    // A pending error comes before a flow, so an Exit in the finally part does not swallow it.
    // Without an error, a Break, Continue or Exit of the finally part wins over the flow of the
    // try part.
    if (pending)
        throw *pending;
    return after != Flow::Normal ? after : flow;
}

// ---------------------------------------------------------------- places

Value *Interpreter::follow(const Ref &r)
{
    // Walks the stored offsets anew on each call, since a list may have shrunk after the reference
    // was made. If a[5] was passed by reference and a dynamic array a was then cut to 3 items,
    // step 5 is not below 3 and the error is raised instead of reading past the end.
    Value *v = r.root;
    for (int step : r.path) {
        if (v->kind() != Value::Kind::List || step >= v->itemCount())
            throw ScriptError(QStringLiteral("Variable passed by reference no longer exists"));
        v = &v->item(step);
    }
    return v;
}

// Rebuilds the bounds for the message: a fixed array with low 3 and 5 items gives 3..7. A dynamic
// array starts at 0, so an empty one is reported as 0..-1.
void Interpreter::outOfRange(const Type *arrayType, const Value &list, int64_t index)
{
    const int64_t low = arrayType->kind == TypeKind::Array ? arrayType->low : 0;
    throw ScriptError(QStringLiteral("Index %1 out of range %2..%3").arg(index).arg(low).arg(low + list.itemCount() - 1), QStringLiteral("ERangeError"));
}

// Needs an expression for which isLocatable holds. The pointer is for immediate use, because
// script code that runs later can resize the list it points into.
Value *Interpreter::locate(const Expr &e)
{
    switch (e.kind) {
    case ExprKind::Variable:
        return place(e.var);
    case ExprKind::Field:
        return &locate(*e.kids[0])->item(e.index);
    default: {
        // The index is evaluated before the list is located, so a call inside it cannot invalidate
        // a pointer already taken. In a[f][g], g therefore runs before f.
        const int64_t index = evalInt(*e.kids[1]);
        m_at = e.pos;
        const Expr &array = *e.kids[0];
        Value *list = array.kind == ExprKind::Variable ? place(array.var) : locate(array);
        return &list->item(listOffset(e.kids[0]->type, *list, index));
    }
    }
}

// Lets callers read a large value without copying it. Null means that the expression has no place,
// as with a function's result, and has to be evaluated.
const Value *Interpreter::peek(const Expr &e)
{
    return e.isLocatable() ? locate(e) : nullptr;
}

// Describes a place as a root variable and a path of offsets instead of a bare pointer, so that
// follow can check it again later. For rec.items[4], with items as field 2 and a dynamic array,
// the path is {2, 4}.
Interpreter::Ref Interpreter::makeRef(const Expr &e)
{
    switch (e.kind) {
    case ExprKind::Variable:
        if (e.var.global)
            return Ref{&m_globals[size_t(e.var.index)], {}};
        // A var parameter that is passed on copies the reference it already holds, so references
        // do not chain from frame to frame.
        if (e.var.byRef)
            return m_refs[frameOf(e.var)->refBase + size_t(e.var.index)];
        return Ref{&frameOf(e.var)->places[e.var.index], {}};
    case ExprKind::Field: {
        Ref r = makeRef(*e.kids[0]);
        r.path.push_back(e.index);
        return r;
    }
    default: {
        const int64_t index = eval(*e.kids[1]).toInt();
        Ref r = makeRef(*e.kids[0]);
        m_at = e.pos;
        r.path.push_back(listOffset(e.kids[0]->type, *follow(r), index));
        return r;
    }
    }
}

// ---------------------------------------------------------------- expressions

Value Interpreter::eval(const Expr &e)
{
    // Comes before the switch so that a folded constant is not computed again, whatever its kind.
    if (e.isConst)
        return e.constant;
    switch (e.kind) {
    case ExprKind::Variable:
        return *place(e.var);
    case ExprKind::Field: {
        // Copies just the one field; evaluating kids[0] would produce the whole record first. That
        // way is left for records without a place.
        if (const Value *p = peek(e))
            return *p;
        return eval(*e.kids[0]).item(e.index);
    }
    case ExprKind::Index: {
        if (const Value *p = peek(e))
            return *p;
        const Value list = eval(*e.kids[0]);
        const int64_t index = eval(*e.kids[1]).toInt();
        m_at = e.pos;
        return list.item(listOffset(e.kids[0]->type, list, index));
    }
    case ExprKind::StringIndex: {
        const Value *p = peek(*e.kids[0]);
        Value temp;
        if (!p) {
            temp = eval(*e.kids[0]);
            p = &temp;
        }
        const int64_t index = eval(*e.kids[1]).toInt();
        m_at = e.pos;
        const QString &s = p->toString();
        if (index < 1 || index > s.size())
            throw ScriptError(QStringLiteral("Index %1 out of range 1..%2").arg(index).arg(s.size()), QStringLiteral("ERangeError"));
        return Value::ordinal(s.at(int(index - 1)).unicode());
    }
    case ExprKind::Call:
        return call(e);
    case ExprKind::Intrinsic:
        return evalIntrinsic(e);
    case ExprKind::Unary:
        return applyUnary(e.op, eval(*e.kids[0]), e.kids[0]->type);
    case ExprKind::Binary:
        return evalBinary(e);
    case ExprKind::SetCtor:
        return evalSet(e);
    case ExprKind::Cast:
        return cast(eval(*e.kids[0]), e.operand, e.type);
    case ExprKind::ArrayCtor: {
        std::vector<Value> items;
        items.reserve(e.kids.size());
        for (const auto &k : e.kids)
            items.push_back(convert(eval(*k), k->type, e.type->element));
        return Value::array(std::move(items));
    }
    case ExprKind::Range:
    case ExprKind::Literal:
        break;
    }
    return e.constant;
}

// Short-circuit logic and integer pairs have paths of their own; the rest evaluates both sides,
// left first. m_at is set after the operands, as a call in them can move it.
Value Interpreter::evalBinary(const Expr &e)
{
    const Expr &l = *e.kids[0];
    const Expr &r = *e.kids[1];
    if (isShortCircuit(e))
        return Value::boolean(evalShortCircuit(e));
    if (isIntegerPair(e))
        return Value::ordinal(evalIntBinary(e));
    const Value a = eval(l);
    const Value b = eval(r);
    m_at = e.pos;
    return applyBinary(e.op, a, l.type, b, r.type, e.type);
}

// Has to give the same as eval(e).toInt(), but avoids building a Value for logic, integer
// arithmetic and places that can be read directly.
int64_t Interpreter::evalIntNode(const Expr &e)
{
    switch (e.kind) {
    case ExprKind::Binary:
        if (isShortCircuit(e))
            return evalShortCircuit(e);
        if (isIntegerPair(e))
            return evalIntBinary(e);
        break;
    case ExprKind::Call:
        return call(e).toInt();
    case ExprKind::Index:
        // An element of a plain variable is read where it lies. The index goes first, as in
        // locate, so the list is looked up after a call inside the index has finished.
        if (e.kids[0]->kind == ExprKind::Variable) {
            const int64_t index = evalInt(*e.kids[1]);
            m_at = e.pos;
            const Value &list = *place(e.kids[0]->var);
            return list.item(listOffset(e.kids[0]->type, list, index)).toInt();
        }
        // An element of a nested list, such as a[i][j], is treated like a field: read through
        // locate if it has a place, otherwise evaluated.
        [[fallthrough]];
    case ExprKind::Field:
        if (e.isLocatable())
            return locate(e)->toInt();
        break;
    default:
        break;
    }
    return eval(e).toInt();
}

int64_t Interpreter::evalShortCircuit(const Expr &e)
{
    const bool left = evalInt(*e.kids[0]) != 0;
    // 'and' stops at a false left side and gives 0, 'or' at a true one and gives 1. The right side
    // is then not run, so (i < Length(a)) and (a[i] = 0) does not index past the end.
    if (e.op == Op::And ? !left : left)
        return left;
    return evalInt(*e.kids[1]) != 0;
}

// The operations on two integers; a comparison gives 0 or 1.
int64_t Interpreter::evalIntBinary(const Expr &e)
{
    const Expr &l = *e.kids[0];
    const Expr &r = *e.kids[1];
    const int64_t a = evalInt(l);
    const int64_t b = evalInt(r);
    switch (e.op) {
    // These three go through uint64_t, where overflow wraps instead of being undefined: the
    // highest int64_t plus 1 gives the lowest.
    case Op::Add: return int64_t(uint64_t(a) + uint64_t(b));
    case Op::Sub: return int64_t(uint64_t(a) - uint64_t(b));
    case Op::Mul: return int64_t(uint64_t(a) * uint64_t(b));
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    case Op::Lt: return a < b;
    case Op::Le: return a <= b;
    case Op::Gt: return a > b;
    case Op::Ge: return a >= b;
    case Op::IntDiv:
    case Op::Mod:
        // Both divisors are left to applyBinary, since C++ defines neither a division by zero nor
        // the lowest int64_t divided by -1. With other divisors the quotient is cut towards zero:
        // -7 div 2 is -3 and -7 mod 2 is -1.
        if (b == 0 || b == -1)
            break;
        return e.op == Op::Mod ? a % b : a / b;
    default:
        break;
    }
    // The bitwise operators and shifts arrive here too. m_at goes to the operator in case
    // applyBinary throws.
    m_at = e.pos;
    return applyBinary(e.op, Value::ordinal(a), l.type, Value::ordinal(b), r.type, e.type).toInt();
}


Value Interpreter::evalSet(const Expr &e)
{
    Value::SetBits bits;
    for (const auto &k : e.kids) {
        const bool range = k->kind == ExprKind::Range;
        const int64_t low = eval(range ? *k->kids[0] : *k).toInt();
        const int64_t high = range ? eval(*k->kids[1]).toInt() : low;
        // Tested ahead of the bounds, so a backward range such as 300..10 adds nothing and raises
        // no error.
        if (low > high)
            continue;
        if (low < 0 || high > 255) {
            m_at = k->pos;
            throw ScriptError(QStringLiteral("Set member out of the range 0..255"));
        }
        for (int64_t i = low; i <= high; ++i)
            bits.set(size_t(i));
    }
    return Value::set(bits);
}

// ---------------------------------------------------------------- calls

Value Interpreter::call(const Expr &e)
{
    // The order matters: places are reserved, the arguments evaluated in the caller's frame, the
    // limits checked, and only then does m_frame switch to the new frame. The local guards undo
    // these steps in reverse, on an exception too.
    const Routine &r = *e.routine;
    if (r.host)
        return callHost(r, e);

    Frame frame;
    frame.level = r.level;
    frame.outer = m_frame;
    // Finds the frame of the enclosing routine, whose locals the body may use, by skipping frames
    // of the same or a deeper level. A level 1 routine that calls itself skips its caller and gets
    // the same outer frame as that caller.
    while (frame.outer && frame.outer->level >= r.level)
        frame.outer = frame.outer->outer;
    const size_t count = r.slotTypes.size();
    SlotStack::Mark mark;
    frame.places = m_slots.push(count, &mark);
    frame.refBase = m_refs.size();
    // Claimed before the arguments are evaluated, so calls nested in the arguments put their
    // references above these.
    if (r.refCount > 0)
        m_refs.resize(frame.refBase + size_t(r.refCount));
    struct Release
    {
        Interpreter &run;
        const Frame &frame;
        size_t count;
        SlotStack::Mark mark;
        ~Release()
        {
            run.m_slots.pop(frame.places, count, mark);
            if (run.m_refs.size() > frame.refBase)
                run.m_refs.resize(frame.refBase);
        }
    } release{*this, frame, count, mark};
    passArguments(r, e, frame);
    m_at = e.pos;
    DepthGuard depth(m_depth);
    const char here = 0;
    if (m_depth > ScriptEngine::MaxCallDepth)
        throw ScriptError(QStringLiteral("Call depth limit of %1 nested calls exceeded").arg(ScriptEngine::MaxCallDepth));
    // A count of calls does not bound the native stack, since calls can take different amounts of
    // it. The distance between two locals does, and std::abs makes it work whichever way the stack
    // grows.
    if (std::abs(m_stackBase - &here) > m_stackBudget)
        throw ScriptError(QStringLiteral("Stack overflow after %1 nested calls").arg(m_depth));
    checkMemory();

    Frame *caller = m_frame;
    m_frame = &frame;
    struct Restore
    {
        Frame *&frame;
        Frame *caller;
        ~Restore() { frame = caller; }
    } restore{m_frame, caller};
    runBody(*r.body);
    // The result is moved out while the frame still exists; Release pops the places after the
    // return value has been built.
    return r.result ? std::move(frame.places[r.resultSlot]) : Value();
}

// The statements of a routine's begin ... end run one by one, without the block as a statement
// of its own around them.
void Interpreter::runBody(const Stmt &body)
{
    if (body.kind != StmtKind::Compound) {
        exec(body);
        return;
    }
    // A routine without statements still ticks once per call, so a stop request can be noticed in
    // it.
    tick();
    // The returned flow ends here: an Exit has stopped the list and must not reach the caller's
    // statements.
    execList(body.body);
    m_at = body.pos;
}

// Fills the new call's places: defaults first, then the arguments, evaluated in the caller.
void Interpreter::passArguments(const Routine &r, const Expr &e, Frame &frame)
{
    // The result's place and the locals get their type's default as well, so a function that does
    // not set its result returns that default.
    for (size_t i = 0; i < r.slotTypes.size(); ++i)
        initialize(frame.places[i], r.slotTypes[i]);
    for (size_t i = 0; i < r.params.size(); ++i) {
        const Param &p = r.params[i];
        const Expr &arg = *e.kids[i];
        if (p.mode == ParamMode::Var) {
            // Built before m_refs is indexed, because a call inside the argument can make m_refs
            // grow and move its elements.
            Ref ref = makeRef(arg);
            m_refs[frame.refBase + size_t(p.slot)] = std::move(ref);
            continue;
        }
        Value &place = frame.places[p.slot];
        if (p.openArray) {
            // A const parameter given a dynamic array skips the copy. A value parameter gets a
            // list of its own, so changes in the routine stay out of the caller's array.
            place = p.mode == ParamMode::Const && arg.type->kind == TypeKind::DynArray
                ? eval(arg) : eval(arg).copyList(0, size_t(-1));
        } else if (p.type->kind == TypeKind::Integer) {
            place.setOrdinal(wrapInteger(evalInt(arg), p.type));
        } else {
            place = convert(eval(arg), arg.type, p.type);
        }
    }
}

Value Interpreter::callHost(const Routine &r, const Expr &e)
{
    // A host routine gets its arguments as values in this vector, var arguments included. No Frame
    // is set up, and m_frame remains the caller's.
    std::vector<Value> args;
    args.reserve(r.params.size());
    for (size_t i = 0; i < r.params.size(); ++i) {
        const Param &p = r.params[i];
        const Expr &arg = *e.kids[i];
        args.push_back(p.mode == ParamMode::Var ? *locate(arg) : convert(eval(arg), arg.type, p.type));
    }
    m_at = e.pos;
    ScriptCall callInfo(m_engine, r, std::move(args));
    // The first three clauses must precede the general ones, so that these exceptions pass
    // unchanged. Other exceptions become a ScriptError, which gets the position of the call from
    // m_at and which a script can catch.
    try {
        r.host(callInfo);
    } catch (const ScriptError &) {
        throw;
    } catch (const StopRequest &) {
        throw;
    } catch (const RuntimeError &) {
        throw;
    } catch (const std::exception &ex) {
        throw ScriptError(QString::fromLocal8Bit(ex.what()));
    } catch (...) {
        throw ScriptError(QStringLiteral("Unknown error in '%1'").arg(r.name));
    }
    // The host worked on copies, so var arguments are stored back after a normal return. If it
    // throws, this step is not reached and its changes to them are lost.
    for (size_t i = 0; i < r.params.size(); ++i)
        if (r.params[i].mode == ParamMode::Var)
            *locate(*e.kids[i]) = callInfo.m_args[i];
    if (!r.result)
        return Value();
    // A host function that left no result yields the default of its type.
    if (callInfo.m_result.kind() == Value::Kind::Empty)
        return defaultValue(r.result);
    return convert(callInfo.m_result, r.result, r.result);
}

// ---------------------------------------------------------------- standard routines

Value Interpreter::evalIntrinsic(const Expr &e)
{
    const auto &k = e.kids;
    auto text = [&](size_t i) { return textOf(eval(*k[i]), k[i]->type); };
    auto integer = [&](size_t i) { return eval(*k[i]).toInt(); };

    switch (e.intrinsic) {
    case Intrinsic::Inc:
    case Intrinsic::Dec: {
        const int64_t step = k.size() == 2 ? integer(1) : 1;
        m_at = e.pos;
        Value *v = locate(*k[0]);
        const uint64_t now = uint64_t(v->toInt());
        // Unsigned arithmetic makes overflow wrap. A Char then keeps its low 16 bits, so Inc on
        // character 65535 gives 0; other types go through wrapInteger.
        const int64_t next = int64_t(e.intrinsic == Intrinsic::Inc ? now + uint64_t(step) : now - uint64_t(step));
        v->setOrdinal(k[0]->type->kind == TypeKind::Char ? int64_t(uint16_t(next)) : wrapInteger(next, k[0]->type));
        return Value();
    }
    case Intrinsic::Ord:
        return Value::ordinal(integer(0));
    case Intrinsic::Chr:
        // Cut to 16 bits: Chr(65601) gives 65, the letter A.
        return Value::ordinal(int64_t(uint16_t(integer(0))));
    case Intrinsic::Succ:
    case Intrinsic::Pred: {
        const int64_t v = integer(0) + (e.intrinsic == Intrinsic::Succ ? 1 : -1);
        return Value::ordinal(wrapInteger(v, k[0]->type));
    }
    case Intrinsic::Low:
    case Intrinsic::High: {
        const Value v = eval(*k[0]);
        const bool isText = k[0]->type->kind == TypeKind::String;
        const int64_t length = isText ? v.toString().size() : v.itemCount();
        // Strings run from 1 to their length, arrays from 0 to count - 1. High of an empty one is
        // 0 or -1, below Low in both cases, so a loop from Low to High makes no pass.
        if (e.intrinsic == Intrinsic::Low)
            return Value::ordinal(isText ? 1 : 0);
        return Value::ordinal(isText ? length : length - 1);
    }
    case Intrinsic::Length: {
        const Type *t = k[0]->type;
        if (t->kind == TypeKind::Char)
            return Value::ordinal(1);
        const Value *p = peek(*k[0]);
        Value temp;
        if (!p) {
            temp = eval(*k[0]);
            p = &temp;
        }
        return Value::ordinal(t->kind == TypeKind::String ? p->toString().size() : p->itemCount());
    }
    case Intrinsic::SetLength: {
        // Both lengths are evaluated and checked before the variable is located, so a refused
        // length leaves it unchanged.
        const int64_t length = integer(1);
        m_at = e.pos;
        const bool isText = k[0]->type->kind == TypeKind::String;
        const int64_t limit = isText ? ScriptEngine::MaxStringLength : ScriptEngine::MaxArrayLength;
        if (length < 0 || length > limit)
            throw ScriptError(QStringLiteral("SetLength: length %1 outside the limit of 0..%2").arg(length).arg(limit));
        int64_t inner = -1;
        if (k.size() == 3) {
            inner = integer(2);
            m_at = e.pos;
            if (inner < 0 || inner > limit)
                throw ScriptError(QStringLiteral("SetLength: length %1 outside the limit of 0..%2").arg(inner).arg(limit));
        }
        Value *v = locate(*k[0]);
        m_at = e.pos;
        if (isText) {
            v->editString([length](QString &s) { s.resize(int(length), QLatin1Char(' ')); });
        } else {
            v->resizeList(size_t(length), defaultValue(k[0]->type->element));
            // SetLength(a, 3, 4) has made 3 rows above and now sizes each to 4, rows that existed
            // before included. Checking memory inside the loop stops a huge request part of the
            // way.
            if (inner >= 0) {
                const Value filler = defaultValue(k[0]->type->element->element);
                for (int i = 0; i < v->itemCount(); ++i) {
                    v->item(i).resizeList(size_t(inner), filler);
                    checkMemory();
                }
            }
        }
        checkMemory();
        return Value();
    }
    case Intrinsic::Copy: {
        if (k[0]->type->kind == TypeKind::DynArray) {
            const Value list = eval(*k[0]);
            // Array positions count from 0. A negative start is raised to 0 without shortening the
            // count.
            const int64_t from = k.size() > 1 ? std::max<int64_t>(0, integer(1)) : 0;
            const int64_t count = k.size() > 2 ? integer(2) : int64_t(list.itemCount());
            Value copy = count <= 0 ? Value::emptyArray() : list.copyList(size_t(from), size_t(count));
            checkMemory();
            return copy;
        }
        const QString s = text(0);
        int64_t index = integer(1);
        int64_t count = k.size() > 2 ? integer(2) : int64_t(s.size());
        // A start below 1 is moved to 1 and the count kept: Copy('abc', 0, 2) gives 'ab'.
        if (index < 1)
            index = 1;
        if (index > s.size() || count <= 0)
            return Value::string(QString());
        // The count is capped before it is narrowed to int, so a huge count that asks for the rest
        // of the text survives. Copy('hello', 4, 10) becomes mid(3, 5) and gives 'lo'.
        return Value::string(s.mid(int(index - 1), int(std::min<int64_t>(count, s.size()))));
    }
    case Intrinsic::Pos: {
        const QString sub = text(0);
        // indexOf gives -1 for no match, so adding 1 turns that into 0 and an offset into a
        // position from 1: Pos('c', 'abc') is 3.
        return Value::ordinal(sub.isEmpty() ? 0 : text(1).indexOf(sub) + 1);
    }
    case Intrinsic::Delete: {
        const int64_t index = integer(1);
        const int64_t count = integer(2);
        locate(*k[0])->editString([index, count](QString &s) {
            // An index outside the text changes nothing. On 'hello', index 2 and count 3 remove
            // offsets 1 to 3 and leave 'ho'.
            if (index >= 1 && index <= s.size() && count > 0)
                s.remove(int(index - 1), int(std::min<int64_t>(count, s.size())));
        });
        return Value();
    }
    case Intrinsic::Insert: {
        const QString sub = text(0);
        int64_t index = integer(2);
        m_at = e.pos;
        Value *v = locate(*k[1]);
        checkStringLength(int64_t(v->toString().size()) + sub.size());
        v->editString([&](QString &s) {
            // Index 0 inserts in front and index 99 in a short text appends, as the position is
            // forced into 1..size + 1.
            index = std::clamp<int64_t>(index, 1, s.size() + 1);
            s.insert(int(index - 1), sub);
        });
        checkMemory();
        return Value();
    }
    case Intrinsic::UpperCase:
    case Intrinsic::LowerCase: {
        // Only the letters A to Z change, as in Delphi; AnsiUpperCase and AnsiLowerCase do all.
        QString s = text(0);
        const bool up = e.intrinsic == Intrinsic::UpperCase;
        for (QChar &ch : s) {
            const char16_t c = ch.unicode();
            if (up && c >= 'a' && c <= 'z')
                ch = QChar(char16_t(c - 32));
            else if (!up && c >= 'A' && c <= 'Z')
                ch = QChar(char16_t(c + 32));
        }
        return Value::string(std::move(s));
    }
    case Intrinsic::Trim:
        return Value::string(trimmed(text(0)));
    case Intrinsic::IntToStr:
        return Value::string(QString::number(integer(0)));
    case Intrinsic::StrToInt: {
        const QString s = text(0);
        int64_t v = 0;
        m_at = e.pos;
        // A number that wrapInteger would change does not fit the result type and is refused, not
        // wrapped.
        if (!parseInteger(s, &v) || v != wrapInteger(v, e.type))
            throw ScriptError(QStringLiteral("'%1' is not a valid integer value").arg(s), QStringLiteral("EConvertError"));
        return Value::ordinal(v);
    }
    case Intrinsic::StrToIntDef: {
        const QString s = text(0);
        int64_t v = 0;
        // The default is evaluated only when the text is not a fitting integer.
        return Value::ordinal(parseInteger(s, &v) && v == wrapInteger(v, e.type) ? v : integer(1));
    }
    case Intrinsic::FloatToStr:
        return Value::string(floatText(eval(*k[0]).toFloat(), 15));
    case Intrinsic::StrToFloat: {
        const QString s = text(0);
        bool ok = false;
        const double v = trimmed(s).toDouble(&ok);
        m_at = e.pos;
        if (!ok)
            throw ScriptError(QStringLiteral("'%1' is not a valid floating point value").arg(s), QStringLiteral("EConvertError"));
        return Value::floating(v);
    }
    case Intrinsic::Format:
        return evalFormat(e);
    case Intrinsic::Round:
    case Intrinsic::Trunc: {
        const double v = eval(*k[0]).toFloat();
        m_at = e.pos;
        return Value::ordinal(toWholeNumber(v, e.intrinsic == Intrinsic::Round));
    }
    case Intrinsic::Abs: {
        const Value v = eval(*k[0]);
        if (k[0]->type->kind == TypeKind::Float)
            return Value::floating(std::fabs(v.toFloat()));
        const int64_t i = v.toInt();
        // Negated as unsigned, so the lowest int64_t, which has no positive counterpart, comes
        // back as itself without undefined behaviour.
        return Value::ordinal(i < 0 ? int64_t(0 - uint64_t(i)) : i);
    }
    case Intrinsic::FileExists:
        return Value::boolean(QFileInfo(text(0)).isFile());
    case Intrinsic::DirectoryExists:
        return Value::boolean(QFileInfo(text(0)).isDir());
    case Intrinsic::GetExceptionMessage:
        return Value::string(m_handling.empty() ? QString() : m_handling.back().text);
    case Intrinsic::Include:
    case Intrinsic::Exclude: {
        const int64_t member = integer(1);
        m_at = e.pos;
        if (member < 0 || member > 255)
            throw ScriptError(QStringLiteral("Set member out of the range 0..255"));
        Value *v = locate(*k[0]);
        Value::SetBits bits = v->bits();
        bits.set(size_t(member), e.intrinsic == Intrinsic::Include);
        *v = Value::set(bits);
        return Value();
    }
    case Intrinsic::Concat: {
        QString out;
        for (size_t i = 0; i < k.size(); ++i) {
            out += text(i);
            // Checked after each part, so many long parts cannot pile up far beyond the limit
            // first.
            checkStringLength(out.size());
        }
        return Value::string(std::move(out));
    }
    case Intrinsic::Assert:
        if (!eval(*k[0]).toBool()) {
            m_at = e.pos;
            // A message argument is evaluated only when the condition fails.
            throw ScriptError(k.size() == 2 ? text(1) : QStringLiteral("Assertion failed"), QStringLiteral("EAssertionFailed"));
        }
        return Value();
    case Intrinsic::ReadLn: {
        // One line of input; numbers are taken one word at a time, a text takes the rest.
        QString line = m_engine.readLine();
        // The line '12 7 abc' read into two integers and a string gives 12, then 7, then 'abc';
        // each number also takes the one space after it.
        for (const auto &kid : k) {
            Value *v = locate(*kid);
            const Type *t = kid->type;
            if (t->isText()) {
                *v = t->kind == TypeKind::Char ? Value::ordinal(line.isEmpty() ? 0 : line.at(0).unicode()) : Value::string(line);
                line = t->kind == TypeKind::Char ? line.mid(1) : QString();
                continue;
            }
            line = line.trimmed();
            const int space = int(line.indexOf(QLatin1Char(' ')));
            const QString word = space < 0 ? line : line.left(space);
            line = space < 0 ? QString() : line.mid(space + 1);
            bool ok = false;
            if (t->kind == TypeKind::Float) {
                const double d = word.toDouble(&ok);
                *v = Value::floating(ok ? d : 0.0);
            } else {
                const qlonglong n = word.toLongLong(&ok);
                *v = Value::ordinal(ok ? wrapInteger(n, t) : 0);
            }
            // A word that is not a number raises an error after the variable was set to 0. When
            // the line has run out, the variable gets 0 without an error.
            if (!ok && !word.isEmpty()) {
                m_at = e.pos;
                throw ScriptError(QStringLiteral("Invalid numeric input"), QStringLiteral("EInOutError"));
            }
        }
        return Value();
    }
    case Intrinsic::IsClass: {
        const Value object = eval(*k[0]);
        const QString name = object.itemCount() > 1 ? object.item(1).toString() : QString();
        return Value::boolean(isSubclass(m_program.classes.value(name.toLower()), e.operand));
    }
    case Intrinsic::SizeOf: // the parser gives a constant instead
        break;
    case Intrinsic::Halt:
        throw HaltRequest{k.empty() ? 0 : int(integer(0))};
    case Intrinsic::Write:
    case Intrinsic::WriteLn: {
        QString out;
        // Arguments come in threes: the value, its width and its decimals.
        for (size_t i = 0; i + 2 < k.size(); i += 3) {
            const Type *t = k[i]->type;
            const Value v = eval(*k[i]);
            const int64_t width = integer(i + 1);
            const int64_t decimals = integer(i + 2);
            QString piece;
            // Decimals below 0 count as not given. An integer with decimals is printed like a
            // float, so 5 with 2 decimals gives '5.00'; a float without them takes the scientific
            // form.
            if (t->kind == TypeKind::Float || (decimals >= 0 && t->kind == TypeKind::Integer)) {
                const double d = v.toFloat();
                if (decimals >= 0)
                    piece = QString::number(d, 'f', int(std::min<int64_t>(decimals, 100)));
                else
                    piece = scientificText(d, width);
            } else if (t->kind == TypeKind::Boolean) {
                piece = v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (t->kind == TypeKind::Enum) {
                const int64_t n = v.toInt();
                piece = n >= 0 && n < int64_t(t->members.size()) ? t->members[size_t(n)] : QString::number(n);
            } else if (t->kind == TypeKind::Integer) {
                piece = QString::number(v.toInt());
            } else {
                piece = textOf(v, t);
            }
            out += pad(piece, int(std::min<int64_t>(width, 10000)), false);
        }
        if (e.intrinsic == Intrinsic::WriteLn)
            out += QLatin1Char('\n');
        // Written in one piece after the arguments have been evaluated: output of a function
        // called in an argument comes first, and an argument that throws leaves this text
        // unwritten.
        m_engine.write(out);
        return Value();
    }
    }
    return Value();
}

// Delphi's Format: %[index:][-][width][.precision]type with d, u, x, s, f, g, e, n and %%.
// Numbers use '.' whatever the system locale, so scripts behave the same everywhere.
Value Interpreter::evalFormat(const Expr &e)
{
    const QString format = textOf(eval(*e.kids[0]), e.kids[0]->type);
    std::vector<Value> args;
    for (size_t i = 1; i < e.kids.size(); ++i)
        args.push_back(eval(*e.kids[i]));
    m_at = e.pos;
    auto invalid = [&format]() {
        return ScriptError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format), QStringLiteral("EConvertError"));
    };

    QString out;
    // The argument for the coming specifier. An index moves it, and later specifiers count on from
    // there.
    size_t next = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= format.size())
            throw invalid();
        if (format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        auto number = [&]() {
            // Stays -1 when there is no digit at i, which means 'not given' below. The cap is
            // tested after each digit, so v cannot overflow.
            int v = -1;
            while (i < format.size() && format.at(i).isDigit()) {
                v = (v < 0 ? 0 : v * 10) + format.at(i).digitValue();
                if (v > 10000)
                    throw invalid();
                ++i;
            }
            return v;
        };
        // A leading number is a width unless ':' follows, which makes it an argument index. In
        // '%1:-8.3f' this read gives 1 and next becomes 1; then left is set, width is 8 and
        // precision 3.
        int width = number();
        if (i < format.size() && format.at(i) == QLatin1Char(':')) {
            next = size_t(std::max(width, 0));
            ++i;
            width = -1;
        }
        bool left = false;
        if (i < format.size() && format.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        if (width < 0)
            width = number();
        int precision = -1;
        if (i < format.size() && format.at(i) == QLatin1Char('.')) {
            ++i;
            precision = number();
        }
        if (i >= format.size() || next >= args.size())
            throw invalid();
        const QChar type = format.at(i).toLower();
        const Value &v = args[next];
        // Kid 0 is the format itself, so the types lie one place further on than the values in
        // args.
        const Type *t = e.kids[next + 1]->type;
        ++next;
        QString piece;
        if (type == QLatin1Char('d') || type == QLatin1Char('u') || type == QLatin1Char('x')) {
            if (t->kind != TypeKind::Integer)
                throw invalid();
            int64_t n = v.toInt();
            if (type == QLatin1Char('u'))
                n = int64_t(uint32_t(n));
            const bool negative = n < 0 && type != QLatin1Char('x');
            piece = type == QLatin1Char('x') ? QString::number(quint64(n), 16).toUpper()
                                             : QString::number(negative ? 0 - quint64(n) : quint64(n));
            // For integers the precision is a minimum number of digits, and the sign goes on after
            // the zeros: -42 with '%.5d' becomes '00042', then '-00042'.
            if (precision > 0)
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            if (negative)
                piece.prepend(QLatin1Char('-'));
        } else if (type == QLatin1Char('s')) {
            if (!t->isText())
                throw invalid();
            piece = textOf(v, t);
            // For text the precision is a maximum length.
            if (precision >= 0)
                piece = piece.left(precision);
        } else if (type == QLatin1Char('f') || type == QLatin1Char('n')) {
            if (!t->isNumeric())
                throw invalid();
            // With '%n', 1234567.891 becomes '1234567.89' and then '1,234,567.89'.
            piece = QString::number(v.toFloat(), 'f', precision < 0 ? 2 : precision);
            if (type == QLatin1Char('n'))
                piece = withThousands(piece);
        } else if (type == QLatin1Char('g') || type == QLatin1Char('e')) {
            if (!t->isNumeric())
                throw invalid();
            if (type == QLatin1Char('g')) {
                piece = floatText(v.toFloat(), precision < 0 ? 15 : std::clamp(precision, 1, 18));
            } else {
                // d.ddddE+ddd: the exponent has at least three digits
                piece = QString::number(v.toFloat(), 'E', (precision < 0 ? 15 : std::clamp(precision, 1, 18)) - 1);
                // The precision counts significant digits, hence one less after the point. 1234.5
                // with '%.3e' gives '1.23E+03'; E is at 4, two digits follow the sign, and one
                // zero goes in at 6 to make '1.23E+003'. Infinity has no E and is left alone.
                const int ePos = int(piece.indexOf(QLatin1Char('E')));
                if (ePos >= 0 && piece.size() - ePos - 2 < 3)
                    piece.insert(ePos + 2, QString(3 - int(piece.size() - ePos - 2), QLatin1Char('0')));
            }
        } else {
            throw invalid();
        }
        // Padding comes last, so the width covers the sign, leading zeros and separators.
        out += pad(piece, width, left);
        checkStringLength(out.size());
    }
    return Value::string(out);
}

}
