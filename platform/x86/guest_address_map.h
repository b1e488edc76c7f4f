#pragma once
// The bookkeeping of the guest address space: which ranges are free and which blocks exist.
// It knows nothing of the processor; CGuestMachine maps what it hands out.

#include <cstdint>
#include <map>

class CGuestAddressMap {
public:
    static constexpr uint32_t kPageSize = 4096;

    struct SBlock {
        uint32_t size = 0;   // bytes asked for
        uint32_t mapped = 0; // whole pages mapped for the guest
        uint8_t* host = nullptr;
        uint32_t protection = 0;
        uint8_t kind = 0;
    };

    // Manages [begin, end); both page-aligned.
    CGuestAddressMap(uint32_t begin, uint32_t end);

    // Reserves a range for `mapped` bytes (a page multiple) followed by one unmapped guard page;
    // returns its address, or 0 when no free range is large enough.
    uint32_t Reserve(uint32_t mapped);
    // Gives back the range reserved at `address` for `mapped` bytes, joining free neighbours.
    void Release(uint32_t address, uint32_t mapped);

    void Add(uint32_t address, const SBlock& block) { m_blocks[address] = block; }
    void Remove(uint32_t address) { m_blocks.erase(address); }
    SBlock* Find(uint32_t address); // the block starting at address
    // The block whose mapped pages contain [address, address + size), with its start address.
    const SBlock* Containing(uint32_t address, uint32_t size, uint32_t* start) const;
    const std::map<uint32_t, SBlock>& Blocks() const { return m_blocks; }

    static uint32_t RoundToPages(uint32_t size);

private:
    std::map<uint32_t, uint32_t> m_free; // start -> length
    std::map<uint32_t, SBlock> m_blocks;
};
