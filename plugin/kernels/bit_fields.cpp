// Bit fields in memory, a 64-bit word (or a vector, see bit_fields_avx2.cpp) at a time.
//
// Every routine splits its field into whole bytes and at most one partial byte at each
// end. The whole bytes go through the primitives of a Kernels table, which load and
// store unaligned words but never a byte outside the range they are given; the partial
// bytes are read and written under their masks here, one byte each, in the same order
// as the byte-at-a-time routines (bit_fields_bytewise.cpp), so that overlapping fields
// give the same answers as there.
//
// Searches XOR each word with the byte that cannot hold a hit (0x00 when looking for a
// 1, 0xFF for a 0), skip words that come out 0 and take the bit with count-trailing-
// zeros: on a little-endian machine bit j of a loaded word is bit j of the field.
//
// A copy between different bit positions builds each destination word from two
// unaligned loads one byte apart, shifted towards each other: no carried state, so the
// loop can run upward or downward and every word reads only bytes of the source.
#include "plugin/kernels/bit_fields.h"

#include <cstring>

namespace bitfield {
namespace {

using Word = uint64_t;
constexpr size_t kWordBytes = sizeof(Word);

inline Word Load(const uint8_t* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline void Store(uint8_t* p, Word w) { std::memcpy(p, &w, sizeof w); }

constexpr uint8_t LowMask(int k) { return static_cast<uint8_t>((1u << k) - 1); }

template <Op op, class T>
inline T Apply(T a, T b) {
  if constexpr (op == Op::And) {
    return a & b;
  } else if constexpr (op == Op::Or) {
    return a | b;
  } else if constexpr (op == Op::XOr) {
    return a ^ b;
  } else if constexpr (op == Op::NOr) {
    return static_cast<T>(~(a & b));
  } else if constexpr (op == Op::NAnd) {
    return static_cast<T>(~(a | b));
  } else if constexpr (op == Op::Diff) {
    return static_cast<T>(a & ~b);
  } else if constexpr (op == Op::Copy) {
    return a;
  } else {
    static_assert(op == Op::Not);
    return static_cast<T>(~a);
  }
}

uint8_t ApplyByte(Op op, uint8_t a, uint8_t b) {
  switch (op) {
    case Op::And: return Apply<Op::And>(a, b);
    case Op::Or: return Apply<Op::Or>(a, b);
    case Op::XOr: return Apply<Op::XOr>(a, b);
    case Op::NOr: return Apply<Op::NOr>(a, b);
    case Op::NAnd: return Apply<Op::NAnd>(a, b);
    case Op::Diff: return Apply<Op::Diff>(a, b);
    case Op::Copy: return Apply<Op::Copy>(a, b);
    case Op::Not: return Apply<Op::Not>(a, b);
    case Op::Count: break;
  }
  return 0;
}

// Whether d lies above s by less than `width` bytes: then a step of that width would
// read bytes that a byte-at-a-time run had already overwritten.
inline bool CloseAbove(const uint8_t* d, const uint8_t* s, size_t width) {
  const uintptr_t distance = reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s);
  return distance != 0 && distance < width;
}

template <Op op>
void CombineBytes(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t count) {
  for (size_t i = 0; i < count; ++i) d[i] = Apply<op>(a[i], b[i]);
}

template <Op op>
void CombineWordsOf(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t count) {
  if (CloseAbove(d, a, kWordBytes) || CloseAbove(d, b, kWordBytes)) return CombineBytes<op>(a, b, d, count);
  size_t i = 0;
  for (; i + kWordBytes <= count; i += kWordBytes) Store(d + i, Apply<op>(Load(a + i), Load(b + i)));
  CombineBytes<op>(a + i, b + i, d + i, count - i);
}

int64_t FirstBit(size_t byteIndex, uint8_t bits) { return static_cast<int64_t>(byteIndex) * 8 + __builtin_ctz(bits); }

}  // namespace

namespace detail {

int64_t FirstBitNotEqualWords(const uint8_t* p, size_t count, uint8_t skip) {
  const Word skipWord = Word{skip} * 0x0101010101010101ull;
  size_t i = 0;
  for (; i + kWordBytes <= count; i += kWordBytes) {
    const Word w = Load(p + i) ^ skipWord;
    if (w != 0) return static_cast<int64_t>(i) * 8 + __builtin_ctzll(w);
  }
  for (; i < count; ++i) {
    if (p[i] != skip) return FirstBit(i, static_cast<uint8_t>(p[i] ^ skip));
  }
  return -1;
}

int64_t FirstDifferenceWords(const uint8_t* a, const uint8_t* b, size_t count) {
  size_t i = 0;
  for (; i + kWordBytes <= count; i += kWordBytes) {
    const Word w = Load(a + i) ^ Load(b + i);
    if (w != 0) return static_cast<int64_t>(i) * 8 + __builtin_ctzll(w);
  }
  for (; i < count; ++i) {
    if (a[i] != b[i]) return FirstBit(i, static_cast<uint8_t>(a[i] ^ b[i]));
  }
  return -1;
}

void CombineWords(Op op, const uint8_t* a, const uint8_t* b, uint8_t* d, size_t count) {
  kScalarKernels.combine[static_cast<int>(op)](a, b, d, count);
}

void CopyShiftedWords(const uint8_t* src, uint8_t* dst, size_t first, size_t count, int shift, bool backward) {
  const int up = shift > 0 ? shift : 0;   // source bits move up by this much...
  const int down = shift < 0 ? -shift : 0;  // ...or down by this much
  auto word = [&](size_t k) -> Word {
    if (up) return (Load(src + k) << up) | (Load(src + k - 1) >> (8 - up));
    return (Load(src + k) >> down) | (Load(src + k + 1) << (8 - down));
  };
  auto byte = [&](size_t k) -> uint8_t {
    if (up) return static_cast<uint8_t>((src[k] << up) | (src[k - 1] >> (8 - up)));
    return static_cast<uint8_t>((src[k] >> down) | (src[k + 1] << (8 - down)));
  };
  const size_t end = first + count;
  if (!backward) {
    size_t k = first;
    for (; k + kWordBytes <= end; k += kWordBytes) Store(dst + k, word(k));
    for (; k < end; ++k) dst[k] = byte(k);
  } else {
    size_t k = end;
    for (; k >= first + kWordBytes; k -= kWordBytes) Store(dst + k - kWordBytes, word(k - kWordBytes));
    while (k > first) {
      --k;
      dst[k] = byte(k);
    }
  }
}

}  // namespace detail

const Kernels kScalarKernels = {
    detail::FirstBitNotEqualWords,
    detail::FirstDifferenceWords,
    {CombineWordsOf<Op::And>, CombineWordsOf<Op::Or>, CombineWordsOf<Op::XOr>, CombineWordsOf<Op::NOr>,
     CombineWordsOf<Op::NAnd>, CombineWordsOf<Op::Diff>, CombineWordsOf<Op::Copy>, CombineWordsOf<Op::Not>},
    detail::CopyShiftedWords,
    "words",
};

const Kernels& KernelsFor(const CpuFeatures& features) {
  if (features.avx2) return detail::kAvx2Kernels;
  if (features.sse2) return detail::kSse2Kernels;
  return kScalarKernels;
}

namespace {
// Picked on first use: the plug-in runs no static constructors.
const Kernels* gDefaultKernels = nullptr;
}  // namespace

const Kernels& DefaultKernels() {
  if (gDefaultKernels == nullptr) gDefaultKernels = &KernelsFor(DetectedCpuFeatures());
  return *gDefaultKernels;
}

bool Bit(const uint8_t* base, int32_t n, int32_t bitNum) {
  if (n <= 0 || bitNum < 0 || bitNum >= n) return false;
  return (base[bitNum >> 3] >> (bitNum & 7)) & 1;
}

void Set(uint8_t* base, int32_t n, int32_t bitNum, bool value) {
  if (n <= 0 || bitNum < 0 || bitNum >= n) return;
  const uint8_t mask = static_cast<uint8_t>(1u << (bitNum & 7));
  if (value) {
    base[bitNum >> 3] |= mask;
  } else {
    base[bitNum >> 3] &= static_cast<uint8_t>(~mask);
  }
}

void Clear(uint8_t* base, int32_t n) {
  if (n <= 0) return;
  const size_t whole = static_cast<size_t>(n >> 3);
  std::memset(base, 0, whole);
  if (const int k = n & 7) base[whole] &= static_cast<uint8_t>(~LowMask(k));
}

bool Empty(const uint8_t* base, int32_t n, const Kernels& k) {
  if (n <= 0) return true;
  const size_t whole = static_cast<size_t>(n >> 3);
  if (k.firstBitNotEqual(base, whole, 0x00) >= 0) return false;
  if (const int tail = n & 7) return (base[whole] & LowMask(tail)) == 0;
  return true;
}

void Not(uint8_t* base, int32_t n, const Kernels& k) {
  if (n <= 0) return;
  const size_t whole = static_cast<size_t>(n >> 3);
  k.combine[static_cast<int>(Op::Not)](base, base, base, whole);
  if (const int tail = n & 7) base[whole] ^= LowMask(tail);
}

void Combine(Op op, const uint8_t* src1, int32_t n, const uint8_t* src2, uint8_t* dest, const Kernels& k) {
  if (n <= 0) return;
  const size_t whole = static_cast<size_t>(n >> 3);
  k.combine[static_cast<int>(op)](src1, src2, dest, whole);
  if (const int tail = n & 7) {
    // The partial byte is read only now, after every whole byte has been written.
    const uint8_t r = ApplyByte(op, src1[whole], src2[whole]);
    const uint8_t m = LowMask(tail);
    dest[whole] = static_cast<uint8_t>((r & m) | (dest[whole] & ~m));
  }
}

void Copy(const uint8_t* src, int32_t n, uint8_t* dest) {
  if (n <= 0) return;
  const size_t whole = static_cast<size_t>(n >> 3);
  const uintptr_t above = reinterpret_cast<uintptr_t>(dest) - reinterpret_cast<uintptr_t>(src);
  if (above == 0 || above >= whole) {
    std::memmove(dest, src, whole);  // no byte is read after being written
  } else {
    // The destination starts `above` bytes into the source: a byte-by-byte run reads
    // back what it wrote, so the field becomes the first `above` source bytes over and
    // over. Lay that pattern down, then double it with non-overlapping copies.
    std::memcpy(dest, src, above);
    for (size_t done = above; done < whole;) {
      const size_t chunk = done < whole - done ? done : whole - done;
      std::memcpy(dest + done, dest, chunk);
      done += chunk;
    }
  }
  if (const int tail = n & 7) {
    const uint8_t m = LowMask(tail);
    dest[whole] = static_cast<uint8_t>((src[whole] & m) | (dest[whole] & ~m));
  }
}

void Shift(uint8_t* base, int32_t n, int32_t shiftCount, const Kernels& k) {
  if (n <= 0 || shiftCount == 0) return;
  const int64_t s = shiftCount < 0 ? -int64_t{shiftCount} : shiftCount;
  if (s >= n) return;  // the field keeps its bits
  const int32_t kept = n - static_cast<int32_t>(s);
  if (shiftCount > 0) {
    CopyBits(base, 0, base, shiftCount, kept, k);
    Clear(base, shiftCount);
  } else {
    CopyBits(base, static_cast<int32_t>(s), base, 0, kept, k);
    ClearBits(base, kept, static_cast<int32_t>(s));
  }
}

int32_t Find(const uint8_t* base, int32_t n, int32_t startBit, bool value, const Kernels& k) {
  if (startBit >= n) return -1;
  if (startBit < 0) startBit = 0;
  if (n <= 0) return -1;
  const uint8_t skip = value ? 0x00 : 0xFF;
  const size_t whole = static_cast<size_t>(n >> 3);
  const size_t first = static_cast<size_t>(startBit >> 3);
  // The byte that holds startBit, from startBit up to the end of the byte or field.
  uint8_t bits = static_cast<uint8_t>((base[first] ^ skip) & (0xFF << (startBit & 7)));
  if (first == whole) bits &= LowMask(n & 7);
  if (bits != 0) return static_cast<int32_t>(FirstBit(first, bits));
  if (first == whole) return -1;
  const int64_t hit = k.firstBitNotEqual(base + first + 1, whole - first - 1, skip);
  if (hit >= 0) return static_cast<int32_t>(static_cast<int64_t>(first + 1) * 8 + hit);
  if (const int tail = n & 7) {
    bits = static_cast<uint8_t>((base[whole] ^ skip) & LowMask(tail));
    if (bits != 0) return static_cast<int32_t>(FirstBit(whole, bits));
  }
  return -1;
}

int32_t Compare(const uint8_t* src1, int32_t n, const uint8_t* src2, const Kernels& k) {
  if (n <= 0) return -1;
  const size_t whole = static_cast<size_t>(n >> 3);
  const int64_t hit = k.firstDifference(src1, src2, whole);
  if (hit >= 0) return static_cast<int32_t>(hit);
  if (const int tail = n & 7) {
    const uint8_t diff = static_cast<uint8_t>((src1[whole] ^ src2[whole]) & LowMask(tail));
    if (diff != 0) return static_cast<int32_t>(FirstBit(whole, diff));
  }
  return -1;
}

void CopyBits(const uint8_t* src, int32_t srcBitOfs, uint8_t* dest, int32_t destBitOfs, int32_t bits,
              const Kernels& k) {
  if (bits <= 0) return;
  src += srcBitOfs >> 3;
  dest += destBitOfs >> 3;
  const int s = srcBitOfs & 7, d = destBitOfs & 7;
  const size_t srcBytes = static_cast<size_t>(((s + int64_t{bits} - 1) >> 3) + 1);
  const size_t destBytes = static_cast<size_t>(((d + int64_t{bits} - 1) >> 3) + 1);
  const size_t last = destBytes - 1;
  const uint8_t firstMask = static_cast<uint8_t>(0xFF << d);
  const uint8_t lastMask = static_cast<uint8_t>(0xFF >> (7 - ((d + int64_t{bits} - 1) & 7)));

  // Downward when the destination bits start above the source bits and the byte
  // ranges meet, upward otherwise: then no source byte is read after being written,
  // whatever the distance, and the result is that of a copy through a temporary.
  const uintptr_t from = reinterpret_cast<uintptr_t>(src), to = reinterpret_cast<uintptr_t>(dest);
  const bool above = to > from || (to == from && d > s);
  const bool down = above && to < from + srcBytes && from < to + destBytes;

  auto put = [&](size_t i, uint8_t v, uint8_t m) { dest[i] = static_cast<uint8_t>((v & m) | (dest[i] & ~m)); };
  if (s == d) {
    if (to == from) return;  // the same bits
    if (destBytes == 1) return put(0, src[0], firstMask & lastMask);
    if (down) {
      put(last, src[last], lastMask);
      std::memmove(dest + 1, src + 1, last - 1);
      put(0, src[0], firstMask);
    } else {
      put(0, src[0], firstMask);
      std::memmove(dest + 1, src + 1, last - 1);
      put(last, src[last], lastMask);
    }
    return;
  }

  // Different positions: destination byte i from source bytes i - 1 and i (bits move
  // up) or i and i + 1 (bits move down). Only the end bytes may lack a neighbour.
  const int shift = d - s;
  auto assemble = [&](size_t i) -> uint8_t {
    if (shift > 0) {
      const unsigned hi = i < srcBytes ? src[i] : 0;
      const unsigned lo = i >= 1 ? src[i - 1] : 0;
      return static_cast<uint8_t>((hi << shift) | (lo >> (8 - shift)));
    }
    const unsigned hi = i + 1 < srcBytes ? src[i + 1] : 0;
    return static_cast<uint8_t>((src[i] >> -shift) | (hi << (8 + shift)));
  };
  if (destBytes == 1) return put(0, assemble(0), firstMask & lastMask);
  if (down) {
    put(last, assemble(last), lastMask);
    k.copyShifted(src, dest, 1, last - 1, shift, true);
    put(0, assemble(0), firstMask);
  } else {
    put(0, assemble(0), firstMask);
    k.copyShifted(src, dest, 1, last - 1, shift, false);
    put(last, assemble(last), lastMask);
  }
}

void ClearBits(uint8_t* base, int32_t bitOfs, int32_t bits) {
  base += bitOfs >> 3;
  const int ofs = bitOfs & 7;
  if (ofs == 0) return Clear(base, bits);
  if (bits <= 0) return;
  if (bits <= 8 - ofs) {  // ends inside the first byte (ofs + bits could pass 2^31 - 1)
    base[0] &= static_cast<uint8_t>(~(LowMask(bits) << ofs));
    return;
  }
  base[0] &= LowMask(ofs);
  const int64_t end = ofs + int64_t{bits};  // the bit after the range, counted from base
  const size_t wholeEnd = static_cast<size_t>(end >> 3);
  std::memset(base + 1, 0, wholeEnd - 1);
  if (const int k = static_cast<int>(end & 7)) base[wholeEnd] &= static_cast<uint8_t>(~LowMask(k));
}

}  // namespace bitfield
