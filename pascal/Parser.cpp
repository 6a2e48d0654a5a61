/*
 * Turns a token stream into a Program in one pass, by recursive descent with one token of
 * lookahead. Names go into scopes as they are declared and are looked up from the innermost
 * routine outward, then among globals, host declarations and built-ins; so a name must be declared
 * before its use, and host declarations before the script that uses them. Expressions get their
 * types, their checks and, where the operands are constant, their values while the tree is built.
 * Statements refer to variables by slot and level, not by name. The first error ends the parse
 * with a CompileError.
 */
#include "pascal/Parser.h"

#include "pascal/Operators.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace pascal {

namespace {

// Pascal names ignore case, so scopes are keyed by the lower-case name. Whatever inserts into a
// scope or searches one must pass the name through here.
QString key(const QString &name)
{
    return name.toLower();
}

struct IntrinsicName
{
    const char *name;
    Intrinsic id;
};

// Read and ReadLn share one id and are handled alike from here on. A new entry also needs a case
// in parseIntrinsic: without one its arguments go unchecked and it has no result type, so it
// counts as a procedure.
const IntrinsicName intrinsicNames[] = {
    {"Inc", Intrinsic::Inc}, {"Dec", Intrinsic::Dec}, {"Ord", Intrinsic::Ord},
    {"Chr", Intrinsic::Chr}, {"Succ", Intrinsic::Succ}, {"Pred", Intrinsic::Pred},
    {"Low", Intrinsic::Low}, {"High", Intrinsic::High}, {"Length", Intrinsic::Length},
    {"SetLength", Intrinsic::SetLength}, {"Copy", Intrinsic::Copy}, {"Pos", Intrinsic::Pos},
    {"Delete", Intrinsic::Delete}, {"Insert", Intrinsic::Insert},
    {"UpperCase", Intrinsic::UpperCase}, {"LowerCase", Intrinsic::LowerCase},
    {"Trim", Intrinsic::Trim}, {"IntToStr", Intrinsic::IntToStr},
    {"StrToInt", Intrinsic::StrToInt}, {"StrToIntDef", Intrinsic::StrToIntDef},
    {"FloatToStr", Intrinsic::FloatToStr}, {"StrToFloat", Intrinsic::StrToFloat},
    {"Format", Intrinsic::Format}, {"Round", Intrinsic::Round}, {"Trunc", Intrinsic::Trunc},
    {"Abs", Intrinsic::Abs}, {"FileExists", Intrinsic::FileExists},
    {"DirectoryExists", Intrinsic::DirectoryExists},
    {"GetExceptionMessage", Intrinsic::GetExceptionMessage},
    {"Write", Intrinsic::Write}, {"WriteLn", Intrinsic::WriteLn}, {"Halt", Intrinsic::Halt},
    {"Read", Intrinsic::ReadLn}, {"ReadLn", Intrinsic::ReadLn},
    {"Include", Intrinsic::Include}, {"Exclude", Intrinsic::Exclude}, {"SizeOf", Intrinsic::SizeOf},
    {"Concat", Intrinsic::Concat}, {"Assert", Intrinsic::Assert},
};

QString incompatible(const Type *a, const Type *b)
{
    return QStringLiteral("Incompatible types: '%1' and '%2'").arg(a->displayName(), b->displayName());
}

bool isIntegerType(const Type *t)
{
    return t->kind == TypeKind::Integer;
}

struct BinaryOp
{
    const char *word;
    Op op;
};

// Ordered from the loosest level to the tightest; the index is the level that parseLevel works on.
// As and sits with the multiplying operators, a = b and c = d groups as (a = (b and c)) = d, so
// conditions joined by and need parentheses.
const std::initializer_list<BinaryOp> binaryLevels[] = {
    {{"=", Op::Eq}, {"<>", Op::Ne}, {"<", Op::Lt}, {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}, {"in", Op::In}},
    {{"+", Op::Add}, {"-", Op::Sub}, {"or", Op::Or}, {"xor", Op::Xor}},
    {{"*", Op::Mul}, {"/", Op::Divide}, {"div", Op::IntDiv}, {"mod", Op::Mod}, {"and", Op::And},
     {"shl", Op::Shl}, {"shr", Op::Shr}},
};

}

// Counts the recursive parse calls in progress for as long as the object lives. Input with
// thousands of open parentheses or begins then ends in a CompileError instead of exhausting the
// stack. A new parse method that can recurse into itself should hold one as well.
class Parser::Nesting
{
public:
    explicit Nesting(Parser &p) : m_p(p)
    {
        if (++m_p.m_nesting > MaxNesting)
            m_p.fail(QStringLiteral("Nesting deeper than the limit of %1 levels").arg(MaxNesting));
    }
    ~Nesting() { --m_p.m_nesting; }

private:
    Parser &m_p;
};

// The basic names are entered before addLibrary runs, so declarations read there can already find
// them.
Parser::Parser(Program &program)
    : m_program(program)
{
    addBuiltins();
    // While set, declaringScope sends new names to the built-in scope instead of the globals.
    m_declaringBuiltin = true;
    try {
        addLibrary();
    } catch (const CompileError &e) {
        // A mistake here lies in the program's own declarations and not in a script, so there is
        // nobody to report it to and the process stops.
        qFatal("standard routine declaration: %s", qPrintable(e.text));
    }
    m_declaringBuiltin = false;
}

// Inserts straight into the scope without the duplicate check of declare, so a name listed twice
// would silently replace the first.
void Parser::addBuiltins()
{
    for (const auto &[name, type] : m_program.types.basicNames()) {
        Symbol s;
        s.kind = Symbol::Kind::Type;
        s.type = type;
        m_builtins.insert(key(name), s);
    }
    for (const IntrinsicName &i : intrinsicNames) {
        Symbol s;
        s.kind = Symbol::Kind::Intrinsic;
        s.intrinsic = i.id;
        m_builtins.insert(key(QString::fromLatin1(i.name)), s);
    }
    auto constant = [this](const char *name, const Value &v, const Type *t) {
        Symbol s;
        s.kind = Symbol::Kind::Constant;
        s.type = t;
        s.value = v;
        m_builtins.insert(key(QString::fromLatin1(name)), s);
    };
    constant("True", Value::boolean(true), m_program.types.boolean());
    constant("False", Value::boolean(false), m_program.types.boolean());
    constant("MaxInt", Value::ordinal(std::numeric_limits<int32_t>::max()), m_program.types.integer());
    constant("sLineBreak", Value::string(QStringLiteral("\n")), m_program.types.string());
    // Character constants hold the ordinal, not a text, as Char values do throughout.
    constant("PathDelim", Value::ordinal('/'), m_program.types.character());

    // The usual exception classes, each under its parent.
    const char *const classes[][2] = {
        {"Exception", nullptr}, {"EAbort", "Exception"}, {"EConvertError", "Exception"},
        {"EIntError", "Exception"}, {"EDivByZero", "EIntError"}, {"ERangeError", "EIntError"},
        {"EIntOverflow", "EIntError"}, {"EMathError", "Exception"}, {"EInvalidOp", "EMathError"},
        {"EZeroDivide", "EMathError"}, {"EOverflow", "EMathError"}, {"EUnderflow", "EMathError"},
        {"EAssertionFailed", "Exception"}, {"EArgumentException", "Exception"},
        {"EArgumentOutOfRangeException", "EArgumentException"}, {"EInOutError", "Exception"},
        {"EOutOfMemory", "Exception"}, {"EListError", "Exception"}, {"ENotImplemented", "Exception"},
        {"EInvalidOperation", "Exception"},
    };
    // A parent must stand earlier in the table than its children. It is found among the classes
    // that makeClass has registered so far, and an unknown name would give a null parent:
    // EDivByZero works because EIntError comes before it.
    for (const auto &c : classes) {
        const Type *parent = c[1] ? m_program.classes.value(QString::fromLatin1(c[1]).toLower()) : nullptr;
        Symbol s;
        s.kind = Symbol::Kind::Type;
        s.type = makeClass(QString::fromLatin1(c[0]), parent);
        m_builtins.insert(key(QString::fromLatin1(c[0])), s);
    }
}

// Bytes a value of the type takes in Delphi (texts and dynamic arrays are pointers).
static int64_t byteSize(const Type *t)
{
    // Arrays and records are summed recursively: array[1..10] of Char takes 10 * 2 = 20 bytes. A
    // set takes 32 bytes, one bit for each of 256 possible members, however few its element type
    // has.
    switch (t->kind) {
    case TypeKind::Integer: return t->bits / 8;
    case TypeKind::Float: return 8;
    case TypeKind::Boolean: return 1;
    case TypeKind::Char: return 2;
    case TypeKind::Enum: return t->members.size() <= 256 ? 1 : 2;
    case TypeKind::Set: return 32;
    case TypeKind::Array: return (t->high - t->low + 1) * byteSize(t->element);
    case TypeKind::Record: {
        int64_t sum = 0;
        for (const Field &f : t->fields)
            sum += byteSize(f.type);
        return sum;
    }
    default: return 8;
    }
}

// The parent class is kept in the type's element, which is null for the root. Message and
// ClassName are entered anew in every class instead of being inherited, so they have the indexes 0
// and 1 in each of them. The type is also registered by lower-case name, where addBuiltins looks
// for parents.
const Type *Parser::makeClass(const QString &name, const Type *parent)
{
    Type *t = m_program.types.make(TypeKind::Class, name);
    t->element = parent;
    t->fields.push_back(Field{QStringLiteral("Message"), m_program.types.string()});
    t->fields.push_back(Field{QStringLiteral("ClassName"), m_program.types.string()});
    m_program.classes.insert(name.toLower(), t);
    return t;
}

// ---------------------------------------------------------------- tokens

void Parser::start(TokenSource source)
{
    m_source = std::move(source);
    // Loads the first token. From here on m_tok is the next token not yet used: a parse method
    // starts on it and leaves it on the first token that is not its own.
    advance();
}

// Errors of the lexer are rethrown as CompileError with their own position, so callers deal with
// one kind of error.
void Parser::advance()
{
    try {
        m_tok = m_source();
    } catch (const LexError &e) {
        fail(e.pos, e.text);
    }
}

// Throws and so does not return. Callers rely on that: parseFactor, for one, ends in a call to
// fail with no value to return.
void Parser::fail(const Position &pos, const QString &text)
{
    throw CompileError{pos, text};
}

void Parser::expect(const char *symbol)
{
    if (!at(symbol))
        fail(QStringLiteral("'%1' expected but %2 found").arg(QLatin1String(symbol), m_tok.describe()));
    advance();
}

// The name is copied before advancing, because advance overwrites the token.
QString Parser::expectIdentifier()
{
    if (m_tok.kind != TokenKind::Identifier || m_tok.isKeyword())
        fail(QStringLiteral("Identifier expected but %1 found").arg(m_tok.describe()));
    const QString name = m_tok.text;
    advance();
    return name;
}

void Parser::expectEnd()
{
    if (m_tok.kind != TokenKind::End)
        fail(QStringLiteral("End of text expected but %1 found").arg(m_tok.describe()));
}

// Reads at least one item, and another after each separator. A list that may be empty must
// therefore be tested by the caller first, and a trailing separator leads to an error from the
// item itself.
template <typename Item>
void Parser::separated(const char *separator, Item item)
{
    item();
    while (at(separator)) {
        advance();
        item();
    }
}

// Keeps the position of each name, so that a later complaint about a duplicate can point at that
// name and not at the end of the list.
std::vector<std::pair<QString, Position>> Parser::parseNames()
{
    std::vector<std::pair<QString, Position>> names;
    separated(",", [&] {
        const Position pos = m_tok.pos;
        names.push_back({expectIdentifier(), pos});
    });
    return names;
}

// ---------------------------------------------------------------- names

