// Assignment of one list-directed value to one item element, by the pair
// (value kind, item type): integers by I editing or by truncation of a real,
// logicals by L editing, reals and complex parts by the IEEE readers,
// CHARACTER by A editing with the leftmost characters kept.
#include <cstring>
#include <limits>

#include "cvt/cvt_ieee.hpp"
#include "cvt/cvt_integer.hpp"
#include "cvt/cvt_swar.hpp"
#include "forrtl/data_types.hpp"
#include "forrtl/desc_item.hpp"
#include "forrtl/list_input.hpp"
#include "tvkrmd/cvt_ieee.h"

namespace tvkrmd::rtl::lis {
namespace {

// Flags of the real readers: those of the real input editing routine.
constexpr uint32_t kRealFlags = CVT_IEEE_IN_ALWAYS;

// The low `size` bytes of a value (the host is little-endian).
inline void store_low_bytes(int64_t value, int32_t size, char *element) {
    // Constant lengths for the item sizes there are: no library call per value.
    switch (size) {
    case 1: std::memcpy(element, &value, 1); break;
    case 2: std::memcpy(element, &value, 2); break;
    case 4: std::memcpy(element, &value, 4); break;
    case 8: std::memcpy(element, &value, 8); break;
    default: std::memcpy(element, &value, static_cast<size_t>(size)); break;
    }
}

// A value scanned for a CHARACTER item that another item now reads through a
// repeat count is judged by its first characters, as the scanner would have.
ValueKind kind_for_number(const Value &value) {
    if (value.kind != kValueUndelimited) return value.kind;
    return looks_logical(value.text, value.length) ? kValueLogical : kValueNumeric;
}

NumericForm form_of(const Value &value) {
    return value.form != kFormUnchecked ? value.form : numeric_form(value.text, value.length);
}

// Optional sign and 1 to 18 digits: the common integer token, whose value
// always fits 64 bits.
inline bool plain_integer(const char *text, int32_t length, bool allow_sign, int64_t *out) {
    const char *p = text;
    const char *end = text + length;
    bool negative = false;
    if (allow_sign && p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || end - p > 18) return false;
    uint64_t magnitude = 0;
    for (uint64_t eight; end - p >= 8; p += 8) {
        if (!cvt::swar::eight_digits(p, eight)) return false;
        magnitude = magnitude * 100000000u + eight;
    }
    for (; p < end; ++p) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*p) - '0');
        if (digit > 9) return false;
        magnitude = magnitude * 10 + digit;
    }
    *out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

struct Range {
    int64_t low;
    int64_t high;
};

// The values an integer type holds (the 64-bit types are checked by their readers).
Range integer_range(int32_t type) {
    switch (type) {
    case kTypeInt1: return {-128, 127};
    case kTypeUInt1: return {0, 255};
    case kTypeInt2: return {-32768, 32767};
    case kTypeUInt2: return {0, 65535};
    case kTypeInt4: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    case kTypeUInt4: return {0, std::numeric_limits<uint32_t>::max()};
    default: return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    }
}

// Reads a numeric token as a double; false when the reader refuses it.
bool read_double(const char *text, int32_t length, double *out) {
    int32_t consumed = 0;
    return cvt::ieee_t_read(text, length, 0, 0, kRealFlags, *out, consumed) == cvt::kReadOk;
}

// I editing of an integer-form token into an integer item; a value the item
// cannot hold stores 0 and fails.
status_t integer_by_editing(const char *text, int32_t length, int32_t type, int32_t size, char *element) {
    const bool is_unsigned = type_info(type).is_unsigned;
    int64_t value = 0;
    if (!plain_integer(text, length, !is_unsigned, &value)) {
        cvt::result_t rc;
        if (is_unsigned) {
            uint64_t magnitude = 0;
            rc = cvt::text_to_unsigned(text, length, 10, cvt::kInBlanksNull, &magnitude);
            value = static_cast<int64_t>(magnitude);
            if (rc == cvt::kCvtSuccess && size == 8) {
                store_low_bytes(value, size, element);
                return kSuccess;
            }
        } else {
            rc = cvt::text_to_integer(text, length, cvt::kInBlanksNull, &value);
        }
        if (rc != cvt::kCvtSuccess) {
            store_low_bytes(0, size, element);
            return kStatusInputConversion;
        }
    }
    const Range range = integer_range(type);
    if (value < range.low || value > range.high) {
        store_low_bytes(0, size, element);
        return kStatusInputConversion;
    }
    store_low_bytes(value, size, element);
    return kSuccess;
}

