// Platform file handles for tests: opening a file with the platform layer's
// own access, sharing and creation codes, and a guard that closes the handle
// at the end of a scope.
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.hpp"

namespace tvkrmd::test {

inline constexpr uint32_t kReadWrite = platform::kGenericRead | platform::kGenericWrite;
inline constexpr uint32_t kShareReadWrite = platform::kShareRead | platform::kShareWrite;
inline constexpr uint32_t kShareAll = platform::kShareRead | platform::kShareWrite | platform::kShareDelete;

inline platform::handle_t open_file(const std::string &path, uint32_t access, uint32_t share = kShareReadWrite,
                                    uint32_t creation = platform::kOpenAlways,
                                    uint32_t attributes = platform::kAttributeNormal) {
    return platform::create_file(path.c_str(), access, share, creation, attributes);
}

// Closes the handle at the end of a scope.
struct Handle {
    platform::handle_t h = platform::kInvalidHandle;
    Handle() = default;
    explicit Handle(platform::handle_t value) : h(value) {}
    ~Handle() { close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool valid() const { return h != platform::kInvalidHandle; }
    operator platform::handle_t() const { return h; }
    void close() {
        if (h != platform::kInvalidHandle) platform::close_handle(h);
        h = platform::kInvalidHandle;
    }
};

}  // namespace tvkrmd::test