Parser::Scope &Parser::declaringScope()
{
    // The two flags win over the routine and the globals, so library and host declarations can
    // share the code that parses script declarations. Within a script, a name goes to the routine
    // whose body is being parsed, or to the globals outside of one.
    if (m_declaringBuiltin)
        return m_builtins;
    if (m_declaringHost)
        return m_host;
    return m_routine ? m_locals.back().names : m_globals;
}

// Looks for duplicates in the declaring scope alone. A local may therefore hide a global, and a
// script may reuse the name of a host or built-in symbol.
void Parser::declare(const QString &name, const Symbol &symbol, const Position &pos)
{
    Scope &scope = declaringScope();
    if (scope.contains(key(name)))
        fail(pos, QStringLiteral("Duplicate identifier '%1'").arg(name));
    scope.insert(key(name), symbol);
}

// Searches from the innermost routine outward, which is what lets inner names hide outer ones. The
// result points into the scope itself, so it must not be kept across a declaration that changes
// that scope. Returns null for an unknown name.
const Parser::Symbol *Parser::lookup(const QString &name) const
{
    const QString k = key(name);
    for (auto local = m_locals.crbegin(); local != m_locals.crend(); ++local) {
        auto it = local->names.constFind(k);
        if (it != local->names.constEnd())
            return &it.value();
    }
    for (const Scope *scope : {&m_globals, &m_host, &m_builtins}) {
        auto it = scope->constFind(k);
        if (it != scope->constEnd())
            return &it.value();
    }
    return nullptr;
}

// For places where the name has to exist; use lookup where an unknown name is a legal case.
const Parser::Symbol &Parser::resolve(const QString &name, const Position &pos) const
{
    const Symbol *s = lookup(name);
    if (!s)
        fail(pos, QStringLiteral("Unknown identifier '%1'").arg(name));
    return *s;
}

// ---------------------------------------------------------------- host declarations

template <typename Body>
void Parser::readHostDeclaration(const QString &declaration, Body body)
{
    Lexer lexer(declaration, 0, false);
    // The source refers to the lexer on this stack frame, so body has to read everything it needs
    // before it returns. The next call of start replaces the source.
    start([&lexer] { return lexer.next(); });
    m_declaringHost = true;
    try {
        body();
    } catch (...) {
        // The flag is cleared on the failing path too; otherwise later script declarations would
        // land in the host scope.
        m_declaringHost = false;
        throw;
    }
    m_declaringHost = false;
}

// Parses the header as for a script routine and then attaches the callback. Marking it as defined
// keeps it out of the search for forward declarations without a body.
void Parser::declareHostRoutine(const QString &declaration, HostRoutine host)
{
    readHostDeclaration(declaration, [&] {
        const bool isFunction = at("function");
        if (!isFunction && !at("procedure"))
            fail(QStringLiteral("'procedure' or 'function' expected but %1 found").arg(m_tok.describe()));
        advance();
        Routine *r = parseRoutineHeader(isFunction, true);
        r->host = std::move(host);
        r->defined = true;
    });
}

void Parser::declareHostType(const QString &name, const QString &declaration)
{
    readHostDeclaration(declaration, [&] {
        // Tested before the type is parsed, because parsing an enumeration already enters its
        // members into the host scope. The final semicolon is optional, but nothing may follow it.
        if (m_host.contains(key(name)))
            fail(QStringLiteral("Duplicate identifier '%1'").arg(name));
        const Type *t = parseType(name);
        if (at(";"))
            advance();
        expectEnd();
        Symbol s;
        s.kind = Symbol::Kind::Type;
        s.type = t;
        declare(name, s, m_tok.pos);
    });
}

// No text is read here, so errors carry an empty position and the constant goes directly into the
// host scope. The value is wrapped to its type: 300 for an unsigned 8-bit type is kept as 44.
void Parser::declareHostConstant(const QString &name, const QString &typeName, int32_t value)
{
    const Symbol *t = lookup(typeName);
    if (!t || t->kind != Symbol::Kind::Type)
        fail(Position{}, QStringLiteral("Unknown type '%1'").arg(typeName));
    if (!t->type->isOrdinal())
        fail(Position{}, QStringLiteral("Ordinal type expected for constant '%1'").arg(name));
    if (m_host.contains(key(name)))
        fail(Position{}, QStringLiteral("Duplicate identifier '%1'").arg(name));
    Symbol s;
    s.kind = Symbol::Kind::Constant;
    s.type = t->type;
    s.value = Value::ordinal(wrapInteger(value, t->type));
    m_host.insert(key(name), s);
}

// ---------------------------------------------------------------- program

void Parser::parseProgram(TokenSource source)
{
    start(std::move(source));
    if (at("program")) {
        advance();
        expectIdentifier();
        expect(";");
    }
    // Unit names are checked for their form and then dropped; they bring no names into scope.
    if (at("uses")) {
        advance();
        separated(",", [this] {
            expectIdentifier();
            while (at(".")) { // System.SysUtils
                advance();
                expectIdentifier();
            }
        });
        expect(";");
    }
    parseDeclarations();
    // Can be checked only after the last declaration, since the body may come in any later section
    // of the same scope. Nested routines are covered as well, because they are kept in the same
    // list.
    for (const auto &r : m_program.routines)
        if (!r->host && !r->defined)
            fail(r->pos, QStringLiteral("Unsatisfied forward declaration '%1'").arg(r->name));
    const Position pos = m_tok.pos;
    auto main = parseCompound();
    main->pos = pos;
    expect(".");
    m_program.main = std::move(main);
}

// Sections may come in any order and repeat. It stops without an error at the first token that
// opens none of them, and the caller then demands a begin. Routines use it for their local
// declarations too.
void Parser::parseDeclarations()
{
    for (;;) {
        if (at("const"))
            parseConstSection();
        else if (at("type"))
            parseTypeSection();
        else if (at("var"))
            parseVarSection();
        else if (at("procedure") || at("function"))
            parseRoutine(at("function"));
        else
            return;
    }
}

// An untyped constant is a value kept in its symbol and copied to each place of use. A typed one
// becomes a global variable with an initial value, so it cannot appear where a constant expression
// is required. The section goes on for as long as an identifier that is no keyword follows.
void Parser::parseConstSection()
{
    advance();
    do {
        const Position pos = m_tok.pos;
        const QString name = expectIdentifier();
        if (at(":")) {
            advance();
            const Type *t = parseType();
            expect("=");
            const Value v = typedConstant(t);
            // A typed constant keeps one place for the whole run, wherever it is declared.
            Symbol s;
            s.kind = Symbol::Kind::Variable;
            s.type = t;
            s.var.global = true;
            // Added to the globals directly: addSlot would take a slot of the current routine when
            // the constant is declared inside one.
            m_program.globalTypes.push_back(t);
            s.var.index = int(m_program.globalTypes.size()) - 1;
            m_program.globalInits.push_back({s.var.index, v});
            declare(name, s, pos);
        } else {
            expect("=");
            Symbol s;
            s.kind = Symbol::Kind::Constant;
            s.value = constantExpression(&s.type);
            declare(name, s, pos);
        }
        expect(";");
    } while (m_tok.kind == TokenKind::Identifier && !m_tok.isKeyword());
}

void Parser::parseTypeSection()
{
    advance();
    do {
        const Position pos = m_tok.pos;
        const QString name = expectIdentifier();
        expect("=");
        Symbol s;
        s.kind = Symbol::Kind::Type;
        s.type = parseType(name);
        expect(";");
        // Declared after its type has been read, so a type cannot mention itself.
        declare(name, s, pos);
    } while (m_tok.kind == TokenKind::Identifier && !m_tok.isKeyword());
}

void Parser::parseVarSection()
{
    advance();
    do {
        const auto names = parseNames();
        expect(":");
        const Type *t = parseType();
        std::vector<int> places;
        // The names of one list share the same Type object but get a slot each. Level 0 is used
        // both for globals and for routines at the script's level, so the global flag is what
        // tells their variables apart.
        for (const auto &[name, pos] : names) {
            Symbol s;
            s.kind = Symbol::Kind::Variable;
            s.type = t;
            s.var.global = m_routine == nullptr;
            s.var.index = addSlot(t);
            s.var.level = m_routine ? m_routine->level : 0;
            places.push_back(s.var.index);
            declare(name, s, pos);
        }
        if (at("=")) {
            // Initial values are stored per global slot, so a routine's variables have no place
            // for one, and a list of several names is refused.
            if (m_routine || names.size() != 1)
                fail(QStringLiteral("Only one variable of the script's level can be initialised"));
            advance();
            m_program.globalInits.push_back({places.front(), typedConstant(t)});
        }
        expect(";");
    } while (m_tok.kind == TokenKind::Identifier && !m_tok.isKeyword());
}

// Returns the index of the new entry, in the current routine or among the globals. Slots are not
// reused within a routine: a variable needed for one statement still takes its own.
int Parser::addSlot(const Type *type)
{
    if (m_routine) {
        m_routine->slotTypes.push_back(type);
        return int(m_routine->slotTypes.size()) - 1;
    }
    m_program.globalTypes.push_back(type);
    return int(m_program.globalTypes.size()) - 1;
}

// Reads a header up to and including its directives and returns the Routine to fill in. That is
// either a new one, owned by m_program.routines, or the earlier object when the header completes a
// forward declaration. The symbol holds plain pointers to it.
Routine *Parser::parseRoutineHeader(bool isFunction, bool forHost)
{
    auto r = std::make_unique<Routine>();
    r->pos = m_tok.pos;
    // Routines at the script's level are at level 0, and one nested in them is at level 1.
    // Variables carry the level of their routine so that nested code can name the right one.
    r->level = m_routine ? m_routine->level + 1 : 0;
    r->name = expectIdentifier();
    if (at("(")) {
        advance();
        if (!at(")")) {
            separated(";", [&] {
                ParamMode mode = ParamMode::Value;
                if (at("const")) {
                    mode = ParamMode::Const;
                    advance();
                } else if (at("var") || at("out")) {
                    mode = ParamMode::Var;
                    advance();
                }
                const auto names = parseNames();
                expect(":");
                // Noted before typeIdentifier consumes the word. A parameter written as array of T
                // also accepts static arrays and lists in brackets, which one with a named array
                // type does not.
                const bool open = at("array");
                const Type *t = typeIdentifier();
                Param param{QString(), t, mode, 0};
                param.openArray = open;
                if (at("=")) {
                    advance();
                    // A default is refused for var and out parameters, which need a variable to
                    // write to, and for a list such as (A, B: Integer = 1).
                    if (mode == ParamMode::Var || names.size() != 1)
                        fail(QStringLiteral("Default value allowed only for one value parameter"));
                    param.hasDefault = true;
                    param.defaultValue = constantFor(t);
                } else if (!r->params.empty() && r->params.back().hasDefault) {
                    // Once one parameter has a default, the later ones need one too, since a call
                    // can leave out arguments at the end alone.
                    fail(QStringLiteral("Default value required for '%1'").arg(names.front().first));
                }
                for (const auto &[n, pos] : names) {
                    param.name = n;
                    r->params.push_back(param);
                }
            });
        }
        expect(")");
    }
    if (isFunction) {
        expect(":");
        r->result = typeIdentifier();
    }
    // Directives are recognised by their text, without regard to case. Only overload has an
    // effect; the others are accepted and dropped. In a script each must end with a semicolon, in
    // a host declaration it may be left out.
    auto isDirective = [this] {
        static const char *const words[] = {"overload", "inline", "register", "stdcall", "cdecl", "pascal", "safecall"};
        if (m_tok.kind != TokenKind::Identifier)
            return false;
        return std::any_of(std::begin(words), std::end(words), [this](const char *w) {
            return m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
        });
    };
    if (forHost) {
        if (at(";"))
            advance();
    } else {
        expect(";");
    }
    while (isDirective()) {
        if (m_tok.text.compare(QLatin1String("overload"), Qt::CaseInsensitive) == 0)
            r->overload = true;
        advance();
        if (forHost && at(";"))
            advance();
        else if (!forHost)
            expect(";");
    }
    if (forHost)
        expectEnd();

    Symbol s;
    s.kind = Symbol::Kind::Routine;
    s.routine = r.get();
    s.overloads.push_back(r.get());
    Scope &scope = declaringScope();
    auto existing = scope.find(key(r->name));
    if (existing != scope.end() && existing->kind == Symbol::Kind::Routine) {
        // Types are compared by identity and modes by value. The names and the defaults of
        // parameters do not count.
        auto sameSignature = [&r](const Routine *earlier) {
            bool same = earlier->params.size() == r->params.size() && earlier->result == r->result;
            for (size_t i = 0; same && i < r->params.size(); ++i)
                same = earlier->params[i].type == r->params[i].type && earlier->params[i].mode == r->params[i].mode;
            return same;
        };
        // Looks for an open forward declaration. The signature must match, except when there is a
        // single earlier routine and neither is marked as an overload: then a difference is
        // reported as a mismatch with the forward declaration and not as a duplicate name.
        if (!forHost) {
            for (Routine *earlier : existing->overloads)
                if (!earlier->defined
                    && (sameSignature(earlier) || (existing->overloads.size() == 1 && !r->overload && !earlier->overload))) {
                    if (!sameSignature(earlier))
                        fail(r->pos, QStringLiteral("Declaration of '%1' differs from its forward declaration").arg(r->name));
                    // The earlier object is returned so that calls already parsed, which point to
                    // it, get the body. The new header is dropped, so parameter names and defaults
                    // are those of the first declaration.
                    return earlier;
                }
        }
        // One of the two being marked is enough to make them overloads. The new routine joins the
        // existing symbol's list, whose first entry stays the routine declared first.
        if (r->overload || existing->routine->overload) {
            for (const Routine *earlier : existing->overloads)
                if (sameSignature(earlier))
                    fail(r->pos, QStringLiteral("Duplicate identifier '%1'").arg(r->name));
            existing->overloads.push_back(r.get());
            m_program.routines.push_back(std::move(r));
            return m_program.routines.back().get();
        }
    }
    declare(r->name, s, r->pos);
    // Moving the owner does not move the Routine, so the pointers stored in the symbol stay valid.
    m_program.routines.push_back(std::move(r));
    return m_program.routines.back().get();
}

