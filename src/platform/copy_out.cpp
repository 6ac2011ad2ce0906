// Strings handed out by the platform layer (names, paths, environment
// values) follow the size rule of the kernel calls on both backends.
#include <cstring>

#include "platform/backend.hpp"

namespace tvkrmd::platform {

uint32_t copy_out_string(const char *text, size_t length, char *buffer, uint32_t size) {
    if (length >= 0xFFFFFFFFu) return fail_with(kErrorFilenameExcedRange), 0;
    uint32_t n = static_cast<uint32_t>(length);
    if (buffer == nullptr || n >= size) return n + 1;
    memcpy(buffer, text, n);
    buffer[n] = '\0';
    return n;
}

}  // namespace tvkrmd::platform