// A numeric token into an integer or logical item: integers of integer form
// by I editing, everything else through a REAL*8 truncated toward zero.
status_t number_into_integral(const Value &value, int32_t type, int32_t size, char *element) {
    int64_t plain = value.has_integer ? value.integer : 0;
    if (is_integer_type(type) && !type_info(type).is_unsigned && value.kind == kValueNumeric &&
        (value.has_integer || plain_integer(value.text, value.length, true, &plain))) {
        const Range range = integer_range(type);
        store_low_bytes(plain >= range.low && plain <= range.high ? plain : 0, size, element);
        return plain >= range.low && plain <= range.high ? kSuccess : kStatusInputConversion;
    }
    const NumericForm form = form_of(value);
    if (form == kFormInvalid) return kStatusListSyntaxError;
    if (form == kFormInteger && is_integer_type(type))
        return integer_by_editing(value.text, value.length, type, size, element);
    double real = 0.0;
    if (!read_double(value.text, value.length, &real)) return kStatusInputConversion;
    store_truncated(real, size, element);
    return kSuccess;
}

// L editing: true stores all bits set, false 0.
status_t logical_into_integral(const Value &value, int32_t size, char *element) {
    int32_t truth = 0;
    if (cvt::text_to_boolean(value.text, value.length, cvt::kBoolLetter, &truth) != cvt::kCvtSuccess) {
        store_low_bytes(0, size, element);
        return kStatusInputConversion;
    }
    store_low_bytes(truth, size, element);
    return kSuccess;
}

status_t assign_integer(const Value &value, int32_t type, int32_t size, char *element) {
    switch (kind_for_number(value)) {
    case kValueNumeric: return number_into_integral(value, type, size, element);
    case kValueLogical:
        // Logical constants go into the signed integers only.
        if (type_info(type).is_unsigned) {
            store_low_bytes(0, size, element);
            return kStatusInputConversion;
        }
        return logical_into_integral(value, size, element);
    default: return kStatusInputConversion;
    }
}

status_t assign_logical(const Value &value, int32_t type, int32_t size, char *element) {
    switch (kind_for_number(value)) {
    case kValueLogical: return logical_into_integral(value, size, element);
    case kValueNumeric: return number_into_integral(value, type, size, element);
    case kValueQuoted: {
        // A quoted string is read as an INTEGER*4 and stored into the item's size.
        int32_t number = 0;
        if (cvt::text_to_integer32(value.text, value.length, cvt::kInBlanksNull, &number) != cvt::kCvtSuccess) {
            store_low_bytes(0, size, element);
            return kStatusInputConversion;
        }
        store_low_bytes(number, size, element);
        return kSuccess;
    }
    default: return kStatusInputConversion;
    }
}

// One real of the given IEEE format from text; the reader's result is stored
// whether or not it accepts the text, as in real input editing.
status_t read_real(const char *text, int32_t length, FloatFormat format, char *element) {
    int32_t consumed = 0;
    uint32_t rc;
    if (format == kFloatIeeeSingle) {
        float x = 0.0f;
        rc = cvt::ieee_s_read(text, length, 0, 0, kRealFlags, x, consumed);
        std::memcpy(element, &x, sizeof x);
    } else {
        double x = 0.0;
        rc = cvt::ieee_t_read(text, length, 0, 0, kRealFlags, x, consumed);
        std::memcpy(element, &x, sizeof x);
    }
    return rc == cvt::kReadOk ? kSuccess : kStatusInputConversion;
}