// Parses the header, then the parameters' slots, the local declarations and the body. The
// routine's name is already in the enclosing scope by then, so the body can call it.
void Parser::parseRoutine(bool isFunction)
{
    Nesting nesting(*this);
    advance();
    Routine *r = parseRoutineHeader(isFunction, false);
    // Leaves the routine undefined. A later header with the same name fills it in, or parseProgram
    // reports it.
    if (m_tok.kind == TokenKind::Identifier && m_tok.text.compare(QLatin1String("forward"), Qt::CaseInsensitive) == 0) {
        advance();
        expect(";");
        return;
    }
    if (r->defined)
        fail(r->pos, QStringLiteral("Duplicate identifier '%1'").arg(r->name));
    r->defined = true;
    // Slots are handed out from 0 in a fixed order: parameters, the result, then local variables
    // and others as the body needs them.
    r->slotTypes.clear();
    r->refCount = 0;
    Routine *const parent = m_routine;
    // From here addSlot, declaringScope and the levels refer to this routine. m_routine and
    // m_locals have to change together, here and at the end.
    m_routine = r;
    m_locals.push_back({r, {}});
    for (Param &p : r->params) {
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.type = p.type;
        s.readOnly = p.mode == ParamMode::Const;
        s.var.global = false;
        s.var.level = r->level;
        // Parameters by reference are numbered apart from slots. For (A: Integer; var B: Integer;
        // C: Integer), A has slot 0, B has reference 0 and C has slot 1; byRef tells which of the
        // two numberings an index belongs to.
        if (p.mode == ParamMode::Var) {
            s.var.byRef = true;
            p.slot = r->refCount++;
        } else {
            p.slot = addSlot(p.type);
        }
        s.var.index = p.slot;
        declare(p.name, s, r->pos);
    }
    if (r->result) {
        // Result is an ordinary slot after those of the parameters, so Result := X, the function's
        // name on the left side and Exit(X) all write to one place.
        r->resultSlot = addSlot(r->result);
        Symbol s;
        s.kind = Symbol::Kind::Result;
        s.type = r->result;
        s.var.global = false;
        s.var.index = r->resultSlot;
        s.var.level = r->level;
        declare(QStringLiteral("Result"), s, r->pos);
    }
    parseDeclarations();
    r->body = parseCompound();
    expect(";");
    m_routine = parent;
    m_locals.pop_back();
}

// ---------------------------------------------------------------- types

const Type *Parser::typeIdentifier()
{
    const Position pos = m_tok.pos;
    // Each written-out array type is a new Type object, even for equal elements. Code that
    // compares types by identity has to compare the elements of such arrays instead.
    if (at("array")) {
        advance();
        expect("of");
        Type *t = m_program.types.make(TypeKind::DynArray);
        t->element = typeIdentifier();
        return t;
    }
    const QString name = expectIdentifier();
    // TArray is not a declared name; it is recognised here when < follows and no symbol of that
    // name is in scope, so a script's own TArray takes precedence.
    if (name.compare(QLatin1String("TArray"), Qt::CaseInsensitive) == 0 && at("<") && !lookup(name)) {
        // TArray<T> is array of T
        advance();
        Type *t = m_program.types.make(TypeKind::DynArray);
        t->element = typeIdentifier();
        expect(">");
        return t;
    }
    const Symbol &s = resolve(name, pos);
    if (s.kind != Symbol::Kind::Type)
        fail(pos, QStringLiteral("Type identifier expected but '%1' found").arg(name));
    return s.type;
}

// The type the current token names, or null when it names none; the token is not consumed.
const Type *Parser::typeAtToken() const
{
    const Symbol *s = m_tok.kind == TokenKind::Identifier ? lookup(m_tok.text) : nullptr;
    return s && s->kind == Symbol::Kind::Type ? s->type : nullptr;
}

// The name is the one being declared, or empty for a type written in place. Only newly made types
// take it: type A = Integer returns the existing Integer type, so both names stand for the same
// type.
const Type *Parser::parseType(const QString &name)
{
    Nesting nesting(*this);
    if (at("packed"))
        advance();
    if (at("("))
        return parseEnum(name);
    if (at("record"))
        return parseRecord(name);
    if (at("array"))
        return parseArray(name);
    if (at("class")) {
        // Exception classes only: class(Parent); or class(Parent) end;
        const Position pos = m_tok.pos;
        advance();
        if (!at("("))
            fail(QStringLiteral("Only exception classes, written class(Exception), are supported"));
        advance();
        const Type *parent = typeIdentifier();
        if (parent->kind != TypeKind::Class)
            fail(pos, QStringLiteral("Exception class expected but '%1' found").arg(parent->displayName()));
        expect(")");
        if (at("end"))
            advance();
        if (name.isEmpty())
            fail(pos, QStringLiteral("A class must be declared as a named type"));
        return makeClass(name, parent);
    }
    const bool genericArray = m_tok.kind == TokenKind::Identifier
        && m_tok.text.compare(QLatin1String("TArray"), Qt::CaseInsensitive) == 0;
    // A token that starts no known type must begin the lower bound of a subrange, which may be a
    // number, a character or a constant's name.
    if (!typeAtToken() && !genericArray && !at("set") && !at("record") && !at("array") && !at("class"))
        return parseSubrange(name);
    if (at("set")) {
        advance();
        expect("of");
        const Position pos = m_tok.pos;
        const Type *element = parseType();
        // Set members are stored as bits numbered 0..255, so only element types that are sure to
        // stay in that range are accepted.
        const bool fits = (element->kind == TypeKind::Enum && element->members.size() <= 256)
            || element->kind == TypeKind::Boolean || element->kind == TypeKind::Char
            || (element->kind == TypeKind::Integer && element->bits == 8 && !element->isSigned);
        if (!fits)
            fail(pos, QStringLiteral("Sets hold at most 256 members from 0 up"));
        Type *t = m_program.types.make(TypeKind::Set, name);
        t->element = element;
        return t;
    }
    const Type *t = typeIdentifier();
    if (t->kind == TypeKind::String && at("[")) {
        // string[20]: a short string; its length is not enforced
        advance();
        const Type *lengthType = nullptr;
        constantExpression(&lengthType);
        if (lengthType->kind != TypeKind::Integer)
            fail(QStringLiteral("Length of a short string expected"));
        expect("]");
    }
    return t;
}

// low..high of integers or characters; of enumeration members, the enumeration itself.
const Type *Parser::parseSubrange(const QString &name)
{
    const Position pos = m_tok.pos;
    const Type *lt = nullptr, *ht = nullptr;
    const int64_t low = constantExpression(&lt).toInt();
    expect("..");
    const int64_t high = constantExpression(&ht).toInt();
    if (!lt->isOrdinal() || !isAssignable(lt, ht))
        fail(pos, QStringLiteral("Ordinal bounds expected"));
    if (high < low)
        fail(pos, QStringLiteral("Upper bound below lower bound"));
    if (lt->kind == TypeKind::Enum || lt->kind == TypeKind::Boolean)
        return lt;
    Type *t = m_program.types.make(lt->kind, name);
    // An integer subrange has at least 32 bits and a sign, so small bounds do not narrow its
    // values: 1..10 is a signed 32-bit type. The subrange flag is what lets parseArray accept it
    // as an index type.
    t->bits = lt->kind == TypeKind::Integer ? std::max(32, lt->bits) : lt->bits;
    t->isSigned = true;
    t->low = low;
    t->high = high;
    t->subrange = true;
    return t;
}

// Members are numbered from 0 in the order written: (Red, Green, Blue) gives 0, 1 and 2. They
// become constants of the surrounding scope, so they are used without the type's name, and two
// enumerations in one scope cannot share a member.
const Type *Parser::parseEnum(const QString &name)
{
    advance();
    Type *t = m_program.types.make(TypeKind::Enum, name);
    const auto members = parseNames();
    for (const auto &[member, pos] : members)
        t->members.push_back(member);
    expect(")");
    for (size_t i = 0; i < members.size(); ++i) {
        Symbol s;
        s.kind = Symbol::Kind::Constant;
        s.type = t;
        s.value = Value::ordinal(int64_t(i));
        declare(members[i].first, s, members[i].second);
    }
    return t;
}

const Type *Parser::parseRecord(const QString &name)
{
    advance();
    Type *t = m_program.types.make(TypeKind::Record, name);
    while (!at("end")) {
        const auto names = parseNames();
        expect(":");
        const Type *ft = parseType();
        for (const auto &[n, pos] : names) {
            // Field names are tested against the record itself and not against a scope, so they
            // may equal names declared outside. The semicolon after the last field is optional.
            if (t->fieldIndex(n) >= 0)
                fail(pos, QStringLiteral("Duplicate identifier '%1'").arg(n));
            t->fields.push_back(Field{n, ft});
        }
        if (!at(";"))
            break;
        advance();
    }
    expect("end");
    // Static records and arrays are built in full by defaultValue, so their size is limited when
    // they are declared. Nested arrays multiply quickly, and the test on one dimension in
    // parseArray does not see that.
    if (t->itemWeight() > MaxStaticItems)
        fail(QStringLiteral("Record larger than the limit of %1 items").arg(MaxStaticItems));
    return t;
}

