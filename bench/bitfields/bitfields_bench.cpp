// Bit-field kernels, cases named <operation>/<implementation>, the argument the number
// of bytes each field covers. "ours" is the routine the plug-in runs on this CPU,
// "sse2" and "scalar" the same with those tiers (SSE2, 64-bit words), "ref" the
// byte-at-a-time reference routine; memmove and memchr over the same bytes are the
// memory-speed yardsticks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "plugin/kernels/bit_fields_tiers.h"

namespace {

const bitfield::BitFieldKernels& Best() { return bitfield::ActiveBitFieldKernels(); }
const bitfield::BitFieldKernels& Scalar() { return bitfield::kBitFieldKernelsScalar; }
const bitfield::BitFieldKernels& Sse2() { return bitfield::kBitFieldKernelsSse2; }

// Three fields in one allocation, a third of a page apart in their low address bits:
// fields that share their page offset make loads wait on unrelated stores (4K
// aliasing), which would measure the placement rather than the kernels.
struct Buffers {
  explicit Buffers(size_t n) : store(3 * n + 4096) {
    a = {store.data(), n};
    b = {store.data() + n + 1344, n};
    d = {store.data() + 2 * n + 2688, n};
    std::fill(a.begin(), a.end(), 0x5A);
    std::fill(b.begin(), b.end(), 0x3C);
  }
  struct Span {
    uint8_t* p = nullptr;
    size_t n = 0;
    uint8_t* data() { return p; }
    uint8_t* begin() { return p; }
    uint8_t* end() { return p + n; }
    uint8_t& back() { return p[n - 1]; }
    size_t size() const { return n; }
  };
  std::vector<uint8_t> store;
  Span a, b, d;
};

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

int32_t Bits(const benchmark::State& state) { return static_cast<int32_t>(state.range(0) * 8); }

// A copy between different bit positions: source bit 0 to destination bit 3.
template <int impl>
void CopyBitsShift3(benchmark::State& state) {
  Buffers buf(static_cast<size_t>(state.range(0)));
  const int32_t bits = Bits(state) - 8;
  for (auto _ : state) {
    if (impl == 0) bitfield::CopyBits(buf.d.data(), 3, buf.a.data(), 0, bits, Best());
    if (impl == 1) bitfield::CopyBits(buf.d.data(), 3, buf.a.data(), 0, bits, Scalar());
    if (impl == 3) bitfield::CopyBits(buf.d.data(), 3, buf.a.data(), 0, bits, Sse2());
    if (impl == 2) bitfield::CopyBitsRef(buf.d.data(), 3, buf.a.data(), 0, bits);
    benchmark::DoNotOptimize(buf.d.data());
  }
  SetBytes(state);
}

// The same bit position in source and destination.
void CopyBitsAligned(benchmark::State& state) {
  Buffers buf(static_cast<size_t>(state.range(0)));
  const int32_t bits = Bits(state) - 8;
  for (auto _ : state) {
    bitfield::CopyBits(buf.d.data(), 3, buf.a.data(), 3, bits);
    benchmark::DoNotOptimize(buf.d.data());
  }
  SetBytes(state);
}

// A search that runs the whole field: the only 1 bit is the last.
template <int impl>
void FindTrueSparse(benchmark::State& state) {
  Buffers buf(static_cast<size_t>(state.range(0)));
  std::fill(buf.a.begin(), buf.a.end(), 0);
  buf.a.back() = 0x80;
  const int32_t n = Bits(state);
  for (auto _ : state) {
    int32_t hit = 0;
    if (impl == 0) hit = bitfield::Find(buf.a.data(), 0, true, n, Best());
    if (impl == 1) hit = bitfield::Find(buf.a.data(), 0, true, n, Scalar());
    if (impl == 3) hit = bitfield::Find(buf.a.data(), 0, true, n, Sse2());
    if (impl == 2) hit = bitfield::FindRef(buf.a.data(), 0, true, n);
    if (hit != n - 1) state.SkipWithError("wrong hit");
    benchmark::DoNotOptimize(hit);
  }
  SetBytes(state);
}

template <int impl>
void And(benchmark::State& state) {
  Buffers buf(static_cast<size_t>(state.range(0)));
  const int32_t n = Bits(state);
  for (auto _ : state) {
    if (impl == 0) bitfield::Combine(bitfield::Op::And, buf.d.data(), buf.a.data(), buf.b.data(), n, Best());
    if (impl == 1) bitfield::Combine(bitfield::Op::And, buf.d.data(), buf.a.data(), buf.b.data(), n, Scalar());
    if (impl == 3) bitfield::Combine(bitfield::Op::And, buf.d.data(), buf.a.data(), buf.b.data(), n, Sse2());
    if (impl == 2) bitfield::CombineRef(bitfield::Op::And, buf.d.data(), buf.a.data(), buf.b.data(), n);
    benchmark::DoNotOptimize(buf.d.data());
  }
  SetBytes(state);
}

// The set form: this = this AND other (the destination is the second source), two
// buffers instead of three, as QorBitSet's combinations run.
template <int impl>
void AndInPlace(benchmark::State& state) {
  Buffers buf(static_cast<size_t>(state.range(0)));
  const int32_t n = Bits(state);
  for (auto _ : state) {
    if (impl == 0) bitfield::Combine(bitfield::Op::And, buf.d.data(), buf.a.data(), buf.d.data(), n, Best());
    if (impl == 2) bitfield::CombineRef(bitfield::Op::And, buf.d.data(), buf.a.data(), buf.d.data(), n);
    benchmark::DoNotOptimize(buf.d.data());
  }
  SetBytes(state);
}

template <int impl>
void ShiftBy3(benchmark::State& state) {
  Buffers buf(static_cast<size_t>(state.range(0)));
  const int32_t n = Bits(state);
  for (auto _ : state) {
    if (impl == 0) bitfield::Shift(buf.a.data(), 3, n, Best());
    if (impl == 2) bitfield::ShiftRef(buf.a.data(), 3, n);
    benchmark::DoNotOptimize(buf.a.data());
  }
  SetBytes(state);
}

template <int impl>
void FindFalseDense(benchmark::State& state) {
  Buffers buf(static_cast<size_t>(state.range(0)));
  std::fill(buf.a.begin(), buf.a.end(), 0xFF);
  buf.a.back() = 0x7F;
  const int32_t n = Bits(state);
  for (auto _ : state) {
    int32_t hit = 0;
    if (impl == 0) hit = bitfield::Find(buf.a.data(), 0, false, n, Best());
    if (impl == 2) hit = bitfield::FindRef(buf.a.data(), 0, false, n);
    benchmark::DoNotOptimize(hit);
  }
  SetBytes(state);
}

template <int impl>
void Compare(benchmark::State& state) {
  Buffers buf(static_cast<size_t>(state.range(0)));
  std::copy(buf.a.begin(), buf.a.end(), buf.b.begin());
  const int32_t n = Bits(state);
  for (auto _ : state) {
    int32_t hit = 0;
    if (impl == 0) hit = bitfield::Compare(buf.a.data(), buf.b.data(), n, Best());
    if (impl == 2) hit = bitfield::CompareRef(buf.a.data(), buf.b.data(), n);
    benchmark::DoNotOptimize(hit);
  }
  SetBytes(state);
}

template <int impl>
void Not(benchmark::State& state) {
  Buffers buf(static_cast<size_t>(state.range(0)));
  const int32_t n = Bits(state);
  for (auto _ : state) {
    if (impl == 0) bitfield::Not(buf.a.data(), n, Best());
    if (impl == 2) bitfield::NotRef(buf.a.data(), n);
    benchmark::DoNotOptimize(buf.a.data());
  }
  SetBytes(state);
}

void Memmove(benchmark::State& state) {
  Buffers buf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::memmove(buf.d.data(), buf.a.data(), buf.a.size());
    benchmark::DoNotOptimize(buf.d.data());
  }
  SetBytes(state);
}

