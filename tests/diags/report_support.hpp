// Helpers shared by the report tests.
#pragma once
#include <string>

#include "support/child_process.hpp"

namespace tvkrmd::test {

// A child environment without the switches that change how a report ends.
inline ChildOptions clean_report_env() {
    ChildOptions o;
    o.unset_env = {"FORT0", "f77_dump_flag", "tarvikfort_dump_flag", "FOR_GENERATE_DEBUG_EXCEPTION"};
    return o;
}

// True for the report of an internal consistency failure in `module`, at
// whatever line.
inline bool is_internal_check_report(const std::string &err, const std::string &module) {
    const std::string head = "forrtl: severe (8): internal consistency check failure, file " + module + ", line ";
    if (err.compare(0, head.size(), head) != 0 || err.size() < head.size() + 3) return false;
    std::string line = err.substr(head.size(), err.size() - head.size() - 2);
    return err.substr(err.size() - 2) == "\r\n" && !line.empty() &&
           line.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace tvkrmd::test
