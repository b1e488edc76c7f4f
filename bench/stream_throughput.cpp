// Throughput of the buffered streams, plain and compressed, against memcpy and raw zlib on the
// same data. The compressed streams should stay within 2x of raw zlib.
#include "core/io/streams/memory_stream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

// The chunk sizes used below, 4 and 4096, divide this evenly, so the chunk loops end exactly at
// the end of the data and never run past it.
constexpr int kDataSize = 1 << 20;

// Text-like bytes that compress to roughly a third.
const std::vector<uint8_t>& Data()
{
    // Built on the first call and shared afterwards, so the plain, compressed and raw runs all
    // work on the same bytes.
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> out(kDataSize);
        uint32_t x = 1;
        for (uint8_t& b : out) {
            x = x * 1103515245u + 12345u;
            // The text has 14 characters before its terminating zero, so the remainder never picks
            // the zero. The first step gives 16838 % 14 = 10, the letter d.
            b = static_cast<uint8_t>("etaoin shrdlu\n"[(x >> 16) % 14]);
        }
        return out;
    }();
    return data;
}

std::vector<uint8_t> Compressed()
{
    // compressBound gives the worst case as room. compress2 then replaces size with the length
    // really used, and the resize trims the vector to it, so readers get exactly the packed bytes.
    uLongf size = compressBound(kDataSize);
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, Data().data(), kDataSize, 6);
    out.resize(size);
    return out;
}

// The stream hands its block and length back through the two addresses. Closing and destroying it
// are timed with the writes, and the block is freed here once the stream is gone.
void StreamWrite(benchmark::State& state, uint32_t mode)
{
    const int chunk = static_cast<int>(state.range(0));
    for (auto _ : state) {
        void* block = nullptr;
        int length = 0;
        {
            CMemoryStream s(&block, &length, mode, -1, kDataSize);
            for (int at = 0; at < kDataSize; at += chunk)
                s.Write(Data().data() + at, chunk);
            s.Close();
        }
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    // Counts the uncompressed size in both modes, so the rates compare directly with memcpy and
    // raw zlib.
    state.SetBytesProcessed(state.iterations() * kDataSize);
}

void StreamRead(benchmark::State& state, uint32_t mode, const std::vector<uint8_t>& stored)
{
    const int chunk = static_cast<int>(state.range(0));
    std::vector<uint8_t> out(kDataSize);
    for (auto _ : state) {
        // The cast only satisfies the constructor's parameter type; the vector keeps ownership, so
        // nothing is freed here. Both variables are made afresh in each iteration because the
        // stream receives their addresses.
        void* block = const_cast<uint8_t*>(stored.data());
        int length = static_cast<int>(stored.size());
        CMemoryStream s(&block, &length, mode);
        for (int at = 0; at < kDataSize; at += chunk)
            s.Read(out.data() + at, chunk);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kDataSize);
}

void BM_StreamWritePlain(benchmark::State& state) { StreamWrite(state, kStreamWrite); }
void BM_StreamWriteCompressed(benchmark::State& state) { StreamWrite(state, kStreamWriteCompressed); }
void BM_StreamReadPlain(benchmark::State& state) { StreamRead(state, kStreamRead, Data()); }
void BM_StreamReadCompressed(benchmark::State& state)
{
    // Packed once, before StreamRead starts its timed loop, and kept for later calls with other
    // chunk sizes.
    static const std::vector<uint8_t> packed = Compressed();
    StreamRead(state, kStreamReadCompressed, packed);
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> out(kDataSize);
    for (auto _ : state) {
        std::memcpy(out.data(), Data().data(), kDataSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kDataSize);
}

void BM_ZlibDeflate(benchmark::State& state)
{
    std::vector<uint8_t> out(compressBound(kDataSize));
    for (auto _ : state) {
        // compress2 reads size as the room available and overwrites it with the packed length.
        // Without the reset, the second iteration would offer only as much room as the first
        // result took.
        uLongf size = out.size();
        compress2(out.data(), &size, Data().data(), kDataSize, 6);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kDataSize);
}

void BM_ZlibInflate(benchmark::State& state)
{
    const std::vector<uint8_t> packed = Compressed();
    std::vector<uint8_t> out(kDataSize);
    for (auto _ : state) {
        // Reset for the same reason as in BM_ZlibDeflate: uncompress reads it as room and writes
        // back the length produced.
        uLongf size = kDataSize;
        uncompress(out.data(), &size, packed.data(), packed.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kDataSize);
}

} // namespace

// Each raw reference is registered just before the streams it is compared with. A chunk of 4 makes
// 262144 stream calls per iteration, a chunk of 4096 only 256, which separates the cost per call
// from the cost per byte.
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_StreamWritePlain)->Arg(4)->Arg(4096);
BENCHMARK(BM_StreamReadPlain)->Arg(4)->Arg(4096);
BENCHMARK(BM_ZlibDeflate);
BENCHMARK(BM_StreamWriteCompressed)->Arg(4)->Arg(4096);
BENCHMARK(BM_ZlibInflate);
BENCHMARK(BM_StreamReadCompressed)->Arg(4)->Arg(4096);
