#include "pascal/SlotStack.h"

#include <algorithm>

namespace pascal {

Value *SlotStack::pushOnNextBlock(size_t count)
{
    const size_t next = m_blocks.empty() ? 0 : m_block + 1;
    if (next == m_blocks.size())
        m_blocks.emplace_back();
    Block &block = m_blocks[next];
    // A block above the top holds nothing, so one too small for this call is simply replaced.
    if (block.size < count) {
        block.size = std::max(BlockSize, count);
        block.places = std::make_unique<Value[]>(block.size);
    }
    m_block = next;
    m_top = count;
    return block.places.get();
}

}
