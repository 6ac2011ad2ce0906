// The run-time format compiler. The text is read one character at a time; a
// descriptor is "pending" from its letter until a separator completes it, at
// which point its element is checked and appended to the output buffer.
// Syntax errors found while scanning report "format syntax error at or near"
// (58) with the text from the offending character; errors found when an
// element is checked (wrong number of operands, values too large for their
// fields) only return "syntax error in format" (62).
#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/fmt_comp.hpp"
#include "forrtl/fmt_compiled.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {

namespace {

constexpr uint32_t kBufferStep = 512;
constexpr int kMaxDepth = 8;
constexpr int32_t kNumberMax = 0x7FFFFFFF;
constexpr int kMessageTextMax = 80;

struct Compiler {
    const char *text;
    int32_t length;
    int32_t pos;  // index of the character being acted on

    uint8_t *buffer;
    uint32_t capacity;
    uint32_t used;

    // The descriptor being assembled.
    uint8_t opcode;          // 0 = none pending
    int operands;            // collected: 1 repeat, 2 with w, 3 with d/m, 4 with e
    int32_t value[4];        // repeat, w, d (m), e
    bool second_point;       // a second '.' in this descriptor: fails the emit check

    int64_t number;
    bool digits;
    char sign;  // 0, '+' or '-'
    int depth;
    bool finished;
};

// Reports the informational message at the character `at` and gives the
// syntax error status.
status_t syntax_error_at(const Compiler &c, int32_t at) {
    int32_t rest = c.length - at;
    if (rest < 0) rest = 0;
    int shown = rest < kMessageTextMax ? static_cast<int>(rest) : kMessageTextMax;
    for__signal_error(kStatusFormatSyntaxNear, 2, shown, c.text + (at < c.length ? at : c.length));
    return kStatusFormatSyntaxError;
}

status_t syntax_error(const Compiler &c) { return syntax_error_at(c, c.pos); }

status_t reserve(Compiler &c, uint32_t bytes) {
    uint64_t need = static_cast<uint64_t>(c.used) + bytes;
    if (need <= c.capacity) return kSuccess;
    uint64_t grown = (need + kBufferStep - 1) / kBufferStep * kBufferStep;
    if (grown > 0xFFFFFFFFu) return kStatusNoMemory;
    status_t s = resize_vm(static_cast<uint32_t>(grown), &c.buffer);
    if (s != kSuccess) return s;
    c.capacity = static_cast<uint32_t>(grown);
    return kSuccess;
}

status_t put_full(Compiler &c, uint8_t code, int32_t repeat, int32_t w, int32_t d, int32_t e) {
    status_t s = reserve(c, kFmtFullSize);
    if (s != kSuccess) return s;
    FmtFullElement element{code, 0, static_cast<uint8_t>(e), static_cast<uint8_t>(d), repeat, w};
    std::memcpy(c.buffer + c.used, &element, sizeof element);
    c.used += kFmtFullSize;
    return kSuccess;
}

// Appends literal elements for `n` characters; text longer than one element
// holds is split into several consecutive literals.
status_t put_literal(Compiler &c, const char *chars, int32_t n) {
    while (n > 0) {
        uint32_t piece = static_cast<uint32_t>(n) < kFmtLiteralMax ? static_cast<uint32_t>(n) : kFmtLiteralMax;
        uint32_t size = fmt_literal_size(piece);
        status_t s = reserve(c, size);
        if (s != kSuccess) return s;
        FmtLiteralHead head{fc::kLiteral, 0, static_cast<uint16_t>(piece)};
        std::memcpy(c.buffer + c.used, &head, sizeof head);
        std::memcpy(c.buffer + c.used + sizeof head, chars, piece);
        std::memset(c.buffer + c.used + sizeof head + piece, ' ', size - sizeof head - piece);
        c.used += size;
        chars += piece;
        n -= static_cast<int32_t>(piece);
    }
    return kSuccess;
}

uint8_t promoted_code(uint8_t code) {
    switch (code) {
    case fc::kA: return fc::kAw;
    case fc::kD: return fc::kDwd;
    case fc::kE: return fc::kEwd;
    case fc::kF: return fc::kFwd;
    case fc::kG: return fc::kGwd;
    case fc::kI: return fc::kIwm;
    case fc::kL: return fc::kLw;
    case fc::kO: return fc::kOwm;
    case fc::kZ: return fc::kZwm;
    case fc::kEwd: return fc::kEwdEe;
    case fc::kGwd: return fc::kGwdEe;
    case fc::kB: return fc::kBwm;
    case fc::kEN: return fc::kENwd;
    case fc::kENwd: return fc::kENwdEe;
    case fc::kES: return fc::kESwd;
    case fc::kESwd: return fc::kESwdEe;
    default: return code;
    }
}

// Checks and appends the pending descriptor (the emit step).
status_t emit_pending(Compiler &c) {
    uint8_t code = c.opcode;
    int count = c.operands;
    if (count > fmt_required_operands(code)) code = promoted_code(code);
    if (count == 2 && c.value[2] == 1) count = 3;  // Iw, Ow, Zw, Bw are Iw.1 ...
    if (code == fc::kInvalid || count != fmt_required_operands(code) || c.second_point) return kStatusFormatSyntaxError;
    // d and e have 8-bit fields: larger values cannot be represented.
    if (c.value[2] > 255 || c.value[3] > 255) return kStatusFormatSyntaxError;
    status_t s = put_full(c, code, c.value[0], c.value[1], c.value[2], c.value[3]);
    c.opcode = 0;
    c.operands = 0;
    c.second_point = false;
    return s;
}

void clear_number(Compiler &c) {
    c.number = 0;
    c.digits = false;
    c.sign = 0;
}

// Stores pending digits as the next operand and emits the pending descriptor.
status_t complete(Compiler &c) {
    if (c.opcode == 0) return kSuccess;
    if (c.digits) {
        if (c.operands >= 4) return kStatusFormatSyntaxError;
        c.value[c.operands++] = static_cast<int32_t>(c.number);
    }
    clear_number(c);
    return emit_pending(c);
}

// A separator after which digits without a descriptor have no meaning.
status_t complete_separator(Compiler &c) {
    if (c.sign) return syntax_error(c);
    if (c.opcode == 0 && c.digits) return syntax_error(c);
    return complete(c);
}

status_t start_descriptor(Compiler &c, uint8_t code, bool preset_m, int32_t default_repeat) {
    if (c.sign || c.opcode != 0) return syntax_error(c);
    c.opcode = code;
    c.operands = 1;
    c.value[0] = c.digits ? static_cast<int32_t>(c.number) : default_repeat;
    c.value[1] = 0;
    c.value[2] = preset_m ? 1 : 0;
    c.value[3] = 0;
    c.second_point = false;
    clear_number(c);
    return kSuccess;
}

// Emits an element that takes no operands and allows nothing pending.
status_t simple(Compiler &c, uint8_t code) {
    if (c.digits || c.sign || c.opcode != 0) return syntax_error(c);
    return put_full(c, code, 0, 0, 0, 0);
}

char upper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

// The next non-blank character after pos (upper case), with its index.
char peek(const Compiler &c, int32_t *at) {
    for (int32_t i = c.pos + 1; i < c.length; ++i) {
        if (c.text[i] != ' ' && c.text[i] != '\t') {
            *at = i;
            return upper(c.text[i]);
        }
    }
    *at = c.length;
    return 0;
}

// Consumes the character found by peek when it is one of the two choices.
int choose(Compiler &c, char first, char second) {
    int32_t at;
    char next = peek(c, &at);
    if (next == first || next == second) {
        c.pos = at;
        return next == first ? 1 : 2;
    }
    return 0;
}

status_t on_digit(Compiler &c, char ch) {
    c.number = c.number * 10 + (ch - '0');
    if (c.number > kNumberMax) return syntax_error(c);
    c.digits = true;
    return kSuccess;
}

status_t on_open(Compiler &c) {
    if (c.depth == 0) {
        c.depth = 1;
        return put_full(c, fc::kFormatStart, 0, 0, 0, 0);
    }
    if (c.opcode != 0 || c.sign == '-') return syntax_error(c);
    if (c.depth + 1 > kMaxDepth) return syntax_error(c);
    int32_t repeat = (c.digits && c.number >= 2) ? static_cast<int32_t>(c.number) : 1;
    clear_number(c);
    ++c.depth;
    return put_full(c, fc::kGroupStart, repeat, 0, 0, 0);
}

status_t on_close(Compiler &c) {
    status_t s = complete_separator(c);
    if (s != kSuccess) return s;
    if (c.depth > 1) {
        --c.depth;
        return put_full(c, fc::kGroupEnd, 0, 0, 0, 0);
    }
    c.finished = true;
    return put_full(c, fc::kFormatEnd, 0, 0, 0, 0);
}

status_t on_slash(Compiler &c) {
    if (c.sign) return syntax_error(c);
    if (c.opcode != 0) {
        status_t s = complete(c);
        if (s != kSuccess) return s;
    }
    int32_t repeat = c.digits ? static_cast<int32_t>(c.number) : 0;
    clear_number(c);
    return put_full(c, fc::kSlash, repeat, 0, 0, 0);
}

status_t on_point(Compiler &c) {
    if (c.opcode == 0 || !c.digits || c.sign) return syntax_error(c);
    if (c.operands >= 2) c.second_point = true;
    if (c.operands < 4) c.value[c.operands++] = static_cast<int32_t>(c.number);
    c.number = 0;
    c.digits = false;
    return kSuccess;
}

// 'E' after the digits of Ew.d, Gw.d, ENw.d or ESw.d: the exponent width follows.
status_t on_exponent(Compiler &c) {
    if (!c.digits || c.sign || c.second_point) return syntax_error(c);
    c.value[2] = static_cast<int32_t>(c.number);
    c.operands = 3;
    switch (c.opcode) {
    case fc::kE: c.opcode = fc::kEwdEe; break;
    case fc::kG: c.opcode = fc::kGwdEe; break;
    case fc::kEN: c.opcode = fc::kENwdEe; break;
    default: c.opcode = fc::kESwdEe; break;
    }
    c.number = 0;
    c.digits = false;
    return kSuccess;
}

status_t on_quote(Compiler &c, char quote) {
    if (c.sign || (c.digits && c.opcode == 0)) return syntax_error(c);
    status_t s = complete(c);
    if (s != kSuccess) return s;
    int32_t open = c.pos;
    int32_t close = open + 1;
    while (close < c.length && c.text[close] != quote) ++close;
    if (close >= c.length) return syntax_error_at(c, open);
    bool doubled = close + 1 < c.length && c.text[close + 1] == quote;
    int32_t n = close - open - 1 + (doubled ? 1 : 0);
    if (n == 0 && !(open > 0 && c.text[open - 1] == quote)) return syntax_error_at(c, open);
    s = put_literal(c, c.text + open + 1, n);
    // The loop moves on past the closing quote; when it is doubled, the
    // second quote it reaches opens the next literal.
    c.pos = close;
    return s;
}

status_t on_hollerith(Compiler &c) {
    if (c.sign || c.opcode != 0) return syntax_error(c);
    int64_t n = c.digits ? c.number : 1;
    if (n > c.length - c.pos - 1) return syntax_error(c);
    clear_number(c);
    status_t s = put_literal(c, c.text + c.pos + 1, static_cast<int32_t>(n));
    c.pos += static_cast<int32_t>(n);
    return s;
}

status_t on_scale(Compiler &c) {
    if (c.opcode != 0) return syntax_error(c);
    if (c.sign && !c.digits) return syntax_error(c);
    int32_t k = c.digits ? static_cast<int32_t>(c.number) : 0;
    if (c.sign == '-') k = -k;
    clear_number(c);
    return put_full(c, fc::kP, 0, k, 0, 0);
}

status_t on_skip(Compiler &c) {
    if (c.sign || c.opcode != 0) return syntax_error(c);
    int32_t n = c.digits ? static_cast<int32_t>(c.number) : 1;
    clear_number(c);
    return put_full(c, fc::kX, n, 0, 0, 0);
}

status_t on_tab(Compiler &c) {
    if (c.sign || c.digits || c.opcode != 0) return syntax_error(c);
    int which = choose(c, 'L', 'R');
    return start_descriptor(c, which == 1 ? fc::kTL : which == 2 ? fc::kTR : fc::kT, false, 0);
}

bool reading_digits_after_point(const Compiler &c) { return c.opcode != 0 && c.operands >= 2; }

status_t on_letter_e(Compiler &c) {
    if (reading_digits_after_point(c)) {
        bool takes_exponent = c.opcode == fc::kE || c.opcode == fc::kG || c.opcode == fc::kEN || c.opcode == fc::kES;
        if (takes_exponent && c.operands == 2) return on_exponent(c);
        return syntax_error(c);
    }
    if (c.sign || c.opcode != 0) return syntax_error(c);
    int which = choose(c, 'N', 'S');
    return start_descriptor(c, which == 1 ? fc::kEN : which == 2 ? fc::kES : fc::kE, false, 1);
}

status_t on_letter(Compiler &c, char ch) {
    switch (ch) {
    case 'A': return start_descriptor(c, fc::kA, false, 1);
    case 'D': return start_descriptor(c, fc::kD, false, 1);
    case 'F': return start_descriptor(c, fc::kF, false, 1);
    case 'G': return start_descriptor(c, fc::kG, false, 1);
    case 'L': return start_descriptor(c, fc::kL, false, 1);
    case 'E': return on_letter_e(c);
    case 'I': return start_descriptor(c, fc::kI, true, 1);
    case 'O': return start_descriptor(c, fc::kO, true, 1);
    case 'Z': return start_descriptor(c, fc::kZ, true, 1);
    case 'B': {
        int32_t at;
        char next = peek(c, &at);
        if (next != 'N' && next != 'Z') return start_descriptor(c, fc::kB, true, 1);
        if (c.digits || c.sign || c.opcode != 0) return syntax_error(c);
        c.pos = at;
        return put_full(c, next == 'N' ? fc::kBN : fc::kBZ, 0, 0, 0, 0);
    }
    case 'S': {
        if (c.digits || c.sign || c.opcode != 0) return syntax_error(c);
        int which = choose(c, 'P', 'S');
        return simple(c, which == 1 ? fc::kSP : which == 2 ? fc::kSS : fc::kS);
    }
    case 'Q': return simple(c, fc::kQ);
    case 'P': return on_scale(c);
    case 'X': return on_skip(c);
    case 'T': return on_tab(c);
    case 'H': return on_hollerith(c);
    default: return syntax_error(c);
    }
}

status_t on_sign(Compiler &c, char ch) {
    if (c.sign || c.digits) return syntax_error(c);
    c.sign = ch;
    return kSuccess;
}

status_t on_character(Compiler &c, char raw) {
    char ch = upper(raw);
    if (ch >= '0' && ch <= '9') return on_digit(c, ch);
    if (ch >= 'A' && ch <= 'Z') return on_letter(c, ch);
    switch (ch) {
    case ' ': case '\t': return kSuccess;
    case '+': case '-': return on_sign(c, ch);
    case '(': return on_open(c);
    case ')': return on_close(c);
    case '/': return on_slash(c);
    case '$': case '\\': {
        status_t s = complete_separator(c);
        return s != kSuccess ? s : put_full(c, fc::kDollar, 0, 0, 0, 0);
    }
    case ':': {
        status_t s = complete_separator(c);
        return s != kSuccess ? s : put_full(c, fc::kColon, 0, 0, 0, 0);
    }
    case ',': return complete_separator(c);
    case '.': return on_point(c);
    case '\'': case '"': return on_quote(c, raw);
    default: return syntax_error(c);
    }
}

status_t compile(Compiler &c) {
    while (c.pos < c.length && (c.text[c.pos] == ' ' || c.text[c.pos] == '\t')) ++c.pos;
    if (c.pos >= c.length || c.text[c.pos] != '(') return syntax_error(c);
    for (; c.pos < c.length; ++c.pos) {
        status_t s = on_character(c, c.text[c.pos]);
        if (s != kSuccess) return s;
        if (c.finished) return kSuccess;
    }
    return syntax_error_at(c, c.length);
}

}  // namespace

status_t for__fmt_compile(const tvkrmd_format_text *text_block, uint8_t **result) {
    *result = nullptr;
    Compiler c{};
    c.text = text_block->text;
    c.length = text_block->length > 0 && text_block->text ? text_block->length : 0;
    status_t s = get_vm(kBufferStep, &c.buffer);
    if (s != kSuccess) return s;
    c.capacity = kBufferStep;
    s = compile(c);
    if (s != kSuccess) {
        for_deallocate(c.buffer);
        return s;
    }
    *result = c.buffer;
    return kSuccess;
}

void for__fmt_free(uint8_t *compiled) { for_deallocate(compiled); }

}  // namespace tvkrmd::rtl
