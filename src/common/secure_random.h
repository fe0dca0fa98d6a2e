#pragma once

#include <cstdint>
#include <span>

// The system's cryptographically secure random source.
namespace secure {

// Fills `bytes`; throws std::runtime_error when the source cannot deliver.
void random_bytes(std::span<std::uint8_t> bytes);

// A value drawn uniformly from 0 to bound - 1 (bound > 0).
std::uint32_t random_below(std::uint32_t bound);

} // namespace secure
