/*
 * Works out what a Pascal type allows (its ordinal range, fields, weight and printed name) and
 * which types may be stored in which. A TypeTable makes the basic types in its constructor and
 * hands out plain pointers to objects it keeps owning, so those pointers end with the table.
 * Aliases point at one shared object, and the assignment checks compare addresses first, so two
 * types made separately differ even with equal content, unless their kind allows more.
 */
#include "pascal/Types.h"

#include <limits>

namespace pascal {

bool Type::isOrdinal() const
{
    return kind == TypeKind::Integer || kind == TypeKind::Boolean || kind == TypeKind::Char
        || kind == TypeKind::Enum;
}

int64_t Type::ordinalLow() const
{
    // Must come before the kind: a Char limited to 'a'..'z' starts at 97, not at 0.
    if (subrange)
        return low;
    switch (kind) {
    case TypeKind::Integer:
        if (!isSigned)
            return 0;
        // 8 bits give -(1 << 7) = -128. 64 bits are apart because 2^63 does not fit an int64_t.
        return bits == 64 ? std::numeric_limits<int64_t>::min() : -(int64_t(1) << (bits - 1));
    default:
        return 0;
    }
}

int64_t Type::ordinalHigh() const
{
    if (subrange)
        return high;
    switch (kind) {
    case TypeKind::Integer:
        // Taken first, since shifting an int64_t by 64 is undefined.
        if (bits == 64)
            return std::numeric_limits<int64_t>::max();
        // A Word gives (1 << 16) - 1 = 65535, a ShortInt (1 << 7) - 1 = 127.
        return isSigned ? (int64_t(1) << (bits - 1)) - 1 : (int64_t(1) << bits) - 1;
    case TypeKind::Boolean:
        return 1;
    case TypeKind::Char:
        return 0xFFFF;
    case TypeKind::Enum:
        // Three members give 0..2; no members give -1, an empty range.
        return int64_t(members.size()) - 1;
    default:
        return 0;
    }
}

int Type::fieldIndex(const QString &fieldName) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    // Callers must test for -1 before using the result as an index.
    return -1;
}

int64_t Type::itemWeight() const
{
    switch (kind) {
    case TypeKind::Record: {
        // Each field takes one place, plus whatever its own type adds below it.
        int64_t sum = int64_t(fields.size());
        for (const Field &f : fields)
            sum += f.type->itemWeight();
        return sum;
    }
    case TypeKind::Array:
        // For array[1..10] of a record with two integers: 10 * (1 + 2) = 30. The 1 is the place of
        // the element itself.
        return (high - low + 1) * (1 + element->itemWeight());
    default:
        // A dynamic array adds nothing here, whatever its elements are.
        return 0;
    }
}

QString Type::displayName() const
{
    if (!name.isEmpty())
        return name;
    switch (kind) {
    case TypeKind::Set:
        return QStringLiteral("set of ") + element->displayName();
    case TypeKind::EmptySet:
        return QStringLiteral("set");
    case TypeKind::Array:
        // Nested types are spelt out from outside in, as in "array[0..3] of set of Byte".
        return QStringLiteral("array[%1..%2] of %3").arg(low).arg(high).arg(element->displayName());
    case TypeKind::DynArray:
        return QStringLiteral("array of ") + element->displayName();
    case TypeKind::Record:
        return QStringLiteral("record");
    case TypeKind::Enum:
        return QStringLiteral("enumeration");
    default:
        return QStringLiteral("?");
    }
}