const Type *Parser::parseArray(const QString &name)
{
    advance();
    if (at("of")) {
        advance();
        Type *t = m_program.types.make(TypeKind::DynArray, name);
        t->element = parseType();
        return t;
    }
    expect("[");
    std::vector<std::pair<int64_t, int64_t>> bounds;
    separated(",", [&] {
        const Position pos = m_tok.pos;
        int64_t low = 0, high = 0;
        if (const Type *range = typeAtToken()) {
            // A dimension may be named by its type, as in array[Boolean]. Plain integer types are
            // refused because their range would make a huge array; an integer subrange is fine.
            if (!range->isOrdinal() || (range->kind == TypeKind::Integer && !range->subrange))
                fail(QStringLiteral("Bounded ordinal type expected but %1 found").arg(m_tok.describe()));
            advance();
            low = range->ordinalLow();
            high = range->ordinalHigh();
        } else {
            const Type *lt = nullptr, *ht = nullptr;
            low = constantExpression(&lt).toInt();
            expect("..");
            high = constantExpression(&ht).toInt();
            if (!lt->isOrdinal() || !ht->isOrdinal())
                fail(pos, QStringLiteral("Ordinal bounds expected"));
        }
        if (high < low)
            fail(pos, QStringLiteral("Upper bound below lower bound"));
        // The item count is high - low + 1, so an array of exactly the limit is allowed.
        if (high - low >= MaxStaticItems)
            fail(pos, QStringLiteral("Array larger than the limit of %1 items").arg(MaxStaticItems));
        bounds.push_back({low, high});
    });
    expect("]");
    expect("of");
    const Type *element = parseType();
    // Several dimensions become nested arrays, built from the last one outward: array[1..2, 1..3]
    // of T is array[1..2] of array[1..3] of T. The outermost alone gets the declared name, and the
    // size is tested at each step.
    for (auto it = bounds.rbegin(); it != bounds.rend(); ++it) {
        Type *t = m_program.types.make(TypeKind::Array, it + 1 == bounds.rend() ? name : QString());
        t->low = it->first;
        t->high = it->second;
        t->element = element;
        if (t->itemWeight() > MaxStaticItems)
            fail(QStringLiteral("Array larger than the limit of %1 items").arg(MaxStaticItems));
        element = t;
    }
    return element;
}

// ---------------------------------------------------------------- statements

void Parser::parseStatementList(std::vector<StmtPtr> &into, const std::vector<const char *> &ends)
{
    // The words that end the list are recognised but not consumed. The caller expects them itself,
    // and parseTry needs to see which of two it was.
    auto atEnd = [&] {
        for (const char *e : ends)
            if (at(e))
                return true;
        return false;
    };
    for (;;) {
        // A statement is parsed after each semicolon, even right before the end word, where it
        // comes out empty. So begin A; end holds two statements, A and an empty one, and the list
        // has at least one entry.
        into.push_back(parseStatement());
        if (at(";")) {
            advance();
            continue;
        }
        if (atEnd())
            return;
        if (m_tok.kind == TokenKind::End)
            fail(QStringLiteral("'%1' expected but end of file found").arg(QLatin1String(ends.front())));
        fail(QStringLiteral("';' expected but %1 found").arg(m_tok.describe()));
    }
}

// Takes the position of the current token, so it has to be called before the statement's first
// word is consumed.
Parser::StmtPtr Parser::statement(StmtKind kind) const
{
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->pos = m_tok.pos;
    return s;
}

// The first token decides the kind of statement. One that starts none gives an empty statement and
// stays unread, and whoever asked for the statement then reports it.
Parser::StmtPtr Parser::parseStatement()
{
    Nesting nesting(*this);
    if (at("begin"))
        return parseCompound();
    if (at("if"))
        return parseIf();
    if (at("case"))
        return parseCase();
    if (at("while"))
        return parseWhile();
    if (at("repeat"))
        return parseRepeat();
    if (at("for"))
        return parseFor();
    if (at("try"))
        return parseTry();
    if (at("raise"))
        return parseRaise();
    if (at("exit"))
        return parseExit();
    if (at("with"))
        return parseWith();
    if (at("break") || at("continue")) {
        auto s = statement(at("break") ? StmtKind::Break : StmtKind::Continue);
        // Tested before advancing, so that the message can quote the word and point at it.
        if (m_loopDepth == 0)
            fail(QStringLiteral("'%1' outside of a loop").arg(m_tok.text));
        advance();
        return s;
    }
    if (m_tok.kind == TokenKind::Identifier && !m_tok.isKeyword())
        return parseSimpleStatement();
    return statement(StmtKind::Empty);
}

Parser::StmtPtr Parser::parseCompound()
{
    auto s = statement(StmtKind::Compound);
    expect("begin");
    parseStatementList(s->body, {"end"});
    expect("end");
    return s;
}

Parser::StmtPtr Parser::parseIf()
{
    auto s = statement(StmtKind::If);
    advance();
    s->a = parseCondition();
    expect("then");
    s->then = parseStatement();
    // An else belongs to the nearest if, because the inner parseStatement gets to see it first. A
    // semicolon before it ends the statement, and the else is then an error for the enclosing
    // list.
    if (at("else")) {
        advance();
        s->otherwise = parseStatement();
    }
    return s;
}

Parser::StmtPtr Parser::parseCase()
{
    auto s = statement(StmtKind::Case);
    advance();
    s->a = parseExpression();
    const Type *selector = s->a->type;
    requireKind(*s->a, selector->isOrdinal() || selector->isText(), "ordinal or text");
    expect("of");
    // A branch ends with a semicolon, which is optional after the last one. As else is tested at
    // the start of each round, it may follow either form.
    while (!at("else") && !at("end")) {
        CaseBranch branch;
        separated(",", [&] {
            const Position pos = m_tok.pos;
            CaseLabel label;
            // Labels are converted to the type of the selector, so that a character used as a
            // label on a text becomes a text. A single label is a range whose ends are equal; real
            // ranges are limited to ordinal selectors.
            label.low = constantFor(selector);
            label.high = label.low;
            if (at("..")) {
                advance();
                const Type *ht = nullptr;
                label.high = constantExpression(&ht);
                if (!selector->isOrdinal() || !isAssignable(selector, ht))
                    fail(pos, incompatible(selector, ht));
            }
            branch.labels.push_back(label);
        });
        expect(":");
        branch.body = parseStatement();
        s->branches.push_back(std::move(branch));
        if (!at(";"))
            break;
        advance();
    }
    if (at("else")) {
        advance();
        s->hasElse = true;
        parseStatementList(s->body, {"end"});
    }
    expect("end");
    return s;
}

Parser::StmtPtr Parser::parseWhile()
{
    auto s = statement(StmtKind::While);
    advance();
    s->a = parseCondition();
    expect("do");
    // Raised for the body alone: it is what allows break and continue there.
    ++m_loopDepth;
    s->then = parseStatement();
    --m_loopDepth;
    return s;
}

Parser::StmtPtr Parser::parseRepeat()
{
    auto s = statement(StmtKind::Repeat);
    advance();
    ++m_loopDepth;
    parseStatementList(s->body, {"until"});
    --m_loopDepth;
    // The condition comes after the body and outside of the loop count. It uses the same field as
    // the condition of while.
    expect("until");
    s->a = parseCondition();
    return s;
}

// Both forms start alike, and the token after the name decides. The loop variable must be a plain
// name: it is resolved as a symbol and not parsed as an expression, so a field or an array item
// cannot be used. Constant parameters are refused since the loop writes to its variable.
Parser::StmtPtr Parser::parseFor()
{
    auto s = statement(StmtKind::For);
    advance();
    const Position pos = m_tok.pos;
    const QString name = expectIdentifier();
    const Symbol &v = resolve(name, pos);
    if (at("in")) {
        if (v.kind != Symbol::Kind::Variable || v.readOnly)
            fail(pos, QStringLiteral("Variable expected as the loop variable"));
        advance();
        s->kind = StmtKind::ForIn;
        s->a = variable(v.var, v.type, pos);
        s->b = parseExpression();
        const Type *ct = s->b->type;
        // Going through a text gives characters, and through an array or set its element type. The
        // empty set written as [] has no element type and is refused.
        const Type *item = ct->kind == TypeKind::String ? m_program.types.character()
            : (ct->kind == TypeKind::Array || ct->kind == TypeKind::DynArray || ct->kind == TypeKind::Set) ? ct->element
            : nullptr;
        if (!item)
            fail(s->b->pos, QStringLiteral("Array, text or set expected after 'in'"));
        if (!isAssignable(v.type, item))
            fail(pos, incompatible(v.type, item));
        expect("do");
        ++m_loopDepth;
        s->then = parseStatement();
        --m_loopDepth;
        return s;
    }
    if (v.kind != Symbol::Kind::Variable || v.readOnly || !v.type->isOrdinal())
        fail(pos, QStringLiteral("Ordinal variable expected as the loop counter"));
    s->a = variable(v.var, v.type, pos);
    expect(":=");
    s->b = parseExpression();
    // Both bounds are checked against the counter's type. The statement keeps the counter in a,
    // the start in b and the limit in c.
    checkAssignable(v.type, *s->b);
    if (at("downto"))
        s->downto = true;
    else if (!at("to"))
        fail(QStringLiteral("'to' expected but %1 found").arg(m_tok.describe()));
    advance();
    s->c = parseExpression();
    checkAssignable(v.type, *s->c);
    expect("do");
    ++m_loopDepth;
    s->then = parseStatement();
    --m_loopDepth;
    return s;
}

Parser::StmtPtr Parser::parseTry()
{
    // Starts out as try..finally and becomes try..except when that word turns up. The list stops
    // at one of the two words, so anything other than except must be finally.
    auto s = statement(StmtKind::TryFinally);
    advance();
    parseStatementList(s->body, {"except", "finally"});
    if (at("except")) {
        s->kind = StmtKind::TryExcept;
        advance();
        // A bare raise is legal only while this is above zero, that is, inside an except part. It
        // is a count and not a flag because such blocks can be nested.
        ++m_exceptDepth;
        if (atOn())
            parseHandlers(*s);
        else
            parseStatementList(s->handler, {"end"});
        --m_exceptDepth;
    } else {
        advance();
        parseStatementList(s->handler, {"end"});
    }
    expect("end");
    return s;
}

bool Parser::atOn() const
{
    return m_tok.kind == TokenKind::Identifier && m_tok.text.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0;
}

// on [E:] EClass do statement; ... [else statements]
void Parser::parseHandlers(Stmt &s)
{
    // Handlers are kept in the order written. One without a variable names its class directly, and
    // the part after else goes into the same list that a plain except block uses.
    while (atOn()) {
        advance();
        ExceptHandler h;
        const Position pos = m_tok.pos;
        QString varName;
        // An identifier that names a type is the class itself, as in on EAbort do; another
        // identifier is the variable, as in on E: EAbort do.
        if (m_tok.kind == TokenKind::Identifier && !typeAtToken()) {
            varName = expectIdentifier();
            expect(":");
        }
        const Position typePos = m_tok.pos;
        h.type = typeIdentifier();
        if (h.type->kind != TypeKind::Class)
            fail(typePos, QStringLiteral("Exception class expected but '%1' found").arg(h.type->displayName()));
        expect("do");
        if (varName.isEmpty()) {
            h.body = parseStatement();
        } else {
            // The variable gets a slot of the routine, or a global one, that stays taken; its name
            // is visible only in the handler's statement.
            Symbol v;
            v.kind = Symbol::Kind::Variable;
            v.type = h.type;
            v.var.global = m_routine == nullptr;
            v.var.index = addSlot(h.type);
            v.var.level = m_routine ? m_routine->level : 0;
            Scope &scope = declaringScope();
            const QString k = key(varName);
            // The surrounding scope may already have a variable of this name, which the handler
            // hides. Its symbol is copied and put back afterwards; declare would reject the name
            // as a duplicate.
            const bool shadowed = scope.contains(k);
            const Symbol saved = shadowed ? scope.value(k) : Symbol();
            scope.insert(k, v);
            h.var = variable(v.var, h.type, pos);
            try {
                h.body = parseStatement();
            } catch (...) {
                // The name must not stay behind when the body fails to parse.
                scope.remove(k);
                throw;
            }
            if (shadowed)
                scope.insert(k, saved);
            else
                scope.remove(k);
        }
        s.handlers.push_back(std::move(h));
        if (!at(";"))
            break;
        advance();
    }
    if (at("else")) {
        advance();
        s.hasElse = true;
        if (!at("end"))
            parseStatementList(s.handler, {"end"});
    }
}

