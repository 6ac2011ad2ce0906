// List-directed internal READ of mixed items of every type from records the
// input supplies: values, repeat counts, nulls, slashes, quoted strings,
// complex pairs, logicals, in any spelling.
#include <cstdint>

#include "fuzz_input.hpp"
#include "fuzz_items.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_list_input.h"

using namespace tvkrmd::fuzz;
using tvkrmd::test::CallBuilder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    const uint8_t options = in.byte();
    uint32_t ctl = TVKRMD_CTL_IOSTAT;
    if (options & 1) ctl |= TVKRMD_CTL_END;
    if (options & 2) ctl |= TVKRMD_CTL_STANDARD;
    if (options & 4) ctl |= TVKRMD_CTL_NONZERO_TRUE;
    if (options & 8) ctl |= TVKRMD_CTL_COMPAT;
    const int32_t length = in.range(1, 80), count = in.range(1, 4);
    const std::string records = in.text_until_nul();
    InternalFile file(length, count, as_records(records, length, count));
    ItemList items;
    CallBuilder call;
    file.add(call);
    items.add(in, call);
    uintptr_t sb[3] = {0, 0, 0};
    if (options & 0x80) {
        // The list in two calls: the second goes on from where the first stopped.
        call.more();
        if (for_read_int_lis(sb, ctl, call.d(), call.a()) != 0) return 0;
        CallBuilder rest;
        items.add(in, rest);
        rest.end();
        for_read_int_lis_xmit(sb, rest.d(), rest.a());
        return 0;
    }
    call.end();
    for_read_int_lis(sb, ctl, call.d(), call.a());
    return 0;
}
