// List-directed input: the value scanner (for_lis_scan.cpp) and the
// assignment of a value to an item (for_lis_assign.cpp), shared by the
// sequential and internal READ entries (for_rseq_lis.cpp).
//
// The scanner takes values from the unit's records: it skips blanks and
// record ends between values, consumes the separators, counts repeat factors
// down, and hands out one Value per item. Values that lie inside one record
// are handed out as a pointer into the record buffer; only quoted strings
// that contain a doubled delimiter or cross a record end, and complex values,
// are copied into the statement's scratch buffer (allocated on first need).
//
// The scanner's state lives in the family words of the statement work block,
// so that it survives between the entry call and the _xmit calls.
#pragma once
#include <cstdint>
#include <cstring>

#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"
#include "forrtl/stmt_frame.hpp"

namespace tvkrmd::rtl {

struct IoItem;

namespace lis {

// Longest value text accepted; longer values are syntax errors, refused
// before anything is stored.
inline constexpr int32_t kMaxValueLength = 2048;
inline constexpr uint32_t kScratchSize = 2050;

// What a scanned value is, by its first character and form.
enum ValueKind : uint32_t {
    kValueNull = 0,     // null value: the item keeps its value
    kValueNumeric,      // numeric token (digits, signs, point, exponent; NaN, Infinity)
    kValueLogical,      // T, F, .T, .FALSE. and the like
    kValueQuoted,       // apostrophes or quotation marks, delimiters removed
    kValueUndelimited,  // an undelimited string (standard mode, CHARACTER item)
    kValueComplex,      // "(" real "," imaginary ")": both parts' texts
};

// The form of a numeric token by the numeric-token rule: only digits, signs,
// one decimal point and one exponent letter (D, E, Q in either case, not
// first); a token whose first character after an optional sign begins the
// words NaN or Infinity is left to the real reader.
enum NumericForm : uint32_t {
    kFormUnchecked = 0,  // not judged yet
    kFormInteger,        // neither point nor exponent
    kFormReal,
    kFormWord,           // NaN or Infinity, as the real reader judges
    kFormInvalid,
};

struct Value {
    ValueKind kind;
    NumericForm form;  // numeric tokens
    const char *text;
    int32_t length;
    int32_t real_length;  // complex: text[0..real_length) is the real part, the rest the imaginary part
    // A token of an optional sign and 1 to 18 digits scanned for a signed
    // integer item carries its value: the assignment need not read it again.
    bool has_integer = false;
    int64_t integer = 0;
    // Likewise a token the real reader accepted whole for a REAL*8 item.
    bool has_real = false;
    double real = 0.0;
};

// How the item that wants the next value reads it.
struct ItemWants {
    bool character;  // a CHARACTER item
    bool standard;   // the unit is in standard-conforming mode
    bool integer;    // a signed INTEGER item
    bool real8;      // an IEEE double REAL item
};

// Clears the scanner state of a new statement (the work block is already
// cleared) and marks the current record fresh.
void scan_start(StmtWork *work);

// The next value for one item. Returns 0 with *value set; with the work
// block's kWorkOver set (a slash ended the statement) *value is a null
// value. Errors: 59 (syntax), 64 (a repeat count that is not an integer),
// 41 (scratch storage), and the record layer's read errors (24 end of file).
status_t next_value(Lub *lub, StmtWork *work, ItemWants wants, Value *value);

// Fast paths of one element of a signed integer item of `size` bytes and of
// a REAL*8 item: when the next value lies in the current record after blanks
// and at most one comma, is a plain number (an optional sign and 1 to 18
// digits for the integer; what the real reader takes whole for the real),
// and a blank, comma, slash or the record end follows it, the value is
// stored, the scanner moves past it and the result is the status of the
// store (store_scanned_integer's for the integer). Otherwise the result is
// kNotPlain and nothing has changed: next_value decides.
inline constexpr status_t kNotPlain = ~status_t{0};  // no status the library reports
// read_plain_integer: inline in list_plain.hpp.
status_t read_plain_real8(Lub *lub, StmtWork *work, char *element);

// Frees the scratch buffer (completion and every error exit). Most
// statements never had one.
void free_scratch(StmtWork *work);
inline void scan_end(StmtWork *work) {
    if (work->family.list_input.scratch != nullptr) free_scratch(work);
}

// The form of a token by the numeric-token rule.
NumericForm numeric_form(const char *text, int32_t length);

// True when the text is a logical token by its first characters: T, t, F, f,
// or a point followed by one of them.
bool looks_logical(const char *text, int32_t length);

// Stores a value into one element of an item (both parts of a complex
// element). Errors: 59, 61, 64.
status_t assign_value(const Value &value, const IoItem &item, char *element, bool standard);

// Stores an integer read by the scanner (Value::has_integer) into a signed
// integer item of `size` bytes; a value the item cannot hold stores 0 and
// fails with 64, as I editing does.
template <class T>
inline status_t store_integer_as(int64_t value, char *element) {
    const auto narrow = static_cast<T>(value);
    const bool fits = narrow == value;
    const T stored = fits ? narrow : T{0};
    std::memcpy(element, &stored, sizeof stored);
    return fits ? kSuccess : kStatusInputConversion;
}

inline status_t store_scanned_integer(int64_t value, int32_t size, char *element) {
    switch (size) {
    case 4: return store_integer_as<int32_t>(value, element);
    case 1: return store_integer_as<int8_t>(value, element);
    case 2: return store_integer_as<int16_t>(value, element);
    default: return store_integer_as<int64_t>(value, element);
    }
}

// Truncation of a real value toward zero into an integer or logical item of
// `size` bytes: items up to 4 bytes convert at 32 bits, 8-byte items at 64
// bits; a NaN or a value outside the conversion's range gives the integer
// indefinite value (the minimum of the conversion width), and the item
// receives the low `size` bytes, as the x87 store does.
void store_truncated(double value, int32_t size, char *element);

}  // namespace lis
}  // namespace tvkrmd::rtl
