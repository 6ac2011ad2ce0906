// Throughput of the record layer: framing and writing an 80-character
// record (one raw write each) to the null device, and reading lines and
// VARIABLE records back through the read-ahead buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "forrtl/lub.hpp"
#include "forrtl/get.hpp"
#include "platform/platform.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace {

namespace rtl = tvkrmd::rtl;
namespace platform = tvkrmd::platform;

// Runs the record layer on units set up by hand, without an OPEN. A BenchUnit owns an OS handle
// and a record buffer and gives both back when it goes out of scope; a formatted one also points
// into itself through lub.console, so it must not be copied or moved. Writing a record takes three
// steps in order: lay out the buffer, copy the text at rec_pos and advance it, then put the
// record. The read benchmarks fill a temporary file that way with one unit and read it back
// through a second.
struct BenchUnit {
    rtl::Lub lub{};
    rtl::SharedFile shared{};

    BenchUnit(const char *path, uint32_t creation, uint8_t rec_type, uint8_t carriage, bool formatted) {
        lub.os_handle = platform::create_file(path, platform::kGenericRead | platform::kGenericWrite,
                                              platform::kShareRead | platform::kShareWrite, creation,
                                              platform::kAttributeNormal);
        lub.rec_type = rec_type;
        lub.carriage = carriage;
        lub.recl_bytes = 2048;
        lub.buf_size = 8192;
        lub.flags1 = rtl::f1::kConnected | (formatted ? rtl::f1::kFormatted : rtl::f1::kUnformatted);
        void *block = nullptr;
        rtl::for__get_vm(lub.buf_size, 0, &block);
        // rec_pos moves as records are built or read, while rec_buf keeps the start of the block,
        // which the destructor needs to free it.
        lub.rec_buf = lub.rec_pos = static_cast<char *>(block);
        lub.console = formatted ? &shared : nullptr;
    }
    ~BenchUnit() {
        platform::close_handle(lub.os_handle);
        for_deallocate(lub.rec_buf);
    }
};

void write_records(benchmark::State &state, uint8_t rec_type, uint8_t carriage, bool formatted) {
    BenchUnit unit("/dev/null", platform::kOpenExisting, rec_type, carriage, formatted);
    const std::string line(80, 'x');
    for (auto _ : state) {
        // Must run before each copy, since it prepares the place in the buffer where rec_pos
        // points.
        rtl::for__layout_output(&unit.lub);
        std::memcpy(unit.lub.rec_pos, line.data(), line.size());
        // The text's length is not passed to for__put_record; the advanced rec_pos is what shows
        // where the record ends.
        unit.lub.rec_pos += line.size();
        // With Fortran carriage control the record has a control character of its own; a blank
        // means single spacing.
        if (carriage == rtl::kCarriageFortran) *rtl::for__carriage_char(&unit.lub) = ' ';
        benchmark::DoNotOptimize(rtl::for__put_record(&unit.lub));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_WriteStreamLfList(benchmark::State &state) {
    write_records(state, rtl::kRecStreamLf, rtl::kCarriageList, true);
}
BENCHMARK(BM_WriteStreamLfList);

void BM_WriteStreamLfFortran(benchmark::State &state) {
    write_records(state, rtl::kRecStreamLf, rtl::kCarriageFortran, true);
}
BENCHMARK(BM_WriteStreamLfFortran);

void BM_WriteVariable(benchmark::State &state) {
    write_records(state, rtl::kRecVariableDefault, rtl::kCarriageNone, false);
}
BENCHMARK(BM_WriteVariable);

// Reads a file of `records` records over and over; the file is written once
// through the layer itself.
void read_records(benchmark::State &state, uint8_t rec_type, uint8_t carriage, bool formatted) {
    char path[platform::kMaxPath];
    char dir[platform::kMaxPath];
    platform::get_temp_path(sizeof dir, dir);
    platform::get_temp_file_name(dir, "RB", 0, path);
    constexpr int kRecords = 10000;
    {
        // The inner scope closes this unit's handle before the file is opened again for reading.
        BenchUnit out(path, platform::kCreateAlways, rec_type, carriage, formatted);
        const std::string line(80, 'y');
        for (int i = 0; i < kRecords; ++i) {
            rtl::for__layout_output(&out.lub);
            std::memcpy(out.lub.rec_pos, line.data(), line.size());
            out.lub.rec_pos += line.size();
            rtl::for__put_record(&out.lub);
        }
    }
    BenchUnit in(path, platform::kOpenExisting, rec_type, carriage, formatted);
    for (auto _ : state) {
        // Rewinding takes all four steps: the OS file pointer, the buffer-valid flag, the count of
        // bytes left and the file position. If the buffer state stayed, the next pass would start
        // from what the last one left there.
        platform::set_file_pointer(in.lub.os_handle, 0, platform::SeekFrom::Begin, nullptr);
        in.lub.flags1 &= ~rtl::f1::kReadBufferValid;
        in.lub.rd_avail = 0;
        in.lub.file_position = 0;
        while (rtl::for__get_record(&in.lub) == tvkrmd::kSuccess) benchmark::DoNotOptimize(in.lub.rec_pos);
    }
    // One iteration reads the whole file, so it counts as 10000 items. The text alone is 800000
    // bytes, about 98 times the 8192-byte buffer, so refills are part of the result.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
    platform::delete_file(path);
}

void BM_ReadStreamLf(benchmark::State &state) { read_records(state, rtl::kRecStreamLf, rtl::kCarriageList, true); }
BENCHMARK(BM_ReadStreamLf);

void BM_ReadVariable(benchmark::State &state) {
    read_records(state, rtl::kRecVariableDefault, rtl::kCarriageNone, false);
}
BENCHMARK(BM_ReadVariable);

}  // namespace

BENCHMARK_MAIN();
