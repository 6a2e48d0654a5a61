#pragma once

#include <QString>

#include <bitset>
#include <utility>
#include <cstdint>
#include <vector>

namespace pascal {

// A script value. Ordinals (integers, Booleans, characters, enumeration members) share one
// representation; the static type known to the compiler says how to read them. Records and
// arrays are lists of items and are copied on assignment, as Pascal wants.
class Value
{
public:
    enum class Kind { Empty, Ordinal, Float, String, Set, List };
    using SetBits = std::bitset<256>;

    Value() = default;
    Value(const Value &other);
    Value(Value &&other) noexcept;
    Value &operator=(const Value &other);
    Value &operator=(Value &&other) noexcept;
    ~Value();

    static Value ordinal(int64_t v);
    static Value boolean(bool v) { return ordinal(v ? 1 : 0); }
    static Value floating(double v);
    static Value string(const QString &v);
    static Value set(const SetBits &bits);
    static Value list(std::vector<Value> items);

    Kind kind() const { return m_kind; }
    int64_t toInt() const;
    bool toBool() const { return toInt() != 0; }
    double toFloat() const;
    const QString &toString() const { return m_string; }
    const SetBits &bits() const { return m_set; }

    int itemCount() const { return int(m_items.size()); }
    const Value &item(int index) const { return m_items[size_t(index)]; }
    Value &item(int index) { return m_items[size_t(index)]; }
    // Grows or shrinks a list, filling new places with copies of filler.
    void resizeList(size_t count, const Value &filler);

    void setOrdinal(int64_t v) { m_kind = Kind::Ordinal; m_int = v; }
    // Changes the text in place; the count of live characters follows its length.
    template <class Edit>
    void editString(Edit edit)
    {
        const int64_t before = m_string.size();
        edit(m_string);
        countCharacters(int64_t(m_string.size()) - before);
    }

    // Items held by every list alive, and characters held by every text alive; the runtime
    // compares them against its memory budget.
    static int64_t liveItems();
    static int64_t liveCharacters();

private:
    void release();
    static void countCharacters(int64_t delta);

    Kind m_kind = Kind::Empty;
    int64_t m_int = 0;
    double m_float = 0.0;
    QString m_string;
    SetBits m_set;
    std::vector<Value> m_items;
};

}
