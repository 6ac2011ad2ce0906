// A unit as OPEN would leave it, on a scratch file, for driving the record
// layer directly: zeroed LUB, a buffer from the library's allocator, a
// handle from the platform layer, record type, carriage control and flags
// set by the test. Also counts and captures every raw write.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forrtl/lub.hpp"
#include "forrtl/get.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "platform/platform.hpp"
#include "support/file_handle.hpp"
#include "support/scratch_files.hpp"

namespace tvkrmd::test {

using rtl::Lub;
using rtl::SharedFile;

struct UnitShape {
    uint8_t rec_type = rtl::kRecStreamLf;
    uint8_t carriage = rtl::kCarriageList;
    bool formatted = true;
    uint32_t recl = 134;
    uint32_t buf_size = 8192;
    uint32_t flags1 = 0;
    uint32_t flags2 = 0;
};

// Every raw write made while a WriteLog is alive.
struct WriteLog {
    static inline std::vector<std::string> *active = nullptr;
    std::vector<std::string> writes;
    WriteLog() {
        active = &writes;
        rtl::for__set_os_write_observer([](platform::handle_t, const void *bytes, uint32_t count) {
            if (active) active->emplace_back(static_cast<const char *>(bytes), count);
        });
    }
    ~WriteLog() {
        rtl::for__set_os_write_observer(nullptr);
        active = nullptr;
    }
};

class UnitFixture : public ::testing::Test {
protected:
    TempDir dir;
    std::vector<std::unique_ptr<Lub>> units;
    std::vector<std::unique_ptr<SharedFile>> shared_files;

    void TearDown() override {
        for (auto &u : units) {
            if (u->os_handle > 0 && !platform::is_std_handle(u->os_handle)) platform::close_handle(u->os_handle);
            for_deallocate(u->rec_buf);
        }
    }

    SharedFile *new_shared() {
        shared_files.push_back(std::make_unique<SharedFile>());
        return shared_files.back().get();
    }

    // A unit on `name` in the scratch directory (created empty unless
    // `content` is given), or on `handle` when that is nonzero.
    Lub *open_unit(const UnitShape &shape, const std::string &name = "f.dat", const std::string &content = "",
                   platform::handle_t handle = 0, SharedFile *shared = nullptr) {
        units.push_back(std::make_unique<Lub>());
        Lub *lub = units.back().get();
        std::memset(lub, 0, sizeof(Lub));
        if (handle == 0) {
            write_file(dir.file(name), content);
            handle = open_file(dir.file(name), kReadWrite, kShareReadWrite, platform::kOpenExisting);
            EXPECT_NE(handle, platform::kInvalidHandle);
            lub->flags1 |= rtl::f1::kSeekable;
        }
        lub->os_handle = handle;
        lub->rec_type = shape.rec_type;
        lub->carriage = shape.carriage;
        lub->recl_bytes = shape.recl;
        lub->buf_size = shape.buf_size;
        lub->flags1 |= rtl::f1::kConnected | (shape.formatted ? rtl::f1::kFormatted : rtl::f1::kUnformatted) |
                       shape.flags1;
        lub->flags2 = shape.flags2;
        lub->rec_number = 1;
        void *block = nullptr;
        EXPECT_EQ(rtl::for__get_vm(shape.buf_size, 0, &block), kSuccess);
        lub->rec_buf = lub->rec_pos = static_cast<char *>(block);
        lub->rec_end = lub->rec_buf + shape.recl;
        lub->console = shared ? shared : (shape.formatted ? new_shared() : nullptr);
        return lub;
    }

    std::string bytes(const std::string &name = "f.dat") { return read_file(dir.file(name)); }
};

// Lays out a record, copies `data` into it and writes it.
inline status_t emit(Lub *lub, const std::string &data) {
    status_t s = rtl::for__layout_output(lub);
    if (s) return s;
    std::memcpy(lub->rec_pos, data.data(), data.size());
    lub->rec_pos += data.size();
    return rtl::for__put_record(lub);
}

// Emits one SEGMENTED segment with the given control word.
inline status_t emit_segment(Lub *lub, uint16_t control, const std::string &data) {
    lub->rec_pos = lub->rec_buf + 4;
    lub->rec_buf[2] = static_cast<char>(control & 0xFF);
    lub->rec_buf[3] = static_cast<char>(control >> 8);
    std::memcpy(lub->rec_pos, data.data(), data.size());
    lub->rec_pos += data.size();
    lub->rec_hwm = 0;
    return rtl::for__put_record(lub);
}

// Moves a unit back to the start of its file for reading.
inline void rewind_unit(Lub *lub) {
    ASSERT_TRUE(platform::set_file_pointer(lub->os_handle, 0, platform::SeekFrom::Begin, nullptr));
    lub->flags1 &= ~rtl::f1::kReadBufferValid;
    lub->rd_avail = 0;
    lub->next_rec = nullptr;
    lub->rec_pos = lub->rec_end = lub->rec_buf;
    lub->file_position = 0;
}

inline std::string current_record(const Lub *lub) { return std::string(lub->rec_pos, lub->rec_end); }

// Reads records until the first failure; *last receives its status.
inline std::vector<std::string> read_all(Lub *lub, status_t *last = nullptr) {
    std::vector<std::string> records;
    status_t s;
    while ((s = rtl::for__get_record(lub)) == kSuccess) {
        records.push_back(current_record(lub));
        lub->rec_pos = lub->rec_end;  // consumed, as a transfer would
    }
    if (last) *last = s;
    return records;
}

}  // namespace tvkrmd::test
