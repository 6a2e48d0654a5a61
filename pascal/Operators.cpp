/*
 * Computes operators, conversions and default values from operand values and their static types.
 * The caller must have checked those types beforehand: the type's kind picks the case, and a wrong
 * pair of operands is not reported here. applyBinary sorts out comparisons and membership first,
 * since they depend on the operand types, and then goes by the result type to text, set, Boolean,
 * float or integer arithmetic. No state is kept between calls, so the same rules serve for folding
 * constants in the parser. Division by zero and overlong texts leave as ScriptError.
 */
#include "pascal/Operators.h"

#include <algorithm>
#include <cmath>

namespace pascal {

// Builds the value recursively. A record or class becomes a list with one item per field in the
// order of the type's fields, so a field's index is also the index of its item. A static array
// gets one default element copied high - low + 1 times: bounds 3..5 give 3 items.
Value defaultValue(const Type *type)
{
    switch (type->kind) {
    case TypeKind::Float:
        return Value::floating(0.0);
    case TypeKind::String:
        return Value::string(QString());
    case TypeKind::Set:
    case TypeKind::EmptySet:
        return Value::set({});
    case TypeKind::Class:
    case TypeKind::Record: {
        std::vector<Value> items;
        items.reserve(type->fields.size());
        for (const Field &f : type->fields)
            items.push_back(defaultValue(f.type));
        return Value::list(std::move(items));
    }
    case TypeKind::Array:
        return Value::list(std::vector<Value>(size_t(type->high - type->low + 1), defaultValue(type->element)));
    case TypeKind::DynArray:
        return Value::emptyArray();
    default:
        return Value::ordinal(0);
    }
}

// A Char value is held as its ordinal, so it needs its type to become a text of one character.
// Text operations go through here to let characters and strings mix.
QString textOf(const Value &v, const Type *type)
{
    if (type->kind == TypeKind::Char)
        return QString(QChar(char16_t(v.toInt())));
    return v.toString();
}

// Expects a pair of types that passed the assignability check. Integers are wrapped to the
// target's width, so 300 stored into an unsigned 8-bit type becomes 44.
Value convert(const Value &v, const Type *from, const Type *to)
{
    switch (to->kind) {
    case TypeKind::Integer:
        return Value::ordinal(wrapInteger(v.toInt(), to));
    case TypeKind::Float:
        return Value::floating(v.toFloat());
    case TypeKind::String:
        return from->kind == TypeKind::Char ? Value::string(textOf(v, from)) : v;
    default:
        return v;
    }
}

// Texts and floats are dealt with first, because the rest works on the ordinal alone. Integer
// targets wrap to their width, and other ordinal kinds take the number as it is.
Value cast(const Value &v, const Type *from, const Type *to)
{
    if (to->kind == TypeKind::String)
        return Value::string(textOf(v, from));
    if (to->kind == TypeKind::Float)
        return Value::floating(v.toFloat());
    const int64_t ordinal = v.toInt();
    if (to->kind == TypeKind::Integer)
        return Value::ordinal(wrapInteger(ordinal, to));
    // Characters are 16-bit units, so higher bits are dropped: 65601 becomes 65, the letter A.
    if (to->kind == TypeKind::Char)
        return Value::ordinal(int64_t(uint16_t(ordinal)));
    return Value::ordinal(ordinal);
}

QString scientificText(double d, int64_t width)
{
    if (std::isnan(d))
        return QStringLiteral("Nan");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    // Seven places go to the sign or space, the point, the E, the exponent's sign and its three
    // digits. A width of 10 leaves 3 digits, as in " 1.50E+000". At least 2 digits are shown even
    // when the width is too small for them.
    const int digits = width < 0 ? 17 : int(std::clamp<int64_t>(width - 7, 2, 17));
    QString s = QString::number(d, 'E', digits - 1);
    const int ePos = int(s.indexOf(QLatin1Char('E')));
    // Skips the E and the sign. The exponent arrives with two digits at the least and is padded to
    // three, so 05 becomes 005.
    QString exponent = s.mid(ePos + 2);
    while (exponent.size() < 3)
        exponent.prepend(QLatin1Char('0'));
    s = s.left(ePos + 2) + exponent;
    return d < 0 ? s : QLatin1Char(' ') + s;
}

// Rounds to precision digits first and lays out the digits afterwards, so a carry is already in
// the exponent: 9.99 at precision 2 becomes 1.0e+01 and then 10. With digits 12345 and exponent 3
// the point goes after the fourth digit, 1234.5; digits 12 with exponent 3 gain two zeros, 1200;
// digit 5 with exponent -2 gives 0.05. Precision must be at least 1.
QString floatText(double v, int precision)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0.0)
        return QStringLiteral("0");
    // d.ddddE+xx with the requested significant digits, then trailing zeros dropped.
    const QString e = QString::number(std::fabs(v), 'e', precision - 1);
    const int ePos = int(e.indexOf(QLatin1Char('e')));
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out;
    if (exponent < -4 || exponent >= precision) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        out = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else if (digits.size() <= exponent + 1) {
        out = digits + QString(exponent + 1 - int(digits.size()), QLatin1Char('0'));
    } else {
        out = digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    }
    return v < 0 ? QLatin1Char('-') + out : out;
}

