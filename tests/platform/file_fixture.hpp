// Helpers shared by the file tests: short names for the platform's access
// and sharing codes, and whole-handle reads and writes. Scratch directories,
// handle guards and opening come from tests/support.
#pragma once
#include <unistd.h>

#include <string>

#include "platform/platform.hpp"
#include "support/child_process.hpp"
#include "support/file_handle.hpp"
#include "support/scratch_files.hpp"

namespace ptest {

namespace p = tvkrmd::platform;
using tvkrmd::test::exists;
using tvkrmd::test::Handle;
using tvkrmd::test::kShareAll;
using tvkrmd::test::open_file;

inline constexpr uint32_t kR = p::kGenericRead;
inline constexpr uint32_t kW = p::kGenericWrite;
inline constexpr uint32_t kRW = p::kGenericRead | p::kGenericWrite;
inline constexpr uint32_t kShareRW = p::kShareRead | p::kShareWrite;

inline bool running_as_root() { return geteuid() == 0; }

inline std::string read_all(p::handle_t h) {
    std::string text;
    char buffer[4096];
    uint32_t got = 0;
    while (p::read_file(h, buffer, sizeof buffer, &got) && got > 0) text.append(buffer, got);
    return text;
}

inline bool write_text(p::handle_t h, const std::string &text) {
    uint32_t done = 0;
    return p::write_file(h, text.data(), static_cast<uint32_t>(text.size()), &done) && done == text.size();
}

}  // namespace ptest
