#pragma once

#include "pascal/Lexer.h"
#include "pascal/ScriptEngine.h"
#include "pascal/Types.h"
#include "pascal/Value.h"

#include <QHash>

#include <memory>
#include <vector>

namespace pascal {

// The tree that the parser builds and the interpreter walks. Names are resolved and types
// checked while parsing, so the tree refers to slots, fields and routines directly.

enum class Op {
    Add, Sub, Mul, Divide, IntDiv, Mod, And, Or, Xor, Shl, Shr,
    Eq, Ne, Lt, Le, Gt, Ge, In, Neg, Not, Plus
};

enum class Intrinsic {
    Inc, Dec, Ord, Chr, Succ, Pred, Low, High, Length, SetLength, Copy, Pos, Delete, Insert,
    UpperCase, LowerCase, Trim, IntToStr, StrToInt, StrToIntDef, FloatToStr, StrToFloat, Format,
    Round, Trunc, Abs, FileExists, DirectoryExists, GetExceptionMessage, Write, WriteLn, ReadLn, Halt, IsClass, Include, Exclude, SizeOf, Concat, Assert
};

struct VarLocation
{
    bool global = true;
    int index = 0;
    bool byRef = false; // a var parameter: the slot is a reference to the caller's variable
    int level = 0;      // a local: the nesting level of the routine it belongs to
};

enum class ExprKind { Literal, Variable, Field, Index, StringIndex, Call, Intrinsic, Unary, Binary, SetCtor, Range, Cast, ArrayCtor };

struct Routine;

struct Expr
{
    ExprKind kind = ExprKind::Literal;
    Position pos;
    const Type *type = nullptr;
    bool isConst = false;
    bool readOnly = false;        // a const parameter, or a part of one
    int depth = 1;                // levels of the tree below and including this node
    Value constant;               // Literal, and any folded constant
    VarLocation var;              // Variable
    int index = 0;                // Field: field number
    Op op = Op::Add;              // Unary, Binary
    Intrinsic intrinsic = Intrinsic::Inc;
    const Type *operand = nullptr; // Low/High of a type, Cast source
    const Routine *routine = nullptr;
    std::vector<std::unique_ptr<Expr>> kids;

    // A variable or a part of one, so it can be assigned or passed to a var parameter.
    bool isLocatable() const
    {
        if (kind == ExprKind::Variable)
            return true;
        return (kind == ExprKind::Field || kind == ExprKind::Index) && kids[0]->isLocatable();
    }
};

enum class StmtKind {
    Empty, Compound, Assign, Call, If, Case, While, Repeat, For, ForIn, Break, Continue, Exit,
    TryExcept, TryFinally, Raise
};

struct CaseLabel
{
    Value low;
    Value high;
};

struct CaseBranch
{
    std::vector<CaseLabel> labels;
    std::unique_ptr<struct Stmt> body;
};

// on E: EClass do body, in an except part.
struct ExceptHandler
{
    const Type *type = nullptr;
    std::unique_ptr<Expr> var; // E, or null
    std::unique_ptr<struct Stmt> body;
};

struct Stmt
{
    StmtKind kind = StmtKind::Empty;
    Position pos;
    std::unique_ptr<Expr> a;   // Assign target, condition, selector, control variable, Exit value, Raise message
    std::unique_ptr<Expr> b;   // Assign value, For start
    std::unique_ptr<Expr> c;   // For end
    bool downto = false;
    std::unique_ptr<Stmt> then;  // If, loop bodies
    std::unique_ptr<Stmt> otherwise;
    std::vector<std::unique_ptr<Stmt>> body;      // Compound, Repeat, try part, case else part
    std::vector<std::unique_ptr<Stmt>> handler;   // except or finally part
    std::vector<CaseBranch> branches;
    std::vector<ExceptHandler> handlers; // TryExcept with on ... do; handler then holds the else part
    bool hasElse = false;
    const Type *raiseClass = nullptr;   // Raise: the exception class created
    // Assign: s := s + x + y on a text variable; x and y are appended to s in place.
    std::vector<const Expr *> appended;
};

enum class ParamMode { Value, Const, Var };

struct Param
{
    QString name;
    const Type *type = nullptr;
    ParamMode mode = ParamMode::Value;
    int slot = 0;
    bool openArray = false;   // "array of T" written in the parameter list: takes any array of T
    bool hasDefault = false;
    Value defaultValue;
};

struct Routine
{
    QString name;
    Position pos;
    std::vector<Param> params;
    const Type *result = nullptr;
    HostRoutine host;             // set for a routine of the host
    bool defined = false;         // a script routine's body has been read
    std::unique_ptr<Stmt> body;
    std::vector<const Type *> slotTypes; // value slots: parameters, Result, locals
    int refCount = 0;                    // reference slots: var parameters
    int resultSlot = -1;
    int level = 0;                       // routines it is declared inside
    bool overload = false;               // declared with the overload directive
};

struct Program
{
    TypeTable types;
    std::vector<std::unique_ptr<Routine>> routines;
    std::vector<const Type *> globalTypes;
    std::vector<std::pair<int, Value>> globalInits;
    std::unique_ptr<Stmt> main;
    std::vector<QString> files;
    QHash<QString, const Type *> classes; // exception classes by lower-case name
};

}