// Takes the length and not the text, so that a caller can test the sum before building the result.
// A length equal to the limit passes.
void checkStringLength(int64_t length)
{
    if (length > ScriptEngine::MaxStringLength)
        throw ScriptError(QStringLiteral("String longer than the limit of %1 characters")
                              .arg(ScriptEngine::MaxStringLength));
}

Value applyUnary(Op op, const Value &v, const Type *type)
{
    switch (op) {
    case Op::Neg:
        if (type->kind == TypeKind::Float)
            return Value::floating(-v.toFloat());
        // Negates in unsigned arithmetic, because negating the lowest 64-bit integer as a signed
        // number is undefined in C++. That value comes back unchanged.
        return Value::ordinal(int64_t(0 - uint64_t(v.toInt())));
    case Op::Not:
        if (type->kind == TypeKind::Boolean)
            return Value::boolean(!v.toBool());
        // For integers the operator flips the bits: not 5 is -6.
        return Value::ordinal(~v.toInt());
    default:
        return v;
    }
}

namespace {

// Returns -1, 0 or 1. Two texts compare case-sensitively by character code, with a Char widened to
// a text; one float operand is enough to compare both as floats; everything else compares by
// ordinal.
int compareValues(const Value &l, const Type *lt, const Value &r, const Type *rt)
{
    if (lt->isText() && rt->isText()) {
        const int c = textOf(l, lt).compare(textOf(r, rt));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (lt->kind == TypeKind::Float || rt->kind == TypeKind::Float) {
        const double a = l.toFloat(), b = r.toFloat();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const int64_t a = l.toInt(), b = r.toInt();
    return a < b ? -1 : (a > b ? 1 : 0);
}

Value compare(Op op, const Value &l, const Type *lt, const Value &r, const Type *rt)
{
    if (lt->isSet()) {
        // On sets <= asks whether the left set has no member outside the right one, so [1, 2] <=
        // [1, 2, 3] holds. The parser lets only =, <>, <= and >= through for sets, which leaves >=
        // for the default case.
        const Value::SetBits &a = l.bits(), &b = r.bits();
        switch (op) {
        case Op::Eq: return Value::boolean(a == b);
        case Op::Ne: return Value::boolean(a != b);
        case Op::Le: return Value::boolean((a & ~b).none());
        default: return Value::boolean((b & ~a).none());
        }
    }
    if (lt->kind == TypeKind::DynArray) {
        // Dynamic arrays compare by identity, not item by item. Two empty arrays count as equal
        // even if they are different lists, which makes a comparison with nil a test for
        // emptiness.
        const bool same = (l.itemCount() == 0 && r.itemCount() == 0) || l.sameList(r);
        return Value::boolean(op == Op::Eq ? same : !same);
    }
    const int c = compareValues(l, lt, r, rt);
    switch (op) {
    case Op::Eq: return Value::boolean(c == 0);
    case Op::Ne: return Value::boolean(c != 0);
    case Op::Lt: return Value::boolean(c < 0);
    case Op::Le: return Value::boolean(c <= 0);
    case Op::Gt: return Value::boolean(c > 0);
    default: return Value::boolean(c >= 0);
    }
}

Value floatOp(Op op, double a, double b)
{
    switch (op) {
    case Op::Add: return Value::floating(a + b);
    case Op::Sub: return Value::floating(a - b);
    case Op::Mul: return Value::floating(a * b);
    default:
        if (b == 0.0)
            throw ScriptError(QStringLiteral("Floating point division by zero"), QStringLiteral("EZeroDivide"));
        return Value::floating(a / b);
    }
}

// Integer arithmetic wraps around like the machine's, never undefined. Shifts work in the width
// of the result: 32 bits for Integer operands, whose shift counts are taken modulo 32.
Value intOp(Op op, int64_t a, int64_t b, int bits)
{
    // Unsigned copies make overflow well defined. The width in bits matters to the shifts alone;
    // sums and products keep their 64-bit result, and narrowing to a type happens in wrapInteger.
    const uint64_t ua = uint64_t(a), ub = uint64_t(b);
    switch (op) {
    case Op::Add: return Value::ordinal(int64_t(ua + ub));
    case Op::Sub: return Value::ordinal(int64_t(ua - ub));
    case Op::Mul: return Value::ordinal(int64_t(ua * ub));
    case Op::IntDiv:
    case Op::Mod:
        if (b == 0)
            throw ScriptError(QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
        // The lowest 64-bit integer divided by -1 does not fit and would be undefined, for the
        // remainder too. Negating in unsigned arithmetic wraps instead, and the remainder is 0 for
        // every dividend.
        if (b == -1)
            return Value::ordinal(op == Op::Mod ? 0 : int64_t(0 - ua));
        // Division truncates toward zero and the remainder takes the sign of the dividend: -7 div
        // 2 is -3 and -7 mod 2 is -1.
        return Value::ordinal(op == Op::Mod ? a % b : a / b);
    case Op::And: return Value::ordinal(a & b);
    case Op::Or: return Value::ordinal(a | b);
    case Op::Xor: return Value::ordinal(a ^ b);
    case Op::Shl:
        // Masking the count keeps the C++ shift defined: in 32 bits, 1 shl 33 is 1 shl 1, which is
        // 2.
        if (bits <= 32)
            return Value::ordinal(int64_t(int32_t(uint32_t(ua) << (b & 31))));
        return Value::ordinal(int64_t(ua << (b & 63)));
    default:
        // Shifts in zeros from the left, also for negative numbers: in 32 bits, -1 shr 28 is 15.
        if (bits <= 32)
            return Value::ordinal(int64_t(int32_t(uint32_t(ua) >> (b & 31))));
        return Value::ordinal(int64_t(ua >> (b & 63)));
    }
}

}

Value applyBinary(Op op, const Value &l, const Type *lt, const Value &r, const Type *rt,
                  const Type *resultType)
{
    switch (op) {
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
        return compare(op, l, lt, r, rt);
    // A number outside 0..255 is simply not a member. The range test must come first, since
    // testing a bit past the end of the bitset throws.
    case Op::In: {
        const int64_t e = l.toInt();
        return Value::boolean(e >= 0 && e < 256 && r.bits().test(size_t(e)));
    }
    default:
        break;
    }
    switch (resultType->kind) {
    case TypeKind::String: {
        const QString a = textOf(l, lt), b = textOf(r, rt);
        // Checked before the two texts are joined, so a result over the limit is not built at all.
        checkStringLength(int64_t(a.size()) + b.size());
        return Value::string(a + b);
    }
    case TypeKind::Set:
    case TypeKind::EmptySet:
        switch (op) {
        case Op::Add: return Value::set(l.bits() | r.bits());
        case Op::Sub: return Value::set(l.bits() & ~r.bits());
        default: return Value::set(l.bits() & r.bits());
        }
    // Both operands have been evaluated by now, so and and or cannot skip the right one here. The
    // default case is xor.
    case TypeKind::Boolean:
        switch (op) {
        case Op::And: return Value::boolean(l.toBool() && r.toBool());
        case Op::Or: return Value::boolean(l.toBool() || r.toBool());
        default: return Value::boolean(l.toBool() != r.toBool());
        }
    case TypeKind::Float:
        return floatOp(op, l.toFloat(), r.toFloat());
    default:
        return intOp(op, l.toInt(), r.toInt(), resultType->bits);
    }
}

}
