// Sound memory: its size, and the pool of free blocks whose headers live in
// it. Each 32-bit value is kept as four bytes, least significant first.
#include "tools/init/gf1/gf1.h"

namespace {

constexpr uint32_t KB = 1024;
constexpr uint16_t MOST_KB = 1024;
constexpr uint8_t SIZE_PROBE = 0xAA;

constexpr uint32_t BLOCK_ALIGN = 32;
constexpr uint32_t HEADER_SIZE = 12;
constexpr uint32_t NEXT_FIELD = 0;
constexpr uint32_t PREVIOUS_FIELD = 4;
constexpr uint32_t SIZE_FIELD = 8;

constexpr uint32_t BANK_SIZE = 0x40000;
constexpr uint32_t BANK_RESERVE = 0x20;  // the first bytes of every bank stay out of the pool
constexpr uint32_t BANK_BLOCK = BANK_SIZE - BANK_RESERVE;

// The free blocks of the banks above the first, highest first: laid out when
// the free space reaches past the threshold.
struct BankBlock {
    uint32_t above;
    uint32_t address;
};

constexpr BankBlock UPPER_BANKS[] = {
    {3 * BANK_SIZE, 3 * BANK_SIZE + BANK_RESERVE},
    {2 * BANK_SIZE, 2 * BANK_SIZE + BANK_RESERVE},
    {0, BANK_SIZE + BANK_RESERVE},
};

uint8_t Peek(uint32_t address) { return GF1Peek(gf1State.basePort, address); }
void Poke(uint32_t address, uint8_t value) { GF1Poke(gf1State.basePort, address, value); }

uint32_t PeekLong(uint32_t address)
{
    uint32_t value = 0;
    for (uint8_t i = 4; i-- > 0;)
        value = value << 8 | Peek(address + i);
    return value;
}

void PokeLong(uint32_t address, uint32_t value)
{
    for (uint8_t i = 0; i < 4; i++, value >>= 8)
        Poke(address + i, static_cast<uint8_t>(value));
}

uint32_t Next(uint32_t block) { return PeekLong(block + NEXT_FIELD); }
uint32_t Previous(uint32_t block) { return PeekLong(block + PREVIOUS_FIELD); }
uint32_t SizeOf(uint32_t block) { return PeekLong(block + SIZE_FIELD); }
void SetNext(uint32_t block, uint32_t next) { PokeLong(block + NEXT_FIELD, next); }
void SetPrevious(uint32_t block, uint32_t previous) { PokeLong(block + PREVIOUS_FIELD, previous); }
void SetSize(uint32_t block, uint32_t size) { PokeLong(block + SIZE_FIELD, size); }

void WriteHeader(uint32_t block, uint32_t next, uint32_t previous, uint32_t size)
{
    SetNext(block, next);
    SetPrevious(block, previous);
    SetSize(block, size);
}

uint32_t RoundUp(uint32_t size) { return (size + BLOCK_ALIGN - 1) & ~(BLOCK_ALIGN - 1); }

// The next field of the block before, or the pool head for the first block.
void LinkFrom(uint32_t previous, uint32_t block)
{
    if (previous)
        SetNext(previous, block);
    else
        gf1State.poolHead = block;
}

void Unlink(uint32_t block)
{
    uint32_t next = Next(block);
    uint32_t previous = Previous(block);
    if (next)
        SetPrevious(next, previous);
    LinkFrom(previous, next);
}

// Puts a block into the list, which is not empty, in address order.
void Insert(uint32_t address, uint32_t size)
{
    for (uint32_t block = gf1State.poolHead;; block = Next(block)) {
        if (address < block) {
            uint32_t previous = Previous(block);
            LinkFrom(previous, address);
            WriteHeader(address, block, previous, size);
            SetPrevious(block, address);
            return;
        }
        if (Next(block) == 0) {
            SetNext(block, address);
            WriteHeader(address, 0, block, size);
            return;
        }
    }
}

}  // namespace

uint16_t SizeSoundMemory()
{
    uint16_t base = gf1State.basePort;
    uint8_t kept = GF1Peek(base, 0);
    GF1Poke(base, 0, SIZE_PROBE);
    if (GF1Peek(base, 0) != SIZE_PROBE)
        return 0;
    GF1Poke(base, 0, 0);
    uint16_t kb;
    for (kb = 1; kb < MOST_KB; kb++) {
        uint32_t address = kb * KB;
        uint8_t byte = GF1Peek(base, address);
        GF1Poke(base, address, SIZE_PROBE);
        // Memory that repeats above its size ends where the probe lands on
        // address 0; looked at before the byte is put back, which would hide it.
        if (GF1Peek(base, 0) != 0 || GF1Peek(base, address) != SIZE_PROBE)
            break;
        GF1Poke(base, address, byte);
    }
    GF1Poke(base, 0, kept);
    return kb;
}

Gf1Result PoolAlloc(uint32_t size, uint32_t* address)
{
    size = RoundUp(size);
    for (uint32_t block = gf1State.poolHead; block; block = Next(block)) {
        uint32_t blockSize = SizeOf(block);
        if (blockSize < size)
            continue;
        uint32_t rest = blockSize - size;
        if (rest < HEADER_SIZE) {
            Unlink(block);
            *address = block;
        } else {
            // The block keeps its place and gives away its top end.
            SetSize(block, rest);
            *address = block + rest;
        }
        return GF1_OK;
    }
    return GF1_NO_MEMORY;
}

Gf1Result PoolFree(uint32_t address, uint32_t size)
{
    size = RoundUp(size);
    if (gf1State.poolHead == 0) {
        gf1State.poolHead = address;
        WriteHeader(address, 0, 0, size);
    } else {
        Insert(address, size);
    }
    PoolMerge();
    return GF1_OK;
}

void PoolMerge()
{
    uint32_t block = gf1State.poolHead;
    while (block) {
        uint32_t next = Next(block);
        if (block + SizeOf(block) != next) {
            block = next;
            continue;
        }
        // The two touch: one block; the same block is looked at again.
        SetSize(block, SizeOf(block) + SizeOf(next));
        uint32_t after = Next(next);
        SetNext(block, after);
        if (after == 0)
            return;
        SetPrevious(after, block);
    }
}

uint16_t InitMemoryPool()
{
    uint16_t kb = SizeSoundMemory();
    uint32_t memory = kb * KB;
    // Memory too small for the reserve and a block (none was found) gets no
    // pool: the free space would wrap round to nearly 4 GB.
    if (memory <= BANK_RESERVE + gf1State.poolStart) {
        gf1State.poolHead = 0;
        return kb;
    }
    uint32_t free = memory - BANK_RESERVE - gf1State.poolStart;
    gf1State.poolHead = gf1State.poolStart;
    WriteHeader(gf1State.poolStart, 0, 0, free);
    if (free > BANK_SIZE) {
        // One block for each bank instead of one for all: no block spans two
        // banks.
        uint32_t all;
        PoolAlloc(free, &all);
        for (const BankBlock& bank : UPPER_BANKS)
            if (free > bank.above)
                PoolFree(bank.address, BANK_BLOCK);
        PoolFree(gf1State.poolStart, BANK_SIZE - gf1State.poolStart);
    }
    return kb;
}