// memchr for a byte that is only at the end: a full scan at the C library's speed.
void Memchr(benchmark::State& state) {
  Buffers buf(static_cast<size_t>(state.range(0)));
  std::fill(buf.a.begin(), buf.a.end(), 0);
  buf.a.back() = 1;
  for (auto _ : state) {
    const void* hit = std::memchr(buf.a.data(), 1, buf.a.size());
    benchmark::DoNotOptimize(hit);
  }
  SetBytes(state);
}

#define SIZES ->Arg(65536)->Arg(1048576)->Arg(16777216)
BENCHMARK(CopyBitsShift3<0>)->Name("copybits_shift3/ours") SIZES;
BENCHMARK(CopyBitsShift3<3>)->Name("copybits_shift3/sse2") SIZES;
BENCHMARK(CopyBitsShift3<1>)->Name("copybits_shift3/scalar") SIZES;
BENCHMARK(CopyBitsShift3<2>)->Name("copybits_shift3/ref") SIZES;
BENCHMARK(CopyBitsAligned)->Name("copybits_aligned/ours") SIZES;
BENCHMARK(Memmove)->Name("memmove/libc") SIZES;
BENCHMARK(FindTrueSparse<0>)->Name("find_true_sparse/ours") SIZES;
BENCHMARK(FindTrueSparse<3>)->Name("find_true_sparse/sse2") SIZES;
BENCHMARK(FindTrueSparse<1>)->Name("find_true_sparse/scalar") SIZES;
BENCHMARK(FindTrueSparse<2>)->Name("find_true_sparse/ref") SIZES;
BENCHMARK(Memchr)->Name("memchr/libc") SIZES;
BENCHMARK(FindFalseDense<0>)->Name("find_false_dense/ours") SIZES;
BENCHMARK(FindFalseDense<2>)->Name("find_false_dense/ref") SIZES;
BENCHMARK(Compare<0>)->Name("compare_equal/ours") SIZES;
BENCHMARK(Compare<2>)->Name("compare_equal/ref") SIZES;
BENCHMARK(And<0>)->Name("and/ours") SIZES;
BENCHMARK(And<3>)->Name("and/sse2") SIZES;
BENCHMARK(And<1>)->Name("and/scalar") SIZES;
BENCHMARK(And<2>)->Name("and/ref") SIZES;
BENCHMARK(AndInPlace<0>)->Name("and_inplace/ours") SIZES;
BENCHMARK(AndInPlace<2>)->Name("and_inplace/ref") SIZES;
BENCHMARK(Not<0>)->Name("not/ours") SIZES;
BENCHMARK(Not<2>)->Name("not/ref") SIZES;
BENCHMARK(ShiftBy3<0>)->Name("shift_by3/ours") SIZES;
BENCHMARK(ShiftBy3<2>)->Name("shift_by3/ref") SIZES;

}  // namespace
