#pragma once

// The bytes of every generated download. Tests recompute them to check that a download arrived
// whole, in order and at the right offsets.

#include <cstddef>
#include <cstdint>

namespace demo {

// Returns the byte at `offset` of a generated file. The offset modulo 251, a prime, exposes a
// chunk that is lost, repeated or shifted by any power-of-two amount; the 64 KiB block number
// mixed in exposes two whole blocks that were swapped.
constexpr std::uint8_t PatternByte(std::uint64_t offset) {
  return static_cast<std::uint8_t>((offset % 251) ^ ((offset >> 16) & 0xff));
}

// Writes the `size` pattern bytes that start at stream offset `offset` into `out`.
inline void FillPattern(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out[i] = PatternByte(offset + i);
}

}  // namespace demo