namespace {

// Expressions own their operands, so one that is needed in several places has to be copied in
// depth. Types and routines are not owned and are shared by the copies. A field added to Expr
// needs a line here as well, or it gets lost inside with statements.
std::unique_ptr<Expr> cloneExpr(const Expr &e)
{
    auto c = std::make_unique<Expr>();
    c->kind = e.kind;
    c->pos = e.pos;
    c->type = e.type;
    c->isConst = e.isConst;
    c->readOnly = e.readOnly;
    c->depth = e.depth;
    c->constant = e.constant;
    c->var = e.var;
    c->index = e.index;
    c->op = e.op;
    c->intrinsic = e.intrinsic;
    c->operand = e.operand;
    c->routine = e.routine;
    for (const auto &k : e.kids)
        c->kids.push_back(cloneExpr(*k));
    return c;
}

}

// with r1, r2 do statement: inside, the fields of r1 and r2 are known by their names alone.
// Each use reads the record again, so the record must be a variable or a part of one.
Parser::StmtPtr Parser::parseWith()
{
    advance();
    size_t pushed = 0;
    // Each record is pushed before the next one is parsed, so in with A, B do the name B may
    // already be a field of A.
    separated(",", [&] {
        ExprPtr base = parseExpression();
        if ((base->type->kind != TypeKind::Record && base->type->kind != TypeKind::Class) || !base->isLocatable())
            fail(base->pos, QStringLiteral("Record variable expected after 'with'"));
        m_withs.push_back(std::move(base));
        ++pushed;
    });
    // Takes the records off again however the method is left, by return or by exception. The tree
    // gets no node for with: the inner statement is returned as it is, its fields already
    // resolved.
    struct Pop
    {
        std::vector<ExprPtr> &withs;
        size_t count;
        ~Pop() { withs.resize(withs.size() - count); }
    } pop{m_withs, pushed};
    expect("do");
    return parseStatement();
}

Parser::StmtPtr Parser::parseRaise()
{
    auto s = statement(StmtKind::Raise);
    advance();
    // A raise followed by a token that ends a statement passes on the current exception. The list
    // names the words that can stand after a statement here.
    if (at(";") || at("end") || at("else") || at("until") || at("except") || at("finally")) {
        if (m_exceptDepth == 0)
            fail(s->pos, QStringLiteral("Re-raise outside of an except block"));
        return s;
    }
    const Type *cls = typeAtToken();
    // The class form takes Create with a text or CreateFmt with a pattern and its items, which is
    // parsed as a Format call. Another operand must itself be a text, and no class is set then.
    if (cls && cls->kind == TypeKind::Class) {
        advance();
        expect(".");
        const Position createPos = m_tok.pos;
        const QString create = expectIdentifier();
        if (create.compare(QLatin1String("CreateFmt"), Qt::CaseInsensitive) == 0) {
            s->a = parseFormat(createPos);
        } else if (create.compare(QLatin1String("Create"), Qt::CaseInsensitive) == 0) {
            expect("(");
            s->a = parseExpression();
            expect(")");
        } else {
            fail(createPos, QStringLiteral("'Create' expected but '%1' found").arg(create));
        }
        s->raiseClass = cls;
    } else {
        s->a = parseExpression();
    }
    requireKind(*s->a, s->a->type->isText(), "text");
    return s;
}

// With a value, the statement holds both the value and the variable for the result of the current
// function, so it works as an assignment followed by the exit. The value is checked like one that
// is assigned to Result.
Parser::StmtPtr Parser::parseExit()
{
    auto s = statement(StmtKind::Exit);
    advance();
    if (at("(")) {
        advance();
        if (!m_routine || !m_routine->result)
            fail(s->pos, QStringLiteral("Exit with a value outside of a function"));
        s->a = parseExpression();
        checkAssignable(m_routine->result, *s->a);
        s->b = resultOf(*m_routine, s->pos);
        expect(")");
    }
    return s;
}

Parser::ExprPtr Parser::parseCondition()
{
    ExprPtr e = parseExpression();
    requireKind(*e, e->type->kind == TypeKind::Boolean, "Boolean");
    return e;
}

Parser::StmtPtr Parser::parseSimpleStatement()
{
    auto s = statement(StmtKind::Call);
    ExprPtr target;
    const Symbol *sym = lookup(m_tok.text);
    // Looks through all the routines whose bodies are being parsed, not just the innermost, so a
    // nested routine can set the result of the function around it.
    const bool reading = sym && sym->kind == Symbol::Kind::Routine
        && std::any_of(m_locals.cbegin(), m_locals.cend(), [sym](const LocalScope &l) { return l.routine == sym->routine; });
    if (reading && sym->routine->result) {
        // Inside a function, and inside the routines nested in it, its name when assigned stands for its Result.
        const Routine *r = sym->routine;
        const Position pos = m_tok.pos;
        advance();
        // In F := 1 the name stands for the result; otherwise it is a recursive call such as F(3),
        // possibly with selectors after it.
        if (at(":="))
            target = resultOf(*r, pos);
        else
            target = parseSelectors(parseCall(r, pos));
    } else {
        target = parseDesignator();
    }
    if (at(":=")) {
        advance();
        // A character of a text has no place of its own, so it is allowed here separately. The
        // text it belongs to must then be a writable variable, which the next condition tests.
        if (!target->isLocatable() && target->kind != ExprKind::StringIndex)
            fail(s->pos, QStringLiteral("Left side cannot be assigned to"));
        if (target->isConst || target->readOnly
            || (target->kind == ExprKind::StringIndex && (!target->kids[0]->isLocatable() || target->kids[0]->readOnly)))
            fail(s->pos, QStringLiteral("Left side cannot be assigned to"));
        s->kind = StmtKind::Assign;
        s->b = parseExpression();
        checkAssignable(target->type, *s->b);
        s->a = std::move(target);
        // Must come last, as it compares the finished left and right sides.
        findAppend(*s);
        return s;
    }
    // Calls of functions are accepted too and their value is dropped. A selector after the call
    // makes it an expression, which is refused.
    if (target->kind != ExprKind::Call && target->kind != ExprKind::Intrinsic)
        fail(s->pos, QStringLiteral("Statement expected but expression found"));
    s->a = std::move(target);
    return s;
}

namespace {

// Searches the whole expression for calls of declared routines. Intrinsics do not count in
// themselves, but their arguments are searched.
bool callsRoutines(const Expr &e)
{
    if (e.kind == ExprKind::Call)
        return true;
    return std::any_of(e.kids.cbegin(), e.kids.cend(), [](const auto &k) { return callsRoutines(*k); });
}

// The complete location has to match. byRef and the level matter because references and slots, and
// the slots of different routines, are each numbered from 0. Fields and array items do not
// qualify.
bool sameVariable(const Expr &a, const Expr &b)
{
    return a.kind == ExprKind::Variable && b.kind == ExprKind::Variable && a.var.global == b.var.global
        && a.var.index == b.var.index && a.var.byRef == b.var.byRef && a.var.level == b.var.level;
}

}

// s := s + a + b, where a and b cannot change s, can grow s in place instead of building a new
// text each time.
void Parser::findAppend(Stmt &s) const
{
    const Expr &target = *s.a;
    if (target.kind != ExprKind::Variable || target.type->kind != TypeKind::String)
        return;
    std::vector<const Expr *> parts;
    const Expr *e = s.b.get();
    // The operators group from the left, so s + a + b is (s + a) + b. Walking down the left side
    // collects b and then a, and has to end at s itself. A call in one of the parts gives up,
    // since the routine could change s while it is being extended.
    while (e->kind == ExprKind::Binary && e->op == Op::Add && e->type->kind == TypeKind::String && !e->isConst) {
        if (callsRoutines(*e->kids[1]))
            return;
        parts.push_back(e->kids[1].get());
        e = e->kids[0].get();
    }
    if (parts.empty() || !sameVariable(*e, target))
        return;
    // Back into the order written: a, then b. The pointers lead into the right side that the
    // statement owns, which must therefore stay as it is.
    s.appended.assign(parts.rbegin(), parts.rend());
}

// ---------------------------------------------------------------- expressions

void Parser::requireKind(const Expr &e, bool ok, const char *what) const
{
    // The caller does the test and passes its outcome, with the words for the message; the
    // position is that of the expression, not of the current token.
    if (!ok)
        fail(e.pos, QStringLiteral("%1 expression expected but '%2' found")
                        .arg(QLatin1String(what), e.type->displayName()));
}

void Parser::checkAssignable(const Type *to, const Expr &from) const
{
    if (!isAssignable(to, from.type))
        fail(from.pos, incompatible(to, from.type));
}

// For arguments that get written to: they need a place in memory and must be neither constant nor
// a read-only parameter or a part of one.
void Parser::requireVariable(const Expr &e) const
{
    if (!e.isLocatable() || e.isConst || e.readOnly)
        fail(e.pos, QStringLiteral("Variable expected"));
}

// A var parameter needs a variable of the same type, because values go in both directions and
// nothing is converted. The other modes take whatever can be assigned to the parameter's type.
void Parser::checkArgument(const Param &param, const Expr &arg) const
{
    if (param.mode == ParamMode::Var) {
        requireVariable(arg);
        // Each written-out "array of T" is a type of its own; by reference they are still alike.
        const bool sameDynamicArray = arg.type->kind == TypeKind::DynArray
            && param.type->kind == TypeKind::DynArray && arg.type->element == param.type->element;
        // A var open array takes a static array too, its items counted from 0.
        const bool staticToOpen = param.openArray && arg.type->kind == TypeKind::Array
            && arg.type->element == param.type->element;
        if (arg.type != param.type && !sameDynamicArray && !staticToOpen)
            fail(arg.pos, QStringLiteral("Variable of type '%1' expected for '%2' but '%3' found")
                              .arg(param.type->displayName(), param.name, arg.type->displayName()));
        return;
    }
    // A static array suits an open array parameter if the element types can be assigned in both
    // directions, which rules out elements that merely convert one way.
    if (param.openArray && arg.type->kind == TypeKind::Array && isAssignable(param.type->element, arg.type->element)
        && isAssignable(arg.type->element, param.type->element))
        return;
    checkAssignable(param.type, arg);
}

// The read-only mark is not part of the location, so a caller that has a symbol must copy it, as
// parseDesignator does.
Parser::ExprPtr Parser::variable(const VarLocation &var, const Type *type, const Position &pos)
{
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Variable;
    e->pos = pos;
    e->type = type;
    e->var = var;
    return e;
}

// Uses the level of the given routine and not of the current one, so it is right inside nested
// routines too.
Parser::ExprPtr Parser::resultOf(const Routine &routine, const Position &pos)
{
    VarLocation var;
    var.global = false;
    var.index = routine.resultSlot;
    var.level = routine.level;
    return variable(var, routine.result, pos);
}

// Marked as constant, which is what lets fold compute an operator above it.
Parser::ExprPtr Parser::literal(const Value &v, const Type *type, const Position &pos) const
{
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Literal;
    e->pos = pos;
    e->type = type;
    e->isConst = true;
    e->constant = v;
    return e;
}

// Gives back the value and, through type, the type it was written with, which the caller must
// check; constantFor does both for a known target.
Value Parser::constantExpression(const Type **type)
{
    ExprPtr e = parseExpression();
    if (!e->isConst)
        fail(e->pos, QStringLiteral("Constant expression expected"));
    *type = e->type;
    return e->constant;
}

// Converts to the target, so 'a' for a String becomes a text and 1 for a Float becomes 1.0. The
// position is taken first, because errors are found after the expression has been read.
Value Parser::constantFor(const Type *to)
{
    const Position pos = m_tok.pos;
    const Type *from = nullptr;
    const Value v = constantExpression(&from);
    if (!isAssignable(to, from))
        fail(pos, incompatible(to, from));
    return convert(v, from, to);
}

