// Namelist READ of a group of mixed variables (scalars of every class, an
// array section, CHARACTER, COMPLEX) from input of any content: group
// names, subscripts and substrings, repeat counts, nulls, comments, '?'
// requests, the end marker or none. The input is a file in memory that the
// library opens by its /proc name.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "support/call_builder.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_namelist.h"
#include "tvkrmd/open.h"

using tvkrmd::fuzz::finding;
using tvkrmd::fuzz::Input;
using tvkrmd::test::CallBuilder;

namespace {

constexpr int32_t kUnit = 70;

int memory_file() {
    static const int fd = [] {
        int f = memfd_create("fuzz_namelist", 0);
        if (f < 0) finding("no memory file");
        return f;
    }();
    return fd;
}

bool open_input(const std::string &content) {
    if (ftruncate(memory_file(), 0) != 0 ||
        pwrite(memory_file(), content.data(), content.size(), 0) != ssize_t(content.size()))
        finding("cannot write the memory file");
    static const std::string path = "/proc/self/fd/" + std::to_string(memory_file());
    static const char kOld[] = "OLD";
    CallBuilder b;
    b.keyword(56, 4, 13, 0).text(path.data(), uint32_t(path.size()));
    b.keyword(56, 4, 26, 0).text(kOld, 3).end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_open(sb, kUnit, TVKRMD_CTL_IOSTAT, b.d(), b.a()) == 0;
}

void close_input() {
    CallBuilder b;
    b.end();
    uintptr_t sb[3] = {0, 0, 0};
    for_close(sb, kUnit, TVKRMD_CTL_IOSTAT, b.d(), b.a());
}

struct Group {
    int32_t i = 0;
    double x = 0;
    char c[8] = {};
    int32_t l = 0;
    int32_t a[3] = {};
    float z[2] = {};
    int8_t b = 0;
    int64_t k = 0;

    void describe(CallBuilder &call) {
        call.chars("G");
        call.chars("I").ref(9, &i);
        call.chars("X").ref(48, &x);
        call.chars("C").chars(c, 8);
        call.chars("L").ref(16, &l);
        call.chars("A").section(9, a, {{1, 3, 4}});
        call.chars("Z").ref(28, z);
        call.chars("B").ref(5, &b);
        call.chars("K").ref(11, &k);
        call.end();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    const uint8_t options = in.byte();
    uint32_t ctl = TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END;
    if (options & 1) ctl |= TVKRMD_CTL_NML_EXACT_NAMES;
    if (options & 2) ctl |= TVKRMD_CTL_STANDARD;
    if (options & 4) ctl |= TVKRMD_CTL_COMPAT;
    if (!open_input(in.rest())) return 0;
    Group g;
    CallBuilder call;
    g.describe(call);
    uintptr_t sb[3] = {0, 0, 0};
    // Two statements: the second goes on where the first left the file.
    if (for_read_seq_nml(sb, kUnit, ctl, call.d(), call.a()) == 0) for_read_seq_nml(sb, kUnit, ctl, call.d(), call.a());
    close_input();
    return 0;
}
