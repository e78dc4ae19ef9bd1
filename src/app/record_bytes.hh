// Byte-by-byte encoding of packed little-endian records (set-up, phonebook), so no record
// is ever a dump of a C++ struct.
#pragma once

#include <cstdint>
#include <cstring>

#include "app/setup.hh"

namespace quorel {

// Writes through a raw pointer and advances it with no bounds check, so the caller must supply
// room for the whole record. Values go low byte first: U16(0x1234) writes 34 then 12.
class Writer {
 public:
  explicit Writer(uint8_t* p) : p_(p) {}
  void U8(uint8_t v) { *p_++ = v; }
  void U16(uint16_t v) {
    U8(uint8_t(v & 0xFF));
    U8(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    U16(uint16_t(v & 0xFFFF));
    U16(uint16_t(v >> 16));
  }
  template <int N>
  void Str(const PString<N>& s) {
    U8(s.length);
    std::memcpy(p_, s.chars.data(), N);
    p_ += N;
  }
  void Bytes(const uint8_t* b, size_t n) {
    std::memcpy(p_, b, n);
    p_ += n;
  }

 private:
  uint8_t* p_;
};

// Mirrors Writer. S16 and S32 reinterpret the unsigned bits as signed, so FF FF reads back as -1.
class Reader {
 public:
  explicit Reader(const uint8_t* p) : p_(p) {}
  uint8_t U8() { return *p_++; }
  uint16_t U16() {
    uint16_t lo = U8();
    return uint16_t(lo | (uint16_t(U8()) << 8));
  }
  int16_t S16() { return int16_t(U16()); }
  int32_t S32() {
    uint32_t lo = U16();
    return int32_t(lo | (uint32_t(U16()) << 16));
  }
  template <int N>
  void Str(PString<N>& s) {
    s.length = U8();
    std::memcpy(s.chars.data(), p_, N);
    p_ += N;
  }
  void Bytes(uint8_t* b, size_t n) {
    std::memcpy(b, p_, n);
    p_ += n;
  }

 private:
  const uint8_t* p_;
};

}  // namespace quorel