bool ieee_format(FloatFormat format) { return format == kFloatIeeeSingle || format == kFloatIeeeDouble; }

status_t assign_real(const Value &value, int32_t type, char *element) {
    const FloatFormat format = type_info(type).format;
    if (!ieee_format(format)) return kStatusTypeMismatch;
    switch (kind_for_number(value)) {
    case kValueNumeric: {
        // A token that begins with a digit, sign or point and that the reader
        // accepts always satisfies the numeric-token rule, so the rule is
        // only consulted when the reader refuses the token or when its first
        // character could be skipped by the reader as white space.
        const char first = value.text[0];
        const bool plain_start = (first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.';
        if (plain_start && value.form == kFormUnchecked) {
            char result[8];
            if (read_real(value.text, value.length, format, result) == kSuccess) {
                std::memcpy(element, result, format == kFloatIeeeSingle ? 4 : 8);
                return kSuccess;
            }
        }
        if (form_of(value) == kFormInvalid) return kStatusListSyntaxError;
        return read_real(value.text, value.length, format, element);
    }
    case kValueLogical: {
        // A logical constant gives 0.0 for false and -1.0 for true.
        int32_t truth = 0;
        if (cvt::text_to_boolean(value.text, value.length, cvt::kBoolLetter, &truth) != cvt::kCvtSuccess)
            return kStatusInputConversion;
        if (format == kFloatIeeeSingle) {
            const float x = truth ? -1.0f : 0.0f;
            std::memcpy(element, &x, sizeof x);
        } else {
            const double x = truth ? -1.0 : 0.0;
            std::memcpy(element, &x, sizeof x);
        }
        return kSuccess;
    }
    default: return kStatusInputConversion;
    }
}

status_t assign_complex(const Value &value, int32_t type, int32_t part_size, char *element) {
    const FloatFormat format = type_info(type).format;
    if (!ieee_format(format)) return kStatusTypeMismatch;
    if (value.kind != kValueComplex) return kStatusInputConversion;
    if (status_t st = read_real(value.text, value.real_length, format, element)) return st;
    return read_real(value.text + value.real_length, value.length - value.real_length, format, element + part_size);
}

status_t assign_character(const Value &value, int32_t item_length, char *element, bool standard) {
    switch (value.kind) {
    case kValueQuoted:
    case kValueUndelimited: break;
    case kValueNumeric:
    case kValueLogical:
        if (standard) break;  // scanned for another item of a repeat count
        return kStatusListSyntaxError;
    default: return kStatusListSyntaxError;
    }
    const int32_t n = value.length < item_length ? value.length : item_length;
    std::memcpy(element, value.text, static_cast<size_t>(n));
    std::memset(element + n, ' ', static_cast<size_t>(item_length - n));
    return kSuccess;
}

}  // namespace

void store_truncated(double value, int32_t size, char *element) {
    int64_t integer;
    if (size == 8) {
        integer = value >= -9223372036854775808.0 && value < 9223372036854775808.0 ? static_cast<int64_t>(value)
                                                                                  : std::numeric_limits<int64_t>::min();
    } else {
        integer = value > -2147483649.0 && value < 2147483648.0 ? static_cast<int32_t>(value)
                                                                : std::numeric_limits<int32_t>::min();
    }
    store_low_bytes(integer, size, element);
}

status_t assign_value(const Value &value, const IoItem &item, char *element, bool standard) {
    const int32_t type = edit_type_code(item.type_code);
    switch (type_family(type)) {
    case kFamilyInteger: return assign_integer(value, type, item.elem_size, element);
    case kFamilyLogical: return assign_logical(value, type, item.elem_size, element);
    case kFamilyReal: return assign_real(value, type, element);
    case kFamilyComplex: return assign_complex(value, type, item.elem_length, element);
    case kFamilyCharacter: return assign_character(value, item.elem_length, element, standard);
    default: return kStatusInputConversion;
    }
}

}  // namespace tvkrmd::rtl::lis
