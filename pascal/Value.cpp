/*
 * Handles the parts of a script value that allocate, share and free memory. Sets and lists live in
 * blocks counted by refs, and the last holder to let go deletes the block. The live totals are
 * kept by hand beside each change of a list's or text's size, so new code that resizes one must
 * adjust them too.
 */
#include "pascal/Value.h"

#include <algorithm>

namespace pascal {

Value::ListData::ListData(bool isShared, std::vector<Value> values)
    : shared(isShared), items(std::move(values))
{
    s_liveItems += int64_t(items.size());
}

Value::ListData::ListData(const ListData &other)
    : shared(other.shared), items(other.items)
{
    s_liveItems += int64_t(items.size());
}

Value::ListData::~ListData()
{
    s_liveItems -= int64_t(items.size());
}

const QString &Value::emptyText()
{
    static const QString empty;
    return empty;
}

const Value::SetBits &Value::emptyBits()
{
    static const SetBits empty;
    return empty;
}

void Value::releaseSlow()
{
    switch (m_kind) {
    case Kind::String:
        s_liveCharacters -= text().size();
        text().~QString();
        break;
    case Kind::Set:
        if (--m_set->refs == 0)
            delete m_set;
        break;
    case Kind::List:
        // An empty dynamic array has no block.
        if (m_list && --m_list->refs == 0)
            delete m_list;
        break;
    default:
        break;
    }
    // Leaves an inline value, so a second release does nothing.
    m_kind = Kind::Empty;
    m_int = 0;
}

void Value::detach()
{
    // The copy starts with refs at 1, for this holder.
    ListData *copy = new ListData(*m_list);
    // Cannot reach 0, as callers detach only when refs is above 1.
    --m_list->refs;
    m_list = copy;
}

Value Value::string(const QString &v)
{
    Value r;
    r.m_kind = Kind::String;
    new (r.m_text) QString(v);
    s_liveCharacters += v.size();
    return r;
}

Value Value::string(QString &&v)
{
    Value r;
    r.m_kind = Kind::String;
    // Counted before the move, which may leave v empty.
    s_liveCharacters += v.size();
    new (r.m_text) QString(std::move(v));
    return r;
}

Value Value::set(const SetBits &bits)
{
    Value r;
    r.m_kind = Kind::Set;
    r.m_set = new SetData;
    r.m_set->bits = bits;
    return r;
}

Value Value::list(std::vector<Value> items)
{
    Value r;
    r.m_kind = Kind::List;
    r.m_list = new ListData(false, std::move(items));
    return r;
}

Value Value::array(std::vector<Value> items)
{
    Value r;
    r.m_kind = Kind::List;
    r.m_list = items.empty() ? nullptr : new ListData(true, std::move(items));
    return r;
}

Value Value::emptyArray()
{
    Value r;
    r.m_kind = Kind::List;
    r.m_list = nullptr;
    return r;
}

void Value::resizeList(size_t count, const Value &filler)
{
    if (m_kind != Kind::List) {
        release();
        m_kind = Kind::List;
        m_list = nullptr;
    }
    if (!m_list) {
        if (count == 0)
            return;
        m_list = new ListData(true, {});
    } else if (m_list->refs > 1) {
        detach();
    }
    const int64_t before = int64_t(m_list->items.size());
    m_list->items.resize(count, filler);
    // The ListData constructors count only the items they start with, so the change is added here.
    s_liveItems += int64_t(m_list->items.size()) - before;
}

Value Value::copyList(size_t from, size_t count) const
{
    std::vector<Value> items;
    const size_t n = size_t(itemCount());
    if (from < n) {
        // With 5 items, from 3 and count 10 give 2; subtracting avoids an overflow of from +
        // count.
        count = std::min(count, n - from);
        items.assign(m_list->items.begin() + std::ptrdiff_t(from), m_list->items.begin() + std::ptrdiff_t(from + count));
    }
    return array(std::move(items));
}

}
