#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pascal {

// Class: an exception class, seen as a record of its message and class name; element is its parent.
enum class TypeKind { Integer, Float, Boolean, Char, String, Enum, Set, Record, Array, DynArray, EmptySet, Class };

struct Type;

struct Field
{
    QString name;
    const Type *type = nullptr;
};

struct Type
{
    TypeKind kind = TypeKind::Integer;
    QString name;
    int bits = 32;          // integers
    bool isSigned = true;   // integers
    std::vector<QString> members;  // enumerations
    const Type *element = nullptr; // sets and arrays
    int64_t low = 0;        // static arrays and subranges
    int64_t high = -1;
    bool subrange = false;  // an integer or character type limited to low..high
    std::vector<Field> fields;     // records

    bool isOrdinal() const;
    bool isNumeric() const { return kind == TypeKind::Integer || kind == TypeKind::Float; }
    bool isText() const { return kind == TypeKind::String || kind == TypeKind::Char; }
    bool isSet() const { return kind == TypeKind::Set || kind == TypeKind::EmptySet; }
    int64_t ordinalLow() const;
    int64_t ordinalHigh() const;
    int fieldIndex(const QString &fieldName) const;
    // Places a value of this type takes in lists, for the size limits of static arrays.
    int64_t itemWeight() const;
    QString displayName() const;
};

// Owns every type of one compilation; the basic types are made once per compilation too, so a
// program never points into another one's types.
class TypeTable
{
public:
    TypeTable();
    Type *make(TypeKind kind, const QString &name = QString());

    const Type *integer() const { return m_integer; }
    const Type *int64() const { return m_int64; }
    const Type *floating() const { return m_float; }
    const Type *boolean() const { return m_boolean; }
    const Type *character() const { return m_char; }
    const Type *string() const { return m_string; }
    const Type *emptySet() const { return m_emptySet; }

    // The basic types under every name the dialect knows them by.
    std::vector<std::pair<QString, const Type *>> basicNames() const { return m_basicNames; }

private:
    Type *integerType(const QString &name, int bits, bool isSigned);

    std::vector<std::unique_ptr<Type>> m_types;
    std::vector<std::pair<QString, const Type *>> m_basicNames;
    const Type *m_integer = nullptr;
    const Type *m_int64 = nullptr;
    const Type *m_float = nullptr;
    const Type *m_boolean = nullptr;
    const Type *m_char = nullptr;
    const Type *m_string = nullptr;
    const Type *m_emptySet = nullptr;
};

// Whether the exception class cls is ancestor itself or derives from it.
bool isSubclass(const Type *cls, const Type *ancestor);
// Whether a value of type from may be stored where to is expected.
bool isAssignable(const Type *to, const Type *from);

}
