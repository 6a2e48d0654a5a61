/*
 * Declares a recursive-descent front end that pulls tokens one at a time from a callback and
 * builds statement and expression nodes for a Program it refers to but does not own. Names go into
 * separate scopes for built-ins, host declarations and globals, plus a stack of scopes for the
 * routines being read. The declaration, statement and expression methods share the current token
 * and these scopes. Errors leave through the throwing fail functions, so the parse methods have no
 * error results to pass up.
 */
#pragma once

#include "pascal/Ast.h"

#include <QHash>

#include <functional>

namespace pascal {

// Has no base class, so a handler for std::exception does not catch it; callers must name this
// type.
struct CompileError
{
    Position pos;
    QString text;
};

// Reads the script (or a host's declaration text) into the program's tree. Names are resolved
// and types checked on the way; the first error ends the compile with a CompileError.
class Parser
{
public:
    using TokenSource = std::function<Token()>;
    static constexpr int MaxNesting = 200;
    // Operator chains such as a + b + c + ... grow the tree without nesting in the text; the
    // interpreter walks it recursively, so its height is bounded too.
    static constexpr int MaxExpressionDepth = 1000;
    // The limit is 1,048,576. The shift is done in int before it widens to int64_t, so raising it
    // to 1 << 31 or beyond needs a 64-bit left operand.
    static constexpr int64_t MaxStaticItems = 1 << 20;

    // The reference is kept in m_program, so the Program must outlive the parser.
    explicit Parser(Program &program);

    void declareHostRoutine(const QString &declaration, HostRoutine host);
    void declareHostType(const QString &name, const QString &declaration);
    void declareHostConstant(const QString &name, const QString &typeName, int32_t value);

    // The source must hold a callable: calling an empty std::function throws
    // std::bad_function_call, not a CompileError.
    void parseProgram(TokenSource source);

private:
    // One record serves all kinds of name, and kind tells which of the other fields carry meaning.
    // The defaults are only fillers: intrinsic reads Inc even in a symbol that is a constant. The
    // type and routine pointers do not own what they point to.
    struct Symbol
    {
        enum class Kind { Type, Constant, Variable, Routine, Intrinsic, Result };
        Kind kind = Kind::Constant;
        const Type *type = nullptr;
        Value value;
        VarLocation var;
        bool readOnly = false;
        Routine *routine = nullptr;
        std::vector<Routine *> overloads; // every routine of the name, routine first
        Intrinsic intrinsic = Intrinsic::Inc;
    };
    using Scope = QHash<QString, Symbol>;
    struct LocalScope
    {
        Routine *routine = nullptr;
        Scope names;
    };
    using ExprPtr = std::unique_ptr<Expr>;
    using StmtPtr = std::unique_ptr<Stmt>;

    class Nesting;

    // tokens
    void start(TokenSource source);
    void advance();
    bool at(const char *symbol) const { return m_tok.is(symbol); }
    void expect(const char *symbol);
    QString expectIdentifier();
    // Being noreturn, it can end a branch of a function that returns a value, with no dummy return
    // after it.
    [[noreturn]] void fail(const QString &text) const { fail(m_tok.pos, text); }
    [[noreturn]] static void fail(const Position &pos, const QString &text);
    void expectEnd();
    template <typename Item> void separated(const char *separator, Item item);
    std::vector<std::pair<QString, Position>> parseNames();

    // names
    void addBuiltins();
    // The standard routines written as host routines (Library.cpp).
    void addLibrary();
    const Routine *pickOverload(const std::vector<Routine *> &candidates, const std::vector<ExprPtr> &args,
                                const Position &pos) const;
    Scope &declaringScope();
    void declare(const QString &name, const Symbol &symbol, const Position &pos);
    // The result can point into a QHash, whose entries may move on insertion, so copy what is
    // needed before declaring another name.
    const Symbol *lookup(const QString &name) const;
    // Returns a reference, so unlike lookup it has no null with which to report an unknown name.
    const Symbol &resolve(const QString &name, const Position &pos) const;