// A constant of any type: (1, 2, 3) for arrays, (X: 1; Y: 2) for records, nested as needed.
Value Parser::typedConstant(const Type *t)
{
    Nesting nesting(*this);
    if (t->kind == TypeKind::Array && at("(")) {
        advance();
        std::vector<Value> items;
        // A static array needs one item for each index: for 1..3 there is a comma after the first
        // two and then the closing parenthesis. Further dimensions nest, as in ((1, 2), (3, 4)).
        for (int64_t i = t->low; i <= t->high; ++i) {
            items.push_back(typedConstant(t->element));
            if (i < t->high)
                expect(",");
        }
        expect(")");
        return Value::list(std::move(items));
    }
    if (t->kind == TypeKind::DynArray && at("(")) {
        advance();
        std::vector<Value> items;
        if (!at(")"))
            separated(",", [&] { items.push_back(typedConstant(t->element)); });
        expect(")");
        return Value::array(std::move(items));
    }
    if (t->kind == TypeKind::Record && at("(")) {
        advance();
        // Starts from the defaults, so fields that are left out keep theirs and the others may
        // come in any order.
        Value record = defaultValue(t);
        while (!at(")")) {
            const Position pos = m_tok.pos;
            const QString field = expectIdentifier();
            const int index = t->fieldIndex(field);
            if (index < 0)
                fail(pos, QStringLiteral("Unknown identifier '%1'").arg(field));
            expect(":");
            record.item(index) = typedConstant(t->fields[size_t(index)].type);
            if (!at(";"))
                break;
            advance();
        }
        expect(")");
        return record;
    }
    return constantFor(t);
}

// Computes the operator now if its operands are all constant, with the same code that defines it
// for values. Otherwise the node is left alone. The type and operands must already be in place.
void Parser::fold(Expr &e) const
{
    for (const auto &k : e.kids)
        if (!k->isConst)
            return;
    try {
        if (e.kind == ExprKind::Unary)
            e.constant = applyUnary(e.op, e.kids[0]->constant, e.kids[0]->type);
        else
            e.constant = applyBinary(e.op, e.kids[0]->constant, e.kids[0]->type, e.kids[1]->constant,
                                     e.kids[1]->type, e.type);
    } catch (const ScriptError &err) {
        // An error such as 1 div 0 in constants is reported as a compile error at the operator.
        fail(e.pos, err.message());
    }
    e.isConst = true;
}

// Call it once the operands are attached, as it builds on their depths. The limit on nesting does
// not catch a long sum like 1 + 1 + 1, which parseLevel reads in a loop, yet each + makes the tree
// one level deeper, and functions such as cloneExpr recurse through it.
void Parser::measure(Expr &e) const
{
    int deepest = 0;
    for (const auto &k : e.kids)
        deepest = std::max(deepest, k->depth);
    e.depth = deepest + 1;
    if (e.depth > MaxExpressionDepth)
        fail(e.pos, QStringLiteral("Expression deeper than the limit of %1 levels").arg(MaxExpressionDepth));
}

Parser::ExprPtr Parser::parseExpression()
{
    Nesting nesting(*this);
    return parseLevel(0);
}

// Binary operators of one level bind tighter than those of the levels before it and group
// from the left.
Parser::ExprPtr Parser::parseLevel(size_t level)
{
    // Past the last level there are no binary operators left, so an operand follows.
    if (level == std::size(binaryLevels))
        return parseFactor();
    // Reads the operand from the tighter levels and then takes up operators of this level one by
    // one: 10 - 4 - 3 becomes (10 - 4) - 3, which is 3. A method that recursed on the right at the
    // same level would group it the other way.
    ExprPtr left = parseLevel(level + 1);
    for (;;) {
        // Belongs to the comparisons but is handled apart, because a type stands on its right and
        // not an expression. The class goes into operand and the exception is the only kid.
        if (level == 0 && at("is")) {
            // E is EClass: whether the exception E is of the class or of one derived from it
            const Position pos = m_tok.pos;
            advance();
            const Position typePos = m_tok.pos;
            const Type *cls = typeIdentifier();
            if (cls->kind != TypeKind::Class || left->type->kind != TypeKind::Class)
                fail(typePos, QStringLiteral("Exception class expected for 'is'"));
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::Intrinsic;
            e->intrinsic = Intrinsic::IsClass;
            e->pos = pos;
            e->type = m_program.types.boolean();
            e->operand = cls;
            e->kids.push_back(std::move(left));
            measure(*e);
            left = std::move(e);
            continue;
        }
        const auto &ops = binaryLevels[level];
        const auto found = std::find_if(ops.begin(), ops.end(), [this](const BinaryOp &o) { return at(o.word); });
        if (found == ops.end())
            return left;
        const Position pos = m_tok.pos;
        advance();
        left = makeBinary(found->op, std::move(left), parseLevel(level + 1), pos);
    }
}

Parser::ExprPtr Parser::parseFactor()
{
    Nesting nesting(*this);
    const Position pos = m_tok.pos;
    switch (m_tok.kind) {
    case TokenKind::Integer: {
        const int64_t v = m_tok.integer;
        advance();
        // A literal gets the 64-bit type only if it does not fit into 32 bits, as 2147483648 does
        // not. Its type then decides the width of the operators it is used in.
        const bool small = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
        return literal(Value::ordinal(v), small ? m_program.types.integer() : m_program.types.int64(), pos);
    }
    case TokenKind::Float: {
        const double v = m_tok.floating;
        advance();
        return literal(Value::floating(v), m_program.types.floating(), pos);
    }
    case TokenKind::String: {
        const QString text = m_tok.text;
        advance();
        // A literal of one character is a Char; text operators and conversions widen it where a
        // text is wanted. The empty literal is a text.
        if (text.size() == 1)
            return literal(Value::ordinal(text.at(0).unicode()), m_program.types.character(), pos);
        return literal(Value::string(text), m_program.types.string(), pos);
    }
    default:
        break;
    }
    if (at("(")) {
        advance();
        ExprPtr e = parseExpression();
        expect(")");
        return parseSelectors(std::move(e));
    }
    if (at("not")) {
        advance();
        // The operand is again a factor, so signs and not bind tighter than all binary operators:
        // not A = B means (not A) = B.
        return makeUnary(Op::Not, parseFactor(), pos);
    }
    if (at("-")) {
        advance();
        return makeUnary(Op::Neg, parseFactor(), pos);
    }
    if (at("+")) {
        advance();
        return makeUnary(Op::Plus, parseFactor(), pos);
    }
    if (at("["))
        return parseSetConstructor();
    if (at("nil")) {
        advance();
        // One type without an element serves all uses of nil and is made on the first. The value
        // is the empty array.
        if (!m_nil)
            m_nil = m_program.types.make(TypeKind::DynArray, QStringLiteral("nil"));
        return literal(Value::emptyArray(), m_nil, pos);
    }
    if (m_tok.kind == TokenKind::Identifier && !m_tok.isKeyword()) {
        ExprPtr e = parseDesignator();
        // An operand needs a value. parseSimpleStatement calls parseDesignator directly, which is
        // why procedures pass there and not here.
        if (e->kind == ExprKind::Call && !e->routine->result)
            fail(pos, QStringLiteral("Procedure '%1' has no value").arg(e->routine->name));
        if (e->kind == ExprKind::Intrinsic && !e->type)
            fail(pos, QStringLiteral("Procedure has no value"));
        return e;
    }
    fail(QStringLiteral("Expression expected but %1 found").arg(m_tok.describe()));
}

Parser::ExprPtr Parser::parseSetConstructor()
{
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::SetCtor;
    e->pos = m_tok.pos;
    advance();
    const Type *element = nullptr;
    if (!at("]")) {
        separated(",", [&] {
            ExprPtr item = parseExpression();
            requireKind(*item, item->type->isOrdinal(), "ordinal");
            // The first member fixes the element type and the later ones must fit it.
            if (!element)
                element = item->type;
            else if (!isAssignable(element, item->type))
                fail(item->pos, incompatible(element, item->type));
            if (at("..")) {
                const Position pos = m_tok.pos;
                advance();
                auto range = std::make_unique<Expr>();
                range->kind = ExprKind::Range;
                range->pos = pos;
                range->type = element;
                ExprPtr high = parseExpression();
                if (!isAssignable(element, high->type))
                    fail(high->pos, incompatible(element, high->type));
                // Read before the operands are moved into the node. A range counts as constant
                // when both of its ends are.
                range->isConst = item->isConst && high->isConst;
                range->kids.push_back(std::move(item));
                range->kids.push_back(std::move(high));
                measure(*range);
                item = std::move(range);
            }
            e->kids.push_back(std::move(item));
        });
    }
    expect("]");
    measure(*e);
    // Empty brackets say nothing about the members, so they get a type of their own that
    // makeBinary lets combine with every set.
    if (!element) {
        e->type = m_program.types.emptySet();
    } else {
        Type *t = m_program.types.make(TypeKind::Set);
        t->element = element;
        e->type = t;
    }
    bool allConst = true;
    Value::SetBits bits;
    for (const auto &k : e->kids) {
        allConst = allConst && k->isConst;
        // From the first member that is not constant the set has to be built when it is evaluated,
        // so the bits gathered so far are not used.
        if (!allConst)
            break;
        const int64_t lo = k->kind == ExprKind::Range ? k->kids[0]->constant.toInt() : k->constant.toInt();
        const int64_t hi = k->kind == ExprKind::Range ? k->kids[1]->constant.toInt() : lo;
        // Guards the bitset below. For [1, 3..5] the bits 1, 3, 4 and 5 are set; a range whose
        // upper end lies below its lower one adds nothing.
        if (lo < 0 || hi > 255)
            fail(k->pos, QStringLiteral("Set member out of the range 0..255"));
        for (int64_t i = lo; i <= hi; ++i)
            bits.set(size_t(i));
    }
    if (allConst) {
        e->isConst = true;
        e->constant = Value::set(bits);
    }
    return e;
}

Parser::ExprPtr Parser::parseDesignator()
{
    const Position pos = m_tok.pos;
    const QString name = expectIdentifier();
    // The records of enclosing with statements come before all scopes, the innermost first, so a
    // field hides even a local variable of the same name.
    for (auto it = m_withs.crbegin(); it != m_withs.crend(); ++it) {
        const Expr &base = **it;
        const int index = base.type->fieldIndex(name);
        if (index < 0)
            continue;
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Field;
        e->pos = pos;
        e->type = base.type->fields[size_t(index)].type;
        e->index = index;
        e->readOnly = base.readOnly;
        // The record stays on the list for the next use of its fields, so the node gets a copy.
        e->kids.push_back(cloneExpr(base));
        return parseSelectors(std::move(e));
    }
    const Symbol &s = resolve(name, pos);
    ExprPtr e;
    switch (s.kind) {
    case Symbol::Kind::Constant:
        e = literal(s.value, s.type, pos);
        break;
    case Symbol::Kind::Variable:
    case Symbol::Kind::Result:
        e = variable(s.var, s.type, pos);
        // Carries over the protection of const parameters, which the checks for assignment and for
        // var arguments rely on.
        e->readOnly = s.readOnly;
        break;
    case Symbol::Kind::Routine:
        e = parseCall(s.routine, pos, &s.overloads);
        break;
    case Symbol::Kind::Intrinsic:
        return parseIntrinsic(s.intrinsic, pos);
    // A type's name followed by parentheses is a cast. Any two ordinal types may be cast into each
    // other; beyond those, texts go to String, numbers to Float, and otherwise the types must be
    // assignable.
    case Symbol::Kind::Type: {
        expect("(");
        ExprPtr operand = parseExpression();
        expect(")");
        const Type *to = s.type;
        const Type *from = operand->type;
        const bool ok = (to->isOrdinal() && from->isOrdinal()) || (to->kind == TypeKind::String && from->isText())
            || (to->kind == TypeKind::Float && from->isNumeric()) || isAssignable(to, from);
        if (!ok)
            fail(pos, QStringLiteral("Invalid type cast from '%1' to '%2'").arg(from->displayName(), to->displayName()));
        e = std::make_unique<Expr>();
        e->kind = ExprKind::Cast;
        e->pos = pos;
        e->type = to;
        // The node's type is the target, so the source type is kept here; cast needs both.
        e->operand = from;
        if (operand->isConst) {
            e->isConst = true;
            e->constant = cast(operand->constant, from, to);
        }
        e->kids.push_back(std::move(operand));
        break;
    }
    }
    return parseSelectors(std::move(e));
}

