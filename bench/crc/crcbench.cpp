// The CRC-32 that every extracted and packed byte goes through, beside zlib's crc32 (the peer),
// over one buffer size per decoder piece size. Run: build/bin/crc-bench
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

#include "crc.h"

namespace {

std::vector<unsigned char> Buffer(size_t n) {
  std::vector<unsigned char> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
  return b;
}

void Ours(benchmark::State& state) {
  auto b = Buffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(yz1::crc32_update(0, b.data(), b.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void Zlib(benchmark::State& state) {
  auto b = Buffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, b.data(), static_cast<uInt>(b.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(Ours)->Arg(100)->Arg(4096)->Arg(128 << 10)->Arg(1 << 20);
BENCHMARK(Zlib)->Arg(100)->Arg(4096)->Arg(128 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
