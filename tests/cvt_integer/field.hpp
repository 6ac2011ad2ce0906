// A text field with guard bytes on both sides, for output conversions: the
// routine must write exactly `width` bytes and nothing around them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tvkrmd::test {

class GuardedField {
public:
    static constexpr char kUnwritten = '#';
    static constexpr int kGuard = 8;

    explicit GuardedField(int32_t width)
        : width_(width < 0 ? 0 : width), bytes_(static_cast<size_t>(width_ + 2 * kGuard), kUnwritten) {}

    char *data() { return bytes_.data() + kGuard; }
    std::string text() const { return std::string(bytes_.data() + kGuard, static_cast<size_t>(width_)); }
    bool guards_intact() const {
        for (int i = 0; i < kGuard; ++i) {
            if (bytes_[i] != kUnwritten || bytes_[bytes_.size() - 1 - i] != kUnwritten) return false;
        }
        return true;
    }
    // The field as the routine left it; "" for width 0, a run of '#' when unwritten.
    std::string unwritten() const { return std::string(static_cast<size_t>(width_), kUnwritten); }

private:
    int32_t width_;
    std::vector<char> bytes_;
};

}  // namespace tvkrmd::test
