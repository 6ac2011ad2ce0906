// The message catalog: every status value the library can report, with its
// message format, plus the severity prefixes and the statement-class texts
// of the second report format. Implemented in for_msg_catalog.cpp.
#pragma once
#include <cstddef>

#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

struct CatalogEntry {
    status_t status;   // ascending in unsigned order; entry 0 is status 0
    const char *text;  // printf-style format ending in CR LF
};

inline constexpr size_t kCatalogSize = 368;

// Entry `index` (0 .. kCatalogSize-1) of the catalog.
const CatalogEntry &catalog_entry(size_t index);

// The text shown for a status value that is not in the catalog.
inline constexpr char kMessageNotFound[] = "Message not found\n";

// The catalog text of a status, or kMessageNotFound.
const char *catalog_message_or_not_found(status_t status);

// Severity prefix by index: 0 "forrtl", 1 info, 2 warning, 3 error, 4 severe.
// A status gives index 0, 1, 3 or 4 (severities above 1 skip "warning").
const char *severity_prefix(int index);
// The prefix index of a severity code 0..3.
constexpr int severity_index(uint32_t severity) { return severity > 1 ? int(severity) + 1 : int(severity); }

// Statement class text of the second report format (index 0..17; any other
// index gives entry 16).
const char *statement_class_text(int report_class);
inline constexpr int kClassMath = 15;

}  // namespace tvkrmd::rtl
