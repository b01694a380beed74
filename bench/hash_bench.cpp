// Name hashing against zlib's crc32 on the same bytes: names of script variables and files
// (short texts), a path-sized text and a long block, the block also on the portable tables alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "core/files/crc.h"

namespace {

// Measures hashing throughput on three fixed inputs of 12, 43 and 65536 bytes. For each input, a
// function calling the project's hash is paired with one calling zlib on the same string, and two
// more cover the table-only path and the 64-bit hash. DoNotOptimize keeps the unused results from
// being dropped, and the byte totals let the library report bytes per second. The strings are
// shared and constant, so the benchmarks can run in any order.
const std::string short_name = "$init@GLOBAL";
const std::string path_name = "savedata\\brivel_0001.sav@GRAPHICS\\BG\\ROOM01";
// Parentheses select the count-and-character constructor; braces would be read as a list of
// characters.
const std::string long_block(64 * 1024, 'x');

void brivel_crc32_short(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(crc32_str(short_name));
    // Iterations times length: 1000 passes over 12 bytes count as 12000.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(short_name.size()));
}
// zlib takes a starting value and an explicit length; 0 begins a new checksum.
void zlib_crc32_short(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            crc32(0, reinterpret_cast<const Bytef*>(short_name.data()), uInt(short_name.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(short_name.size()));
}
void brivel_crc32_path(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(crc32_str(path_name));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(path_name.size()));
}
void zlib_crc32_path(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(path_name.data()), uInt(path_name.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(path_name.size()));
}
void brivel_crc32_block(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(crc32_str(long_block));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(long_block.size()));
}
void zlib_crc32_block(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            crc32(0, reinterpret_cast<const Bytef*>(long_block.data()), uInt(long_block.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(long_block.size()));
}
void brivel_crc32_block_tables(benchmark::State& state) {
    // The switch outlives this function, so it is turned back after the loop; otherwise later
    // crc32_str calls in the process would stay on the tables.
    crc32_force_portable(true);
    for (auto _ : state) benchmark::DoNotOptimize(crc32_str(long_block));
    crc32_force_portable(false);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(long_block.size()));
}
// Has no counterpart here, since zlib offers no 64-bit CRC.
void brivel_crc64_short(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(crc64_str(short_name));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(short_name.size()));
}

}  // namespace

// Benchmarks run in the order registered, which puts each pair side by side in the output.
BENCHMARK(brivel_crc32_short);
BENCHMARK(zlib_crc32_short);
BENCHMARK(brivel_crc32_path);
BENCHMARK(zlib_crc32_path);
BENCHMARK(brivel_crc32_block);
BENCHMARK(zlib_crc32_block);
BENCHMARK(brivel_crc32_block_tables);
BENCHMARK(brivel_crc64_short);
BENCHMARK_MAIN();
