// The header of a DOS executable (MZ), as the file holds it: little-endian
// words from offset 0, the relocation table (if any) after them, and the
// load module from the header's last paragraph. mkexe writes it, the test
// PC's loader and the bench read it. Only <stdint.h>: it builds for DOS
// unchanged.
#pragma once

#include <stdint.h>

constexpr uint16_t PARAGRAPH_BYTES = 16;
constexpr uint16_t MZ_PAGE_BYTES = 512;

struct MzHeader {
    uint8_t signature[2];    // "MZ" (DOS takes "ZM" too)
    uint16_t lastPageBytes;  // the bytes of the file's last page, 0 for a full one
    uint16_t pages;          // the file's 512-byte pages, the last one counted whole
    uint16_t relocations;
    uint16_t headerParagraphs;  // the load module starts here
    uint16_t minAllocation;     // paragraphs the program needs beyond its load module
    uint16_t maxAllocation;     // paragraphs it asks for beyond it
    uint16_t ss;                // relative to the load module's segment
    uint16_t sp;
    uint16_t checksum;
    uint16_t ip;
    uint16_t cs;               // relative to the load module's segment
    uint16_t relocationTable;  // offset in the file: segment:offset pairs to patch
    uint16_t overlay;
};

static_assert(sizeof(MzHeader) == 28, "the header's words follow each other unpadded");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the header is copied to and from the file as it lies in memory");