// Wraps the base in one node per selector, with the base as its first operand, so A.B[1] is an
// index into a field of A. The base is measured first, because the nodes around it build on its
// depth.
Parser::ExprPtr Parser::parseSelectors(ExprPtr base)
{
    measure(*base);
    for (;;) {
        const Position pos = m_tok.pos;
        if (at(".")) {
            if (base->type->kind != TypeKind::Record && base->type->kind != TypeKind::Class)
                fail(QStringLiteral("Record expected before '.'"));
            advance();
            const Position fieldPos = m_tok.pos;
            const QString field = expectIdentifier();
            const int index = base->type->fieldIndex(field);
            if (index < 0)
                fail(fieldPos, QStringLiteral("Unknown identifier '%1'").arg(field));
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::Field;
            e->pos = fieldPos;
            e->type = base->type->fields[size_t(index)].type;
            e->index = index;
            e->readOnly = base->readOnly;
            // A field of a constant record is itself constant. Items reached by an index are not
            // folded, not even with a constant index.
            if (base->isConst) {
                e->isConst = true;
                e->constant = base->constant.item(index);
            }
            e->kids.push_back(std::move(base));
            measure(*e);
            base = std::move(e);
        } else if (at("[")) {
            advance();
            // A[1, 2] is read as A[1][2]: each index wraps the result of the one before it.
            separated(",", [&] {
                ExprPtr index = parseExpression();
                requireKind(*index, index->type->isOrdinal(), "ordinal");
                auto e = std::make_unique<Expr>();
                e->pos = pos;
                const TypeKind k = base->type->kind;
                if (k == TypeKind::Array || k == TypeKind::DynArray) {
                    e->kind = ExprKind::Index;
                    e->type = base->type->element;
                } else if (k == TypeKind::String) {
                    requireKind(*index, isIntegerType(index->type), "Integer");
                    e->kind = ExprKind::StringIndex;
                    e->type = m_program.types.character();
                } else {
                    fail(pos, QStringLiteral("Array or text expected before '['"));
                }
                // Parts of a read-only value are read-only too; without this a const parameter
                // could be changed through its items.
                e->readOnly = base->readOnly;
                e->kids.push_back(std::move(base));
                e->kids.push_back(std::move(index));
                measure(*e);
                base = std::move(e);
            });
            expect("]");
        } else {
            return base;
        }
    }
}

// Without parentheses there are no arguments, so P and P() are the same call. The number of
// arguments is left for the caller to check.
std::vector<Parser::ExprPtr> Parser::parseArguments(const Routine *routine)
{
    std::vector<ExprPtr> args;
    if (!at("("))
        return args;
    advance();
    if (!at(")"))
        separated(",", [&] {
            const size_t i = args.size();
            // A bracket here would normally start a set. For an open array parameter it is a list
            // of items instead, which may be of types that no set can hold. With overloads, the
            // routine declared first decides this, as the choice among them needs the arguments.
            if (routine && i < routine->params.size() && routine->params[i].openArray && at("["))
                args.push_back(parseArrayConstructor(routine->params[i].type));
            else
                args.push_back(parseExpression());
        });
    expect(")");
    return args;
}

// [a, b, c] given where an array is expected: a new dynamic array of those items.
Parser::ExprPtr Parser::parseArrayConstructor(const Type *arrayType)
{
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::ArrayCtor;
    e->pos = m_tok.pos;
    e->type = arrayType;
    expect("[");
    if (!at("]"))
        separated(",", [&] {
            ExprPtr item = parseExpression();
            // Items are checked against the element type one by one, so a list may mix types that
            // convert to it.
            checkAssignable(arrayType->element, *item);
            e->kids.push_back(std::move(item));
        });
    expect("]");
    measure(*e);
    return e;
}

// The overload that takes the arguments best: the same types count more than types that only
// convert; the first of equals wins.
const Routine *Parser::pickOverload(const std::vector<Routine *> &candidates, const std::vector<ExprPtr> &args,
                                    const Position &pos) const
{
    const Routine *best = nullptr;
    int bestScore = -1;
    for (const Routine *r : candidates) {
        if (args.size() > r->params.size())
            continue;
        int score = 0;
        for (size_t i = 0; score >= 0 && i < r->params.size(); ++i) {
            const Param &p = r->params[i];
            // A missing argument is fine if the parameter has a default, and it adds nothing to
            // the score.
            if (i >= args.size()) {
                score = p.hasDefault ? score : -1;
                continue;
            }
            const Type *t = args[i]->type;
            const bool sameArray = t && t->kind == TypeKind::DynArray && p.type->kind == TypeKind::DynArray
                && t->element == p.type->element;
            // The same type scores 4, the same kind without narrowing an integer 3, another
            // assignable type 2 and an integer for a Float 1; one argument that does not fit rules
            // the routine out. A 32-bit integer thus prefers a 64-bit parameter, with 3, over a
            // Float, with 1. Var parameters accept no conversion.
            if (t == p.type || sameArray || args[i]->kind == ExprKind::ArrayCtor)
                score += 4;
            else if (p.mode == ParamMode::Var || !t)
                score = -1;
            else if (t->kind == p.type->kind && (t->kind != TypeKind::Integer || t->bits <= p.type->bits))
                score += 3;
            else if (isAssignable(p.type, t))
                score += t->kind == TypeKind::Integer && p.type->kind == TypeKind::Float ? 1 : 2;
            else if (p.openArray && t->kind == TypeKind::Array && t->element == p.type->element)
                score += 3;
            else
                score = -1;
        }
        if (score > bestScore) {
            best = r;
            bestScore = score;
        }
    }
    if (!best)
        fail(pos, QStringLiteral("There is no overloaded version of '%1' that can be called with these arguments")
                      .arg(candidates.front()->name));
    return best;
}

// The arguments are read first, since choosing among overloads needs their types. Defaults are
// filled in next, and the check against the parameters comes last, on the complete list.
Parser::ExprPtr Parser::parseCall(const Routine *routine, const Position &pos, const std::vector<Routine *> *overloads)
{
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Call;
    e->pos = pos;
    e->kids = parseArguments(routine);
    if (overloads && overloads->size() > 1)
        routine = pickOverload(*overloads, e->kids, pos);
    e->routine = routine;
    e->type = routine->result;
    if (e->kids.size() > routine->params.size())
        fail(pos, QStringLiteral("Invalid number of parameters for '%1'").arg(routine->name));
    while (e->kids.size() < routine->params.size()) {
        const Param &p = routine->params[e->kids.size()];
        if (!p.hasDefault)
            fail(pos, QStringLiteral("Invalid number of parameters for '%1'").arg(routine->name));
        // Defaults become literals at the place of the call, so a finished call has exactly one
        // operand for each parameter.
        e->kids.push_back(literal(p.defaultValue, p.type, pos));
    }
    for (size_t i = 0; i < e->kids.size(); ++i)
        checkArgument(routine->params[i], *e->kids[i]);
    return e;
}

Parser::ExprPtr Parser::parseIntrinsic(Intrinsic which, const Position &pos)
{
    // These have a syntax or rules of their own that the common argument list cannot express, so
    // they leave before it is read.
    if (which == Intrinsic::Low || which == Intrinsic::High)
        return parseLowHigh(which, pos);
    if (which == Intrinsic::Format)
        return parseFormat(pos);
    if (which == Intrinsic::Write || which == Intrinsic::WriteLn)
        return parseWrite(which, pos);
    // Takes a type's name or an expression, of which only the type is used; the expression is
    // dropped and not evaluated.
    if (which == Intrinsic::SizeOf) {
        expect("(");
        const Type *t = typeAtToken();
        if (t) {
            advance();
        } else {
            ExprPtr arg = parseExpression();
            t = arg->type;
        }
        expect(")");
        return literal(Value::ordinal(byteSize(t)), m_program.types.integer(), pos);
    }

    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Intrinsic;
    e->intrinsic = which;
    e->pos = pos;
    e->kids = parseArguments();
    const auto &types = m_program.types;
    // Has to run before the checks below it, which index the arguments without looking at their
    // number. Cases that set no type describe procedures, and parseFactor refuses those inside an
    // expression.
    auto count = [&](size_t low, size_t high) {
        if (e->kids.size() < low || e->kids.size() > high)
            fail(pos, QStringLiteral("Invalid number of parameters"));
    };
    auto text = [&](size_t i) { requireKind(*e->kids[i], e->kids[i]->type->isText(), "text"); };
    auto integer = [&](size_t i) { requireKind(*e->kids[i], isIntegerType(e->kids[i]->type), "Integer"); };
    auto number = [&](size_t i) { requireKind(*e->kids[i], e->kids[i]->type->isNumeric(), "numeric"); };
    auto ordinal = [&](size_t i) { requireKind(*e->kids[i], e->kids[i]->type->isOrdinal(), "ordinal"); };

    switch (which) {
    case Intrinsic::Inc:
    case Intrinsic::Dec:
        count(1, 2);
        requireVariable(*e->kids[0]);
        ordinal(0);
        if (e->kids.size() == 2)
            integer(1);
        break;
    case Intrinsic::Ord:
        count(1, 1);
        ordinal(0);
        e->type = types.integer();
        break;
    case Intrinsic::Chr:
        count(1, 1);
        integer(0);
        e->type = types.character();
        break;
    case Intrinsic::Succ:
    case Intrinsic::Pred:
        count(1, 1);
        ordinal(0);
        e->type = e->kids[0]->type;
        break;
    case Intrinsic::Length: {
        count(1, 1);
        const TypeKind k = e->kids[0]->type->kind;
        requireKind(*e->kids[0], e->kids[0]->type->isText() || k == TypeKind::Array || k == TypeKind::DynArray,
                    "text or array");
        e->type = types.integer();
        break;
    }
    case Intrinsic::SetLength: {
        count(2, 3);
        requireVariable(*e->kids[0]);
        const Type *t = e->kids[0]->type;
        requireKind(*e->kids[0], t->kind == TypeKind::String || t->kind == TypeKind::DynArray, "text or dynamic array");
        integer(1);
        // A third argument gives the length of the inner arrays, so the items must be dynamic
        // arrays themselves.
        if (e->kids.size() == 3) {
            requireKind(*e->kids[0], t->kind == TypeKind::DynArray && t->element->kind == TypeKind::DynArray,
                        "two-dimensional dynamic array");
            integer(2);
        }
        break;
    }
    case Intrinsic::Copy:
        // On a dynamic array the start and the count may both be left out, and the result has the
        // type of the array. A text needs at least the start.
        if (!e->kids.empty() && e->kids[0]->type->kind == TypeKind::DynArray) {
            count(1, 3);
            e->type = e->kids[0]->type;
        } else {
            count(2, 3);
            text(0);
            e->type = types.string();
        }
        for (size_t i = 1; i < e->kids.size(); ++i)
            integer(i);
        break;
    case Intrinsic::Pos:
        count(2, 2);
        text(0);
        text(1);
        e->type = types.integer();
        break;
    case Intrinsic::Delete:
        count(3, 3);
        requireVariable(*e->kids[0]);
        requireKind(*e->kids[0], e->kids[0]->type->kind == TypeKind::String, "text");
        integer(1);
        integer(2);
        break;
    case Intrinsic::Insert:
        count(3, 3);
        text(0);
        requireVariable(*e->kids[1]);
        requireKind(*e->kids[1], e->kids[1]->type->kind == TypeKind::String, "text");
        integer(2);
        break;
    case Intrinsic::UpperCase:
    case Intrinsic::LowerCase:
    case Intrinsic::Trim:
        count(1, 1);
        text(0);
        e->type = types.string();
        break;
    case Intrinsic::IntToStr:
        count(1, 1);
        integer(0);
        e->type = types.string();
        break;
    case Intrinsic::StrToInt:
        count(1, 1);
        text(0);
        e->type = types.integer();
        break;
    case Intrinsic::StrToIntDef:
        count(2, 2);
        text(0);
        integer(1);
        e->type = types.integer();
        break;
    case Intrinsic::FloatToStr:
        count(1, 1);
        number(0);
        e->type = types.string();
        break;
    case Intrinsic::StrToFloat:
        count(1, 1);
        text(0);
        e->type = types.floating();
        break;
    case Intrinsic::Round:
    case Intrinsic::Trunc:
        count(1, 1);
        number(0);
        e->type = types.int64();
        break;
    case Intrinsic::Abs:
        count(1, 1);
        number(0);
        e->type = e->kids[0]->type;
        break;
    case Intrinsic::FileExists:
    case Intrinsic::DirectoryExists:
        count(1, 1);
        text(0);
        e->type = types.boolean();
        break;
    case Intrinsic::GetExceptionMessage:
        count(0, 0);
        e->type = types.string();
        break;
    case Intrinsic::Include:
    case Intrinsic::Exclude: {
        count(2, 2);
        requireVariable(*e->kids[0]);
        const Type *set = e->kids[0]->type;
        requireKind(*e->kids[0], set->kind == TypeKind::Set, "set");
        // The member must fit the set's element type, as an assignment to that type would require.
        checkAssignable(set->element, *e->kids[1]);
        break;
    }
    case Intrinsic::Concat:
        if (e->kids.empty())
            fail(pos, QStringLiteral("Invalid number of parameters"));
        for (size_t i = 0; i < e->kids.size(); ++i)
            text(i);
        e->type = types.string();
        break;
    case Intrinsic::Assert:
        count(1, 2);
        requireKind(*e->kids[0], e->kids[0]->type->kind == TypeKind::Boolean, "Boolean");
        if (e->kids.size() == 2)
            text(1);
        break;
    case Intrinsic::ReadLn:
        // Every argument is written to, so each must be a variable of a kind that can be read from
        // text. Having none is allowed.
        for (const auto &k : e->kids) {
            requireVariable(*k);
            requireKind(*k, k->type->isNumeric() || k->type->isText(), "number or text");
        }
        break;
    case Intrinsic::Halt:
        count(0, 1);
        if (!e->kids.empty())
            integer(0);
        break;
    default:
        break;
    }
    // With constant arguments these two are computed at once, so they can be used in constants and
    // case labels: Chr(65) is the character A. Chr keeps the low 16 bits, as a cast to Char does.
    if (which == Intrinsic::Ord || which == Intrinsic::Chr) {
        if (e->kids[0]->isConst) {
            e->isConst = true;
            e->constant = Value::ordinal(which == Intrinsic::Chr ? int64_t(uint16_t(e->kids[0]->constant.toInt()))
                                                                 : e->kids[0]->constant.toInt());
        }
    }
    return parseSelectors(std::move(e));
}

