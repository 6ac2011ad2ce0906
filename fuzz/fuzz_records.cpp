// The record reader on files of any content: FIXED, VARIABLE (both codes),
// SEGMENTED, STREAM, STREAM_LF and STREAM_CR records, formatted or not,
// little- or big-endian lengths, sequential or direct, buffers from a few
// bytes up. Each unformatted sequential case runs twice: reading a buffer at
// a time, and with the read-ahead window that OPEN gives disk files. Length fields lie freely. Every record handed out must lie
// inside the record buffer; every failure must be a status, never a crash,
// a hang or an allocation the file cannot justify.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "forrtl/get.hpp"
#include "forrtl/lub.hpp"
#include "fuzz_input.hpp"
#include "platform/platform.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

using namespace tvkrmd;
using namespace tvkrmd::rtl;
using tvkrmd::fuzz::finding;
using tvkrmd::fuzz::Input;

namespace {

// The file lives in memory and leaves nothing behind: an anonymous memory
// file, opened again by the library through its /proc name. A file on disk
// would be slow (each truncation writes its blocks out) and would outlive a
// run that libFuzzer ends.
int memory_file() {
    static const int fd = [] {
        int f = memfd_create("fuzz_records", 0);
        if (f < 0) finding("no memory file");
        return f;
    }();
    return fd;
}

const std::string &scratch_path() {
    static const std::string path = "/proc/self/fd/" + std::to_string(memory_file());
    return path;
}

void write_content(const std::string &content) {
    if (ftruncate(memory_file(), 0) != 0 ||
        pwrite(memory_file(), content.data(), content.size(), 0) != ssize_t(content.size()))
        finding("cannot write the memory file");
}

constexpr uint8_t kRecordTypes[] = {kRecFixed,  kRecVariable,  kRecSegmented, kRecVariableDefault,
                                    kRecStream, kRecStreamLf, kRecStreamCr};

struct Unit {
    Lub lub;
    SharedFile shared;
    Unit() {
        std::memset(&lub, 0, sizeof lub);
        std::memset(&shared, 0, sizeof shared);
    }
    ~Unit() {
        if (lub.os_handle > 0) platform::close_handle(lub.os_handle);
        for_deallocate(lub.rec_buf);
    }
};

bool set_up(Unit &u, Input &in, bool wide) {
    const uint8_t shape = in.byte();
    Lub &lub = u.lub;
    lub.rec_type = kRecordTypes[shape % 7];
    const bool formatted = (shape & 0x08) != 0;
    lub.carriage = formatted ? kCarriageList : kCarriageNone;
    const uint8_t r = in.byte();
    lub.recl_bytes = r < 0xF0 ? r + 1u : 65536u * (r & 0x0F) + 1u;
    const uint8_t b = in.byte();
    lub.buf_size = b < 0x80 ? b + 1u : 64u * b;
    if (lub.buf_size < lub.recl_bytes && lub.rec_type == kRecFixed) lub.buf_size = lub.recl_bytes;
    lub.flags1 = f1::kConnected | f1::kSeekable | (formatted ? f1::kFormatted : f1::kUnformatted);
    if (shape & 0x10) lub.flags1 |= f1::kDirect;
    if (shape & 0x20) lub.flags1 |= f1::kCtzNotEof;
    if (shape & 0x40) lub.flags2 |= f2::kBigEndian;
    if (shape & 0x80) lub.flags2 |= f2::kBlocked;
    lub.rec_number = 1;
    write_content(in.rest());
    lub.os_handle = platform::create_file(scratch_path().c_str(), platform::kGenericRead, platform::kShareRead,
                                          platform::kOpenExisting, platform::kAttributeNormal);
    if (lub.os_handle == platform::kInvalidHandle) finding("cannot open the scratch file");
    void *block = nullptr;
    if (for__get_vm(lub.buf_size, 0, &block) != kSuccess) return false;
    lub.rec_buf = lub.rec_pos = static_cast<char *>(block);
    lub.rec_end = lub.rec_buf;
    lub.console = formatted ? &u.shared : nullptr;
    if (wide) {
        if (formatted || (lub.flags1 & f1::kDirect)) return false;
        lub.blocksize = 512;
        lub.rd_window = for__read_ahead_window(lub.blocksize, lub.buf_size);
    }
    return true;
}

// The record handed out lies in the buffer; reading each byte lets the
// address sanitizer check that the buffer really is that long.
unsigned check_record(const Lub &lub) {
    if (lub.rec_pos < lub.rec_buf || lub.rec_end < lub.rec_pos || lub.rec_end > lub.rec_buf + for__read_capacity(&lub))
        finding("the current record lies outside the record buffer");
    unsigned sum = 0;
    for (const char *p = lub.rec_pos; p < lub.rec_end; ++p) sum += static_cast<unsigned char>(*p);
    return sum;
}

// Reads every record of the file the input describes.
void read_all(const uint8_t *data, size_t size, bool wide) {
    Input in{data, size};
    Unit u;
    if (!set_up(u, in, wide)) return;
    volatile unsigned sink = 0;
    // A file of n bytes holds at most n + 1 records (the last one empty);
    // more successful reads than that mean the reader does not advance.
    const size_t limit = size + 2;
    if (u.lub.flags1 & f1::kDirect) {
        for (int32_t n = 1; n <= int32_t(limit) && n < 64; ++n) {
            u.lub.rec_number = n;
            if (for__get_direct(&u.lub) != kSuccess) continue;
            sink = sink + check_record(u.lub);
        }
        return;
    }
    size_t count = 0;
    while (for__get_record(&u.lub) == kSuccess) {
        sink = sink + check_record(u.lub);
        u.lub.rec_pos = u.lub.rec_end;  // consumed, as a transfer would (STREAM keeps unread data)
        if (++count > limit) finding("the reader keeps handing out records past the end of the file");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    read_all(data, size, false);
    read_all(data, size, true);
    return 0;
}
