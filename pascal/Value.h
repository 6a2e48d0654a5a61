#pragma once

#include <QString>

#include <bitset>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace pascal {

// A script value. Ordinals (integers, Booleans, characters, enumeration members) share one
// representation; the static type known to the compiler says how to read them.
//
// The value is small: a tag and either a number, a text, or a pointer to a shared block (set or
// list). Numbers cost no allocation and no counting. Records and static arrays are lists with
// value semantics: they share their block until one of the holders changes it, which then gets
// its own copy. Dynamic arrays are lists with reference semantics, as in Delphi: every holder
// sees the same items, and only SetLength gives a holder a copy of its own.
class Value
{
public:
    enum class Kind : uint8_t { Empty, Ordinal, Float, String, Set, List };
    using SetBits = std::bitset<256>;

    Value() : m_int(0) {}
    Value(const Value &other) { copyFrom(other); }
    Value(Value &&other) noexcept { moveFrom(other); }
    Value &operator=(const Value &other)
    {
        if (this != &other) {
            Value temp(other);
            release();
            moveFrom(temp);
        }
        return *this;
    }
    Value &operator=(Value &&other) noexcept
    {
        if (this != &other) {
            release();
            moveFrom(other);
        }
        return *this;
    }
    ~Value() { release(); }

    static Value ordinal(int64_t v)
    {
        Value r;
        r.m_kind = Kind::Ordinal;
        r.m_int = v;
        return r;
    }
    static Value boolean(bool v) { return ordinal(v ? 1 : 0); }
    static Value floating(double v)
    {
        Value r;
        r.m_kind = Kind::Float;
        r.m_float = v;
        return r;
    }
    static Value string(const QString &v);
    static Value string(QString &&v);
    static Value set(const SetBits &bits);
    // A record or a static array: copied (lazily) on assignment.
    static Value list(std::vector<Value> items);
    // A dynamic array: assignment shares the items.
    static Value array(std::vector<Value> items);
    // An empty dynamic array (nil).
    static Value emptyArray();

    Kind kind() const { return m_kind; }
    int64_t toInt() const { return m_kind == Kind::Float ? int64_t(m_float) : (isInline() ? m_int : 0); }
    bool toBool() const { return toInt() != 0; }
    double toFloat() const { return m_kind == Kind::Float ? m_float : double(toInt()); }
    const QString &toString() const { return m_kind == Kind::String ? text() : emptyText(); }
    const SetBits &bits() const { return m_kind == Kind::Set ? m_set->bits : emptyBits(); }

    // Dynamic arrays and lists of the same block are the same array.
    bool sameList(const Value &other) const { return m_kind == Kind::List && other.m_kind == Kind::List && m_list == other.m_list; }
    bool isReferenceList() const { return m_kind == Kind::List && (!m_list || m_list->shared); }

    int itemCount() const { return m_kind == Kind::List && m_list ? int(m_list->items.size()) : 0; }
    const Value &item(int index) const { return m_list->items[size_t(index)]; }
    // Write access: a record or static array shared with another holder is copied first.
    Value &item(int index)
    {
        if (!m_list->shared && m_list->refs > 1)
            detach();
        return m_list->items[size_t(index)];
    }
    // Grows or shrinks a dynamic array, filling new places with copies of filler; the array
    // no longer shares its items with any other holder afterwards.
    void resizeList(size_t count, const Value &filler);
    // A dynamic array holding its own copy of the items (Copy on an array).
    Value copyList(size_t from, size_t count) const;

    // Releases a text, set or list held; a number stays, since nothing counts it.
    void clear()
    {
        release();
    }
    void setOrdinal(int64_t v)
    {
        if (!isInline())
            release();
        m_kind = Kind::Ordinal;
        m_int = v;
    }
    // Changes the text in place; the count of live characters follows its length.
    template <class Edit>
    void editString(Edit edit)
    {
        if (m_kind != Kind::String) {
            release();
            new (m_text) QString();
            m_kind = Kind::String;
        }
        QString &s = text();
        const int64_t before = s.size();
        edit(s);
        countCharacters(int64_t(s.size()) - before);
    }
    // Appends to the text in place (s := s + x).
    void append(const QString &tail)
    {
        editString([&tail](QString &s) { s += tail; });
    }

    // Items held by every list alive, and characters held by every text alive, in the running
    // thread; the runtime compares them against its memory budget.
    static int64_t liveItems() { return s_liveItems; }
    static int64_t liveCharacters() { return s_liveCharacters; }

private:
    struct SetData
    {
        int refs = 1;
        SetBits bits;
    };
    struct ListData
    {
        int refs = 1;
        bool shared = false;
        std::vector<Value> items;
        ListData(bool isShared, std::vector<Value> values);
        ListData(const ListData &other);
        ~ListData();
    };

    bool isInline() const { return m_kind <= Kind::Float; }
    QString &text() { return *std::launder(reinterpret_cast<QString *>(m_text)); }
    const QString &text() const { return *std::launder(reinterpret_cast<const QString *>(m_text)); }
    static const QString &emptyText();
    static const SetBits &emptyBits();

    void copyFrom(const Value &other)
    {
        m_kind = other.m_kind;
        switch (m_kind) {
        case Kind::String:
            new (m_text) QString(other.text());
            countCharacters(text().size());
            break;
        case Kind::Set:
            m_set = other.m_set;
            ++m_set->refs;
            break;
        case Kind::List:
            m_list = other.m_list;
            if (m_list)
                ++m_list->refs;
            break;
        default:
            m_int = other.m_int;
            break;
        }
    }
    void moveFrom(Value &other) noexcept
    {
        m_kind = other.m_kind;
        if (m_kind == Kind::String) {
            new (m_text) QString(std::move(other.text()));
            other.text().~QString();
        } else {
            m_int = other.m_int;
            m_ptr = other.m_ptr;
        }
        other.m_kind = Kind::Empty;
        other.m_int = 0;
    }
    void release()
    {
        if (!isInline())
            releaseSlow();
    }
    void releaseSlow();
    void detach();
    static void countCharacters(int64_t delta) { s_liveCharacters += delta; }

    // The engine runs a script on one thread; counting per thread needs no atomic operation.
    // Defined here so that the runtime reads them at every statement without a call.
    static inline thread_local int64_t s_liveItems = 0;
    static inline thread_local int64_t s_liveCharacters = 0;

    Kind m_kind = Kind::Empty;
    union {
        int64_t m_int;
        double m_float;
        SetData *m_set;
        ListData *m_list;
        void *m_ptr;
        alignas(QString) unsigned char m_text[sizeof(QString)];
    };
};

}