Parser::ExprPtr Parser::parseLowHigh(Intrinsic which, const Position &pos)
{
    expect("(");
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Intrinsic;
    e->intrinsic = which;
    e->pos = pos;
    const Type *t = typeAtToken();
    if (t) {
        advance();
    } else {
        ExprPtr arg = parseExpression();
        t = arg->type;
        e->kids.push_back(std::move(arg));
    }
    expect(")");
    const bool low = which == Intrinsic::Low;
    // For ordinal types and static arrays the answer follows from the type alone. With A of type
    // array[3..7], Low(A) is the constant 3 and High(A) is 7, both integers; for an ordinal type
    // the result has that type.
    if (t->isOrdinal() || t->kind == TypeKind::Array) {
        e->isConst = true;
        if (t->kind == TypeKind::Array) {
            e->type = m_program.types.integer();
            e->constant = Value::ordinal(low ? t->low : t->high);
        } else {
            e->type = t;
            e->constant = Value::ordinal(low ? t->ordinalLow() : t->ordinalHigh());
        }
        // The operand is dropped, so it is not evaluated and the node counts as a plain constant.
        e->kids.clear();
    } else if ((t->kind == TypeKind::DynArray || t->kind == TypeKind::String) && !e->kids.empty()) {
        // The length of a text or dynamic array depends on its value, so the operand stays. The
        // bare name of such a type has no value and ends in the error below.
        e->type = m_program.types.integer();
    } else {
        fail(pos, QStringLiteral("Ordinal type, array or text expected for %1").arg(low ? "Low" : "High"));
    }
    measure(*e);
    return e;
}

// Write and WriteLn take any number of numbers, texts, characters, Booleans and enumeration
// members, each with an optional width and, for numbers, a count of decimals: x:8:2. The items
// are kept three by three: the value, the width and the decimals (-1 when not given).
Parser::ExprPtr Parser::parseWrite(Intrinsic which, const Position &pos)
{
    // No type is set, which makes it a procedure. Without parentheses the list of items stays
    // empty.
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Intrinsic;
    e->intrinsic = which;
    e->pos = pos;
    const Type *integer = m_program.types.integer();
    if (at("(")) {
        advance();
        if (!at(")"))
            separated(",", [&] {
                ExprPtr item = parseExpression();
                const Type *t = item->type;
                if (!t->isOrdinal() && !t->isNumeric() && !t->isText())
                    fail(item->pos, QStringLiteral("Write cannot show a '%1'").arg(t->displayName()));
                e->kids.push_back(std::move(item));
                // Adds two entries after each item, given or not, so that entry 3 * i is the item
                // with index i: Write(X:8:2, S) is kept as X, 8, 2, S, -1, -1.
                for (int part = 0; part < 2; ++part) {
                    if (at(":")) {
                        advance();
                        ExprPtr n = parseExpression();
                        requireKind(*n, isIntegerType(n->type), "Integer");
                        e->kids.push_back(std::move(n));
                    } else {
                        e->kids.push_back(literal(Value::ordinal(-1), integer, pos));
                    }
                }
            });
        expect(")");
    }
    measure(*e);
    return e;
}

// Also reads the arguments of CreateFmt. The first operand is the pattern and the rest are the
// items. The brackets are read here and not as a set, so numbers, texts and other ordinals may be
// mixed in them. The pattern is not compared with the items.
Parser::ExprPtr Parser::parseFormat(const Position &pos)
{
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Intrinsic;
    e->intrinsic = Intrinsic::Format;
    e->pos = pos;
    e->type = m_program.types.string();
    expect("(");
    e->kids.push_back(parseExpression());
    requireKind(*e->kids[0], e->kids[0]->type->isText(), "text");
    expect(",");
    expect("[");
    if (!at("]")) {
        separated(",", [&] {
            e->kids.push_back(parseExpression());
            const Type *t = e->kids.back()->type;
            if (!t->isOrdinal() && !t->isNumeric() && !t->isText())
                fail(e->kids.back()->pos, QStringLiteral("Format cannot show a '%1'").arg(t->displayName()));
        });
    }
    expect("]");
    expect(")");
    measure(*e);
    return e;
}

// The result has the operand's type. Not works on Booleans and integers, the signs on numbers.
Parser::ExprPtr Parser::makeUnary(Op op, ExprPtr operand, const Position &pos)
{
    const Type *t = operand->type;
    if (op == Op::Not) {
        if (t->kind != TypeKind::Boolean && !isIntegerType(t))
            fail(pos, QStringLiteral("Operator not applicable to '%1'").arg(t->displayName()));
    } else if (!t->isNumeric()) {
        fail(pos, QStringLiteral("Operator not applicable to '%1'").arg(t->displayName()));
    }
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Unary;
    e->op = op;
    e->pos = pos;
    e->type = t;
    e->kids.push_back(std::move(operand));
    // The depth is checked before the value is computed, and fold needs the operand and type that
    // were set above.
    measure(*e);
    fold(*e);
    return e;
}

// Looks for the result type of the operator with these operand types. No type found means that
// they do not go together, and the one check after the switch reports it. applyBinary later relies
// on this choice.
Parser::ExprPtr Parser::makeBinary(Op op, ExprPtr l, ExprPtr r, const Position &pos)
{
    const Type *lt = l->type;
    const Type *rt = r->type;
    const auto &types = m_program.types;
    const Type *result = nullptr;
    const bool numeric = lt->isNumeric() && rt->isNumeric();
    const bool integers = isIntegerType(lt) && isIntegerType(rt);
    const bool floats = numeric && !integers;
    const bool sets = lt->isSet() && rt->isSet()
        && (lt->kind == TypeKind::EmptySet || rt->kind == TypeKind::EmptySet || isAssignable(lt, rt));
    // Integers are computed in 32 bits, or in 64 if one operand has 64. Two 8-bit operands
    // therefore give a 32-bit result, and 200 + 100 is 300.
    const Type *intResult = (integers && (lt->bits == 64 || rt->bits == 64)) ? types.int64() : types.integer();

    // When one of two sets is the empty constant, the result takes the type of the other, since []
    // has no element type to offer.
    switch (op) {
    case Op::Add:
        if (lt->isText() && rt->isText())
            result = types.string();
        else if (numeric)
            result = floats ? types.floating() : intResult;
        else if (sets)
            result = lt->kind == TypeKind::EmptySet ? rt : lt;
        break;
    case Op::Sub:
    case Op::Mul:
        if (numeric)
            result = floats ? types.floating() : intResult;
        else if (sets)
            result = lt->kind == TypeKind::EmptySet ? rt : lt;
        break;
    case Op::Divide:
        // The / operator gives a float for integers too: 7 / 2 is 3.5, while div truncates.
        if (numeric)
            result = types.floating();
        break;
    case Op::IntDiv:
    case Op::Mod:
    case Op::Shl:
    case Op::Shr:
        if (integers)
            result = intResult;
        break;
    case Op::And:
    case Op::Or:
    case Op::Xor:
        if (lt->kind == TypeKind::Boolean && rt->kind == TypeKind::Boolean)
            result = types.boolean();
        else if (integers)
            result = intResult;
        break;
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
        // Besides numbers and texts, ordinals can be compared if they have the very same type.
        // Sets know no < and >, and dynamic arrays only = and <>, where it is enough that one side
        // can be assigned to the other.
        const bool ordered = numeric || (lt->isText() && rt->isText())
            || (lt->isOrdinal() && lt == rt)
            || (lt->kind == TypeKind::Enum && lt == rt);
        const bool setCompare = sets && (op == Op::Eq || op == Op::Ne || op == Op::Le || op == Op::Ge);
        const bool arrays = lt->kind == TypeKind::DynArray && rt->kind == TypeKind::DynArray
            && (op == Op::Eq || op == Op::Ne) && (isAssignable(lt, rt) || isAssignable(rt, lt));
        if (ordered || setCompare || arrays)
            result = types.boolean();
        break;
    }
    case Op::In:
        // The element types may fit in either direction, and every ordinal may be tested against
        // the empty set.
        if (lt->isOrdinal() && rt->isSet()
            && (rt->kind == TypeKind::EmptySet || isAssignable(rt->element, lt) || isAssignable(lt, rt->element)))
            result = types.boolean();
        break;
    default:
        break;
    }
    if (!result)
        fail(pos, incompatible(lt, rt));

    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Binary;
    e->op = op;
    e->pos = pos;
    e->type = result;
    e->kids.push_back(std::move(l));
    e->kids.push_back(std::move(r));
    measure(*e);
    // With both operands constant the node becomes a constant, so long constant expressions shrink
    // step by step as they are read.
    fold(*e);
    return e;
}

}