TypeTable::TypeTable()
{
    m_integer = integerType(QStringLiteral("Integer"), 32, true);
    // An alias adds a name, not a type, so LongInt and Integer compare equal by address.
    m_basicNames.push_back({QStringLiteral("LongInt"), m_integer});
    m_int64 = integerType(QStringLiteral("Int64"), 64, true);
    const Type *cardinal = integerType(QStringLiteral("Cardinal"), 32, false);
    m_basicNames.push_back({QStringLiteral("LongWord"), cardinal});
    m_basicNames.push_back({QStringLiteral("DWord"), cardinal});
    integerType(QStringLiteral("Word"), 16, false);
    integerType(QStringLiteral("SmallInt"), 16, true);
    integerType(QStringLiteral("ShortInt"), 8, true);
    integerType(QStringLiteral("Byte"), 8, false);

    // Unlike integerType, make does not enter the name in m_basicNames, so it is added by hand
    // below.
    m_float = make(TypeKind::Float, QStringLiteral("Double"));
    for (const char *alias : {"Single", "Extended", "Real", "Currency", "TDateTime"})
        m_basicNames.push_back({QString::fromLatin1(alias), m_float});
    m_basicNames.push_back({m_float->name, m_float});

    m_boolean = make(TypeKind::Boolean, QStringLiteral("Boolean"));
    m_basicNames.push_back({m_boolean->name, m_boolean});

    m_char = make(TypeKind::Char, QStringLiteral("Char"));
    for (const char *alias : {"Char", "WideChar", "AnsiChar"})
        m_basicNames.push_back({QString::fromLatin1(alias), m_char});

    // Narrow and wide texts are both held as UTF-16; the local 8-bit code page here is UTF-8, so
    // a narrow text loses nothing on the way.
    m_string = make(TypeKind::String, QStringLiteral("String"));
    for (const char *alias : {"String", "AnsiString", "WideString", "UnicodeString"})
        m_basicNames.push_back({QString::fromLatin1(alias), m_string});

    // Has no name and no entry in m_basicNames; it is reached through emptySet().
    m_emptySet = make(TypeKind::EmptySet);
}

Type *TypeTable::make(TypeKind kind, const QString &name)
{
    // The vector may move its pointers as it grows, but each Type stays where it is, so addresses
    // given out earlier remain valid.
    m_types.push_back(std::make_unique<Type>());
    Type *t = m_types.back().get();
    t->kind = kind;
    t->name = name;
    return t;
}

Type *TypeTable::integerType(const QString &name, int bits, bool isSigned)
{
    Type *t = make(TypeKind::Integer, name);
    t->bits = bits;
    t->isSigned = isSigned;
    m_basicNames.push_back({name, t});
    return t;
}

bool isSubclass(const Type *cls, const Type *ancestor)
{
    // Climbs through the parents by way of element. A null cls or one that is no class ends the
    // loop at once.
    for (const Type *t = cls; t && t->kind == TypeKind::Class; t = t->element)
        if (t == ancestor)
            return true;
    return false;
}

bool isAssignable(const Type *to, const Type *from)
{
    // Enumerations, records and static arrays depend on this test alone, as they fall to the
    // default below.
    if (to == from)
        return true;
    switch (to->kind) {
    case TypeKind::Integer:
        // Width and sign are not compared, so an Int64 passes for a Byte.
        return from->kind == TypeKind::Integer;
    case TypeKind::Float:
        // One way only: an Integer fits a Float, but a Float does not fit an Integer.
        return from->isNumeric();
    case TypeKind::Boolean:
        return from->kind == TypeKind::Boolean;
    case TypeKind::Char:
        return from->kind == TypeKind::Char;
    case TypeKind::String:
        return from->isText();
    case TypeKind::Set:
        // Two integer element types match even as different objects, such as two separate
        // subranges.
        return from->kind == TypeKind::EmptySet
            || (from->kind == TypeKind::Set && (from->element == to->element
                || (from->element->kind == TypeKind::Integer && to->element->kind == TypeKind::Integer)));
    case TypeKind::DynArray:
        // nil has no element type
        return from->kind == TypeKind::DynArray && (from->element == to->element || !from->element);
    case TypeKind::Class:
        return isSubclass(from, to);
    default:
        return false;
    }
}

}
