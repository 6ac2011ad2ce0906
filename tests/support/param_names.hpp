// Names of parametrized test cases: CTest lists them by name, so a name must
// be readable and the same in every clone (never the bytes of the case).
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace tvkrmd::test {

// The case's own `name` member, for cases that carry one.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info &info) const {
        return std::string(info.param.name);
    }
};

// A name from any text: letters and digits kept, every run of other
// characters one '_', after the case's index, which keeps names unique; at
// most 60 characters of the text.
inline std::string readable_name(size_t index, std::string_view text) {
    std::string out = std::to_string(index);
    bool gap = true;
    for (char c : text.substr(0, 60)) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap) out += '_';
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

// The name from the case's printed form, for cases that have a PrintTo.
struct PrintedName {
    template <typename Info>
    std::string operator()(const Info &info) const {
        return readable_name(info.index, ::testing::PrintToString(info.param));
    }
};

}  // namespace tvkrmd::test
