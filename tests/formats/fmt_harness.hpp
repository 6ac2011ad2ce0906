// A formatted statement in miniature for exercising the format interpreter:
// an in-memory unit block, items given as labelled parts split over calls,
// an editor that records each (descriptor, w, d, e, item) it is handed and
// writes the label into the record, and a record-end hook that collects the
// finished records.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forrtl/fmt_comp.hpp"
#include "forrtl/fmt_compiled.hpp"
#include "forrtl/fmt_interp.hpp"
#include "forrtl/lub.hpp"

namespace tvkrmd::test {

using rtl::FmtPart;
using rtl::FmtState;

struct TestPart {
    int32_t type = 9;
    int32_t length = 4;
    std::string label;
    void *address = nullptr;  // input: an INTEGER*4 receives the field's value
};

// An item: its parts (none for an empty array).
struct TestItem {
    std::vector<TestPart> parts;
};

// The items of one call; the last call ends the list (type 1), the others
// end with type 2.
using TestCall = std::vector<TestItem>;

inline TestItem int_item(const std::string &label) { return {{TestPart{9, 4, label}}}; }
inline TestItem real_item(const std::string &label) { return {{TestPart{26, 4, label}}}; }
inline TestItem char_item(const std::string &text) {
    return {{TestPart{56, static_cast<int32_t>(text.size()), text}}};
}
inline TestItem empty_array() { return {}; }

// Name of an effective code in logs.
inline const char *code_name(uint8_t code) {
    static const char *const names[] = {
        "?",   "(",    ")",    "r(",  "g)",   "BN",   "BZ",   "SP",   "SS",   "S",   "P",    "X",     "T",
        "TL",  "TR",   "Q",    "$",   ":",    "/",    "A",    "D",    "E",    "F",   "G",    "I",     "L",
        "O",   "Z",    "lit",  "Aw",  "Dwd",  "Ewd",  "EwdE", "Fwd",  "Gwd",  "GwdE", "Iw",  "Iwm",   "Lw",
        "Ow",  "Owm",  "Zw",   "Zwm", "B",    "Bw",   "Bwm",  "EN",   "ENwd", "ENwdE", "ES", "ESwd", "ESwdE"};
    return code <= rtl::fc::kLastFull ? names[code] : "?";
}

// Builds compiled formats by hand (compact elements and expressions, which
// the run-time compiler does not produce).
struct FormatBytes {
    std::vector<uint8_t> bytes;
    FormatBytes &full(uint8_t code, int32_t repeat = 0, int32_t w = 0, uint8_t d = 0, uint8_t e = 0) {
        rtl::FmtFullElement el{code, 0, e, d, repeat, w};
        append(&el, sizeof el);
        return *this;
    }
    // A full element whose masked operands come from the expression table.
    FormatBytes &vfe(uint8_t code, uint8_t mask, const rtl::FmtVfeRef refs[4], int32_t repeat = 0, int32_t w = 0,
                     uint8_t d = 0) {
        rtl::FmtVfeElement el{{code, mask, 0, d, repeat, w}, {refs[0], refs[1], refs[2], refs[3]}};
        append(&el, sizeof el);
        return *this;
    }
    FormatBytes &compact(uint8_t opcode, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0) {
        uint8_t el[4] = {opcode, b1, b2, b3};
        append(el, 4);
        return *this;
    }
    FormatBytes &compact16(uint8_t opcode, uint8_t b1, uint16_t value) {
        uint8_t el[4] = {opcode, b1, 0, 0};
        std::memcpy(el + 2, &value, 2);
        append(el, 4);
        return *this;
    }
    FormatBytes &literal(const std::string &text) {
        rtl::FmtLiteralHead head{rtl::fc::kLiteral, 0, static_cast<uint16_t>(text.size())};
        append(&head, sizeof head);
        append(text.data(), text.size());
        while (bytes.size() % 4) bytes.push_back(' ');
        return *this;
    }
    void append(const void *p, size_t n) {
        auto b = static_cast<const uint8_t *>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
};

// Decodes a compiled format into a readable list: "Iwm(1,5,1,0)" for full
// elements (repeat, w, d, e), 'text' for literals, "(" and ")" for the
// format start and end.
std::string decode_format(const uint8_t *format);

// One statement run through the interpreter.
struct Walk {
    rtl::Lub lub{};
    FmtState fs{};
    uintptr_t stmt_block[3] = {0, 0, 0};
    std::vector<uintptr_t> vfe_table;

    bool input = false;
    std::vector<std::string> input_records;  // input: the records to read
    size_t next_input = 0;

    std::vector<std::string> log;      // one entry per transfer or control stop
    std::vector<std::string> records;  // finished output records
    int64_t hwm = 0;                   // highest written offset from rec_buf

    int calls_made = 0;
    bool completed = false;

    // Output statement on an in-memory record of `record_length` columns.
    // `grows`: an external sequential WRITE whose record may grow.
    explicit Walk(uint32_t record_length = 40, bool grows = false);
    ~Walk();
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    // Switches to a READ of the given records (padded: blank padding).
    void read_records(const std::vector<std::string> &recs, bool padded);

    // Runs one statement: every call in order until a status or completion.
    // The final output record is collected at completion.
    status_t run(uint8_t *format, const std::vector<TestCall> &calls, bool runtime_compiled = false);
    // Compiles `text` and runs it.
    status_t run_text(const std::string &text, const std::vector<TestCall> &calls);

    std::string current_record() const;
    void load_record(const std::string &text);
    void end_output_record();
};

}  // namespace tvkrmd::test
