// Shared by the exception suites: a clean environment for the children, a
// disk unit with gathered output to check that nothing is lost however the
// program ends, and synthetic exception records.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/exceptions.h"
#include "tvkrmd/io_list.h"
#include "tvkrmd/open.h"

namespace tvkrmd::test {

// No variable that changes how reports end or whether the filter runs.
inline ChildOptions clean_env() {
    ChildOptions o;
    o.unset_env = {"FORT0", "f77_dump_flag", "tarvikfort_dump_flag", "FOR_GENERATE_DEBUG_EXCEPTION",
                   "FOR_IGNORE_EXCEPTIONS", "FOR_RUN_FLAWED_PENTIUM"};
    o.timeout_seconds = 20;  // a fault resumed for ever shows as a timeout
    return o;
}

inline ChildOptions env_with(const char *name, const char *value) {
    ChildOptions o = clean_env();
    o.env.push_back({name, value});
    return o;
}

constexpr int32_t kDataUnit = 21;

// OPEN (21, FILE=path, STATUS='REPLACE') and `records` list-directed
// WRITEs of 0, 1, ...; the records stay gathered in the unit's write-behind
// block until the unit is closed. Exits 90 when a statement fails.
inline void write_records(const std::string &path, int records) {
    uintptr_t sb[3] = {0, 0, 0};
    static const char status[] = "REPLACE";
    CallBuilder open;
    open.keyword(56, 4, 13, 0).text(path.c_str(), static_cast<uint32_t>(path.size()));
    open.keyword(56, 4, 26, 0).text(status, 7);
    open.keyword(1, 0, 0, 0);
    if (for_open(sb, kDataUnit, 0, open.d(), open.a()) != 0) _exit(90);
    for (int32_t i = 0; i < records; ++i) {
        CallBuilder b;
        b.item(9, 3).addr(&i).end();
        if (for_write_seq_lis(sb, kDataUnit, 0, b.d(), b.a()) != 0) _exit(90);
    }
}

inline std::string expected_records(int records) {
    std::string bytes;
    for (int i = 0; i < records; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, " %11d\r\n", i);
        bytes += line;
    }
    return bytes;
}

// Runs the filter on a record with `code` (and one parameter, when given)
// and writes its verdict to standard output as "verdict N".
inline int32_t filter_record(uint32_t code, void *context = nullptr, void *frame = nullptr,
                             const uintptr_t *parameter = nullptr) {
    platform::ExceptionRecord record;
    std::memset(&record, 0, sizeof record);
    record.code = code;
    if (parameter != nullptr) {
        record.parameter_count = 1;
        record.parameters[0] = *parameter;
    }
    tvkrmd_exception_pointers pointers{&record, context};
    int32_t verdict = for__nt_signal_handler(frame, &pointers);
    std::printf("verdict %d\n", verdict);
    std::fflush(stdout);
    return verdict;
}

}  // namespace tvkrmd::test
