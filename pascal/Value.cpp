#include "pascal/Value.h"

#include <atomic>

namespace pascal {

namespace {
std::atomic<int64_t> g_liveItems{0};
std::atomic<int64_t> g_liveCharacters{0};
}

Value::Value(const Value &other)
    : m_kind(other.m_kind), m_int(other.m_int), m_float(other.m_float), m_string(other.m_string),
      m_set(other.m_set), m_items(other.m_items)
{
    g_liveItems += int64_t(m_items.size());
    g_liveCharacters += int64_t(m_string.size());
}

Value::Value(Value &&other) noexcept
    : m_kind(other.m_kind), m_int(other.m_int), m_float(other.m_float),
      m_string(std::exchange(other.m_string, QString())), m_set(other.m_set), m_items(std::move(other.m_items))
{
    other.m_items.clear();
}

Value &Value::operator=(const Value &other)
{
    if (this != &other) {
        std::vector<Value> items = other.m_items;
        g_liveItems += int64_t(items.size());
        g_liveCharacters += int64_t(other.m_string.size());
        release();
        m_kind = other.m_kind;
        m_int = other.m_int;
        m_float = other.m_float;
        m_string = other.m_string;
        m_set = other.m_set;
        m_items = std::move(items);
    }
    return *this;
}

Value &Value::operator=(Value &&other) noexcept
{
    if (this != &other) {
        std::vector<Value> items = std::move(other.m_items);
        other.m_items.clear();
        release();
        m_kind = other.m_kind;
        m_int = other.m_int;
        m_float = other.m_float;
        m_string = std::exchange(other.m_string, QString());
        m_set = other.m_set;
        m_items = std::move(items);
    }
    return *this;
}

Value::~Value()
{
    release();
}

void Value::release()
{
    g_liveItems -= int64_t(m_items.size());
    m_items.clear();
    g_liveCharacters -= int64_t(m_string.size());
    m_string.clear();
}

Value Value::ordinal(int64_t v)
{
    Value r;
    r.m_kind = Kind::Ordinal;
    r.m_int = v;
    return r;
}

Value Value::floating(double v)
{
    Value r;
    r.m_kind = Kind::Float;
    r.m_float = v;
    return r;
}

Value Value::string(const QString &v)
{
    Value r;
    r.m_kind = Kind::String;
    r.m_string = v;
    g_liveCharacters += int64_t(v.size());
    return r;
}

Value Value::set(const SetBits &bits)
{
    Value r;
    r.m_kind = Kind::Set;
    r.m_set = bits;
    return r;
}

Value Value::list(std::vector<Value> items)
{
    Value r;
    r.m_kind = Kind::List;
    g_liveItems += int64_t(items.size());
    r.m_items = std::move(items);
    return r;
}

int64_t Value::toInt() const
{
    return m_kind == Kind::Float ? int64_t(m_float) : m_int;
}

double Value::toFloat() const
{
    return m_kind == Kind::Float ? m_float : double(m_int);
}

void Value::resizeList(size_t count, const Value &filler)
{
    m_kind = Kind::List;
    const int64_t before = int64_t(m_items.size());
    m_items.resize(count, filler);
    g_liveItems += int64_t(m_items.size()) - before;
}

int64_t Value::liveItems()
{
    return g_liveItems;
}

int64_t Value::liveCharacters()
{
    return g_liveCharacters;
}

void Value::countCharacters(int64_t delta)
{
    g_liveCharacters += delta;
}

}
