// Helpers shared by the file tests: a scratch directory and short names for
// the platform calls.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/platform.hpp"
#include "support/child_process.hpp"

namespace ptest {

namespace p = tvkrmd::platform;

inline constexpr uint32_t kR = p::kGenericRead;
inline constexpr uint32_t kW = p::kGenericWrite;
inline constexpr uint32_t kRW = p::kGenericRead | p::kGenericWrite;
inline constexpr uint32_t kShareRW = p::kShareRead | p::kShareWrite;
inline constexpr uint32_t kShareAll = p::kShareRead | p::kShareWrite | p::kShareDelete;

inline bool exists(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline bool running_as_root() { return geteuid() == 0; }

// Closes the handle at the end of a scope.
struct Handle {
    p::handle_t h = p::kInvalidHandle;
    Handle() = default;
    explicit Handle(p::handle_t value) : h(value) {}
    ~Handle() {
        if (h != p::kInvalidHandle) p::close_handle(h);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool valid() const { return h != p::kInvalidHandle; }
    operator p::handle_t() const { return h; }
    void close() {
        if (h != p::kInvalidHandle) p::close_handle(h);
        h = p::kInvalidHandle;
    }
};

inline p::handle_t open_file(const std::string &path, uint32_t access, uint32_t share = kShareRW,
                             uint32_t creation = p::kOpenAlways, uint32_t attributes = p::kAttributeNormal) {
    return p::create_file(path.c_str(), access, share, creation, attributes);
}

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
