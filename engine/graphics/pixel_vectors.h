// Eight pixels at a time through the compiler's vector types (SSE2 or NEON underneath),
// for the drawing routines of the engine's own files.
#pragma once

#include <cstdint>
#include <cstring>

using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using I16x8 = std::int16_t __attribute__((vector_size(16)));
using U8x8 = std::uint8_t __attribute__((vector_size(8)));

inline U16x8 Load8(const std::uint16_t* p) {
  U16x8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store8(std::uint16_t* p, U16x8 v) { std::memcpy(p, &v, sizeof v); }
inline I16x8 LoadAlpha8(const std::uint8_t* a) {
  U8x8 v;
  std::memcpy(&v, a, sizeof v);
  return __builtin_convertvector(v, I16x8);
}
// Eight bytes widened to 16-bit lanes.
inline U16x8 LoadBytes8(const std::uint8_t* a) {
  U8x8 v;
  std::memcpy(&v, a, sizeof v);
  return __builtin_convertvector(v, U16x8);
}
// The low byte of each lane.
inline void StoreBytes8(std::uint8_t* p, U16x8 v) {
  const U8x8 bytes = __builtin_convertvector(v, U8x8);
  std::memcpy(p, &bytes, sizeof bytes);
}
inline U16x8 Select(I16x8 mask, U16x8 yes, U16x8 no) {
  const U16x8 m = reinterpret_cast<U16x8>(mask);
  return (yes & m) | (no & ~m);
}
