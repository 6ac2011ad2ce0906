// A format text built at run time, used by an internal WRITE of a mixed
// item list and by an internal READ of the same kind of list from records
// the input supplies. Errors return through IOSTAT=; the control word also
// takes the options that change editing.
#include <cstdint>

#include "fuzz_input.hpp"
#include "fuzz_items.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_formatted.h"

using namespace tvkrmd::fuzz;
using tvkrmd::test::CallBuilder;

namespace {

uint32_t control_word(uint8_t options) {
    uint32_t ctl = TVKRMD_CTL_IOSTAT | TVKRMD_CTL_RUNTIME_FORMAT;
    if (options & 1) ctl |= TVKRMD_CTL_END;
    if (options & 2) ctl |= TVKRMD_CTL_BLANK_ZERO;
    if (options & 4) ctl |= TVKRMD_CTL_STANDARD;
    if (options & 8) ctl |= TVKRMD_CTL_RELAXED_TYPES;
    if (options & 16) ctl |= TVKRMD_CTL_RETURN_CONVERSION_ERRORS;
    if (options & 32) ctl |= TVKRMD_CTL_COMPAT;
    return ctl;
}

void write_statement(uint32_t ctl, const tvkrmd_format_text &format, Input &in, bool split) {
    InternalFile file(in.range(1, 60), in.range(1, 3));
    ItemList items;
    CallBuilder call;
    file.add(call);
    items.add(in, call);
    uintptr_t sb[3] = {0, 0, 0};
    if (!split) {
        call.end();
        for_write_int_fmt(sb, ctl, call.d(), call.a(), &format);
        return;
    }
    // The same list in two calls, as compiled code passes a long list.
    call.more();
    if (for_write_int_fmt(sb, ctl, call.d(), call.a(), &format) != 0) return;
    CallBuilder rest;
    items.add(in, rest);
    rest.end();
    for_write_int_fmt_xmit(sb, rest.d(), rest.a());
}

void read_statement(uint32_t ctl, const tvkrmd_format_text &format, Input &in, const std::string &records) {
    const int32_t length = in.range(1, 60), count = in.range(1, 3);
    InternalFile file(length, count, as_records(records, length, count));
    ItemList items;
    CallBuilder call;
    file.add(call);
    items.add(in, call);
    call.end();
    uintptr_t sb[3] = {0, 0, 0};
    for_read_int_fmt(sb, ctl, call.d(), call.a(), &format);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    const uint8_t options = in.byte();
    // The format text first, so that the fuzzer sees it as one piece.
    const ExactCopy text(in.text_until_nul());
    const std::string records = in.text_until_nul();
    const tvkrmd_format_text format{text.length(), 0, text.data() ? text.data() : ""};
    const uint32_t ctl = control_word(options);
    if (options & 0x80)
        read_statement(ctl, format, in, records);
    else
        write_statement(ctl, format, in, (options & 0x40) != 0);
    return 0;
}