    // declarations
    template <typename Body> void readHostDeclaration(const QString &declaration, Body body);
    void parseDeclarations();
    void parseConstSection();
    void parseTypeSection();
    void parseVarSection();
    Routine *parseRoutineHeader(bool isFunction, bool forHost);
    void parseRoutine(bool isFunction);
    const Type *parseType(const QString &name = QString());
    const Type *parseEnum(const QString &name);
    const Type *parseSubrange(const QString &name);
    Value typedConstant(const Type *t);
    const Type *parseRecord(const QString &name);
    const Type *parseArray(const QString &name);
    const Type *typeIdentifier();
    const Type *typeAtToken() const;
    int addSlot(const Type *type);

    // statements
    StmtPtr statement(StmtKind kind) const;
    StmtPtr parseStatement();
    void parseStatementList(std::vector<StmtPtr> &into, const std::vector<const char *> &ends);
    StmtPtr parseCompound();
    StmtPtr parseIf();
    StmtPtr parseCase();
    StmtPtr parseWhile();
    StmtPtr parseRepeat();
    StmtPtr parseFor();
    StmtPtr parseTry();
    StmtPtr parseRaise();
    StmtPtr parseWith();
    bool atOn() const;
    void parseHandlers(Stmt &s);
    const Type *makeClass(const QString &name, const Type *parent);
    StmtPtr parseExit();
    StmtPtr parseSimpleStatement();
    ExprPtr parseCondition();
    void findAppend(Stmt &s) const;

    // expressions
    ExprPtr parseExpression();
    ExprPtr parseLevel(size_t level);
    ExprPtr parseFactor();
    ExprPtr parseSetConstructor();
    ExprPtr parseDesignator();
    ExprPtr parseSelectors(ExprPtr base);
    ExprPtr parseCall(const Routine *routine, const Position &pos, const std::vector<Routine *> *overloads = nullptr);
    ExprPtr parseIntrinsic(Intrinsic which, const Position &pos);
    ExprPtr parseLowHigh(Intrinsic which, const Position &pos);
    ExprPtr parseFormat(const Position &pos);
    ExprPtr parseWrite(Intrinsic which, const Position &pos);
    std::vector<ExprPtr> parseArguments(const Routine *routine = nullptr);
    ExprPtr parseArrayConstructor(const Type *arrayType);
    // Takes ownership of both operands, so callers must move them in and cannot use their own
    // pointers afterwards.
    ExprPtr makeBinary(Op op, ExprPtr l, ExprPtr r, const Position &pos);
    ExprPtr makeUnary(Op op, ExprPtr operand, const Position &pos);
    ExprPtr literal(const Value &v, const Type *type, const Position &pos) const;
    static ExprPtr variable(const VarLocation &var, const Type *type, const Position &pos);
    static ExprPtr resultOf(const Routine &routine, const Position &pos);
    Value constantExpression(const Type **type);
    Value constantFor(const Type *to);
    // Nothing is returned and the expression is const, so a normal return means it passed and no
    // conversion has been added to it.
    void checkAssignable(const Type *to, const Expr &from) const;
    void checkArgument(const Param &param, const Expr &arg) const;
    void requireVariable(const Expr &e) const;
    void requireKind(const Expr &e, bool ok, const char *what) const;
    // Changes the node in place; const here covers the parser, not the expression.
    void fold(Expr &e) const;
    void measure(Expr &e) const;

    Program &m_program;
    bool m_declaringBuiltin = false;
    const Type *m_nil = nullptr;
    // Each unique_ptr is the sole owner of its record expression, so the same node cannot also be
    // placed in the tree.
    std::vector<ExprPtr> m_withs; // records of the enclosing with statements, innermost last
    Token m_tok;
    TokenSource m_source;
    Scope m_builtins;
    Scope m_host;
    Scope m_globals;
    // Adding a scope may relocate the others, so a reference to one must not be held while a
    // nested routine is read.
    std::vector<LocalScope> m_locals; // one per routine being read, innermost last
    bool m_declaringHost = false;
    Routine *m_routine = nullptr;
    // A count, not a flag, because loops nest: leaving the inner of two takes it from 2 to 1,
    // which still means inside a loop.
    int m_loopDepth = 0;
    int m_exceptDepth = 0;
    int m_nesting = 0;
};

}
