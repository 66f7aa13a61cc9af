#pragma once
/// @file Numbers stored byte by byte in files: little-endian (RIFF, SER,
/// 16-bit samples) and big-endian (PNG, JPEG). Each takes or fills exactly
/// the bytes the number needs, at any address: no alignment is assumed.

#include <cstdint>

namespace tessavo {

inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t LoadLe32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint64_t LoadLe64(const uint8_t* p) { return uint64_t{LoadLe32(p)} | uint64_t{LoadLe32(p + 4)} << 32; }

inline uint16_t LoadBe16(const uint8_t* p) { return static_cast<uint16_t>(p[1] | p[0] << 8); }

inline uint32_t LoadBe32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

inline void StoreLe32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void StoreLe64(uint8_t* p, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace tessavo
