#pragma once

#include "pascal/Value.h"

#include <memory>
#include <vector>

namespace pascal {

// The places (parameters, Result, locals) of the running calls, one run of places per call.
// Blocks never move once made, so a var parameter's reference into a caller's places stays valid
// while further calls come and go; once the deepest call of a run has been made, calls allocate
// nothing.
class SlotStack
{
public:
    struct Mark
    {
        size_t block = 0;
        size_t top = 0;
    };

    // count empty places; before receives what pop needs to give them back.
    Value *push(size_t count, Mark *before)
    {
        *before = Mark{m_block, m_top};
        if (m_block < m_blocks.size() && m_top + count <= m_blocks[m_block].size) {
            Value *places = m_blocks[m_block].places.get() + m_top;
            m_top += count;
            return places;
        }
        return pushOnNextBlock(count);
    }
    // Releases the texts and lists in the places of the last push and frees the places.
    void pop(Value *places, size_t count, const Mark &before)
    {
        for (size_t i = 0; i < count; ++i)
            places[i].clear();
        m_block = before.block;
        m_top = before.top;
    }

private:
    static constexpr size_t BlockSize = 16 * 1024;

    struct Block
    {
        std::unique_ptr<Value[]> places;
        size_t size = 0;
    };

    Value *pushOnNextBlock(size_t count);

    std::vector<Block> m_blocks;
    size_t m_block = 0;
    size_t m_top = 0;
};

}
