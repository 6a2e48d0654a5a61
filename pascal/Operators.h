#pragma once

#include "pascal/Ast.h"

namespace pascal {

// Value rules shared by the parser (constant folding) and the interpreter. Every operation
// takes the static types that the parser checked; failures throw ScriptError.

Value defaultValue(const Type *type);
// An integer brought into the range of its type, as the machine's arithmetic does.
inline int64_t wrapInteger(int64_t v, const Type *type)
{
    if (type->kind != TypeKind::Integer)
        return v;
    switch (type->bits) {
    case 8:
        return type->isSigned ? int64_t(int8_t(v)) : int64_t(uint8_t(v));
    case 16:
        return type->isSigned ? int64_t(int16_t(v)) : int64_t(uint16_t(v));
    case 32:
        return type->isSigned ? int64_t(int32_t(v)) : int64_t(uint32_t(v));
    default:
        return v;
    }
}
// Converts a value of type from to an assignable type to (widening, characters to texts).
Value convert(const Value &v, const Type *from, const Type *to);
// An explicit cast between ordinal types, or of a text to a text.
Value cast(const Value &v, const Type *from, const Type *to);
QString textOf(const Value &v, const Type *type);
Value applyUnary(Op op, const Value &v, const Type *type);
Value applyBinary(Op op, const Value &l, const Type *lt, const Value &r, const Type *rt,
                  const Type *resultType);
void checkStringLength(int64_t length);
// A float as Delphi's FloatToStr shows it: up to precision significant digits, the shortest
// form, and an exponent (1E20, 1E-5) when the number is very large or very small.
QString floatText(double v, int precision);
// A float as Write shows it without decimals: " d.ddddddddddddddE+ddd", the digits that fit in
// width (all of them for a width below zero).
QString scientificText(double d, int64_t width);

}
