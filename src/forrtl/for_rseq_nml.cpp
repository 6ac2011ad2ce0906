// Namelist READ: READ (u, NML=group). Records are read until the group's
// start ('$' or '&' and the group name; other groups are skipped), then
// NAME = values assignments in any order until the group's end ('/', '$END'
// or '&END'). A lexer over the records hands out tokens; a table of states
// (kTransitions) says what each token does in each state, and the action of
// the new state is performed. '?' and '=?' display the group on unit -2.
//
// Values are converted by the list-directed assignment (lis::assign_value)
// and stored element by element into the variable, its selected element,
// section or substring; numbers are used in place in the record buffer,
// character constants (which may span records) and names are gathered in
// growable buffers, so that no length overruns anything.
#include <cstring>

#include "forrtl/desc_item.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/get.hpp"
#include "forrtl/list_input.hpp"
#include "forrtl/namelist.hpp"
#include "forrtl/nml_target.hpp"
#include "forrtl/stmt_frame.hpp"
#include "tvkrmd/io_namelist.h"

namespace tvkrmd::rtl {
namespace {

using nml::NmlEntry;
using nml::Target;
using nml::TextBuffer;

// ---------------------------------------------------------------- tokens

enum Token : uint8_t {
    kTokNone = 0,
    kTokEof = 1,
    kTokGroup = 2,      // '$' or '&'; '/' in standard-conforming mode
    kTokName = 3,       // a name followed by '=', '(' or '%'
    kTokEquals = 4,
    kTokQuestion = 5,
    kTokRecordEnd = 6,
    kTokNumber = 7,
    kTokWord = 8,
    kTokCharacter = 9,
    kTokLogical = 10,
    kTokNullOrComplex = 11,
    kTokSubscripts = 12,
    kTokRange = 13,     // (a:b): a range of elements or a substring
    kTokComma = 14,
    kTokEqualsQuestion = 15,
    kTokPercent = 16,
    kTokenCount = 17,
};

// States: 2 and 3 display the group, 11 ends the statement.
enum State : uint8_t {
    kSyntax = 0,
    kSearch = 1,
    kShowNames = 2,
    kShowValues = 3,
    kAfterDelimiter = 4,
    kAfterGroupName = 5,
    kAfterName = 6,
    kAfterRange = 7,
    kAfterSubscripts = 8,
    kAfterEquals = 9,
    kInValues = 10,
    kEnd = 11,
    kAfterPercent = 12,
    kStateCount = 13,
};

// New state = kTransitions[state][token]; 0 is a syntax error.
constexpr uint8_t kTransitions[kStateCount][kTokenCount] = {
    //  -  1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16
    {0},
    {0, 11, 4, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 0},      // 1 looking for the group start
    {0},
    {0},
    {0, 11, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},      // 4 after '$' or '&'
    {0, 11, 11, 6, 0, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0},     // 5 after the group name
    {0, 11, 0, 0, 9, 0, 6, 0, 0, 0, 0, 0, 8, 7, 0, 0, 12},     // 6 after a variable name
    {0, 11, 0, 0, 9, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},      // 7 after a range or substring
    {0, 11, 0, 0, 9, 0, 8, 0, 0, 0, 0, 0, 0, 7, 0, 0, 12},     // 8 after subscripts
    {0, 11, 11, 0, 0, 0, 9, 10, 10, 10, 10, 10, 0, 0, 10, 0, 0},  // 9 after '='
    {0, 11, 11, 6, 0, 2, 10, 10, 10, 10, 10, 10, 0, 0, 10, 3, 0},  // 10 in the values
    {0},
    {0, 11, 0, 6, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},     // 12 after '%'
};

constexpr bool is_value_token(uint8_t t) { return t >= kTokNumber && t <= kTokNullOrComplex; }

// The value of a value token.
struct ValueToken {
    lis::ValueKind kind;
    const char *text;
    int32_t length;
    int32_t real_length;  // complex: the real part's length
    int64_t repeat;       // r of r*value (1 without)
    bool null;            // r* followed by a separator
};

constexpr int kRecordEnd = -2;
constexpr int kEndOfFile = -1;

// ---------------------------------------------------------------- reader

struct Reader {
    Lub *lub;
    StmtWork *work;
    uint32_t ctl;
    const signed char *desc;
    const uint32_t *args;
    bool standard;
    bool exact;
    bool need_record;   // the next character comes from a new record
    bool eof;
    status_t read_error;
    bool first_column;  // the next character is the first one read in its record
    char *pos;
    char *end;
    uint8_t state;
    uint8_t pending;     // a token the lexer returns next
    char group_open;     // '$' or '&' of the group being read; blank before
    char delimiter;      // the group delimiter last read
    DescCursor variables;  // the group's first variable
    const char *group_name;
    int32_t group_length;
    TextBuffer *text;   // character constants and words
    TextBuffer *names;  // the current name
    ValueToken value;
    int32_t subscripts[kMaxRank][2];  // (first, last) per dimension
    bool ranged[kMaxRank];
    int32_t subscript_count;
    Target target;
    bool separator_seen;  // the token before was '=' or ',' (a ',' now is a null value)
};

// The next character of the records: a record end after the last character
// of each record, then the next record; kEndOfFile at the end of the file.
inline int peek(Reader &r) {
    if (r.need_record) {
        if (r.eof) return kEndOfFile;
        Lub *lub = r.lub;
        status_t st = for__get_record(lub);
        if (st != kSuccess) {
            r.eof = true;
            if (st != kStatusEndOfFileDuringRead) r.read_error = st;
            return kEndOfFile;
        }
        ++lub->rec_number;
        r.pos = lub->rec_start;
        r.end = lub->rec_end;
        r.need_record = false;
        r.first_column = true;
        // Column 1 is a carriage-control column, except for a standard-
        // conforming unit in a group not opened by '$'.
        const bool keep_first = r.standard && !r.lub->dollar_group;
        if (!keep_first && r.pos < r.end) ++r.pos;
    }
    return r.pos < r.end ? static_cast<unsigned char>(*r.pos) : kRecordEnd;
}

inline void advance(Reader &r) {
    r.first_column = false;
    if (r.pos < r.end)
        ++r.pos;
    else
        r.need_record = true;
}

void skip_record(Reader &r) {
    peek(r);
    r.pos = r.end;
}

inline bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_name_char(int c) { return is_letter(c) || is_digit(c) || c == '_' || c == '$'; }

bool in_search(const Reader &r) { return r.state == kSearch || r.state == kAfterDelimiter; }

// A '$' or '&' that begins END (in any case) and ends there closes the group.
bool end_marker_at(const Reader &r) {
    if (r.end - r.pos < 4) return false;
    const char *p = r.pos + 1;
    if (nml::upper(p[0]) != 'E' || nml::upper(p[1]) != 'N' || nml::upper(p[2]) != 'D') return false;
    return r.end - r.pos == 4 || !is_name_char(static_cast<unsigned char>(p[3]));
}

// A character that ends a number or an undelimited word.
inline bool ends_value(const Reader &r, int c) {
    return c == ' ' || c == '\t' || c == ',' || c == kRecordEnd || c == kEndOfFile || c == '!' || c == '$' ||
           c == '&' || c == ')' || (c == '/' && r.standard);
}

// ---------------------------------------------------------------- lexer

// Name characters into r.names (letters, digits, '_' and '$'; in value
// states also '+' and '-').
status_t lex_name(Reader &r, bool word) {
    r.names->length = 0;
    for (;;) {
        const int c = peek(r);
        const bool take = is_letter(c) || is_digit(c) || c == '_' || (word && (c == '+' || c == '-')) ||
                          (c == '$' && !end_marker_at(r));
        if (!take) return kSuccess;
        if (status_t st = nml::text_push(r.names, static_cast<char>(c))) return st;
        advance(r);
    }
}

// A character constant after its opening quote, a doubled quote standing
// for one; it may continue over record ends.
status_t lex_character(Reader &r, char quote) {
    r.text->length = 0;
    for (;;) {
        const int c = peek(r);
        if (c == kEndOfFile) return kStatusNmlSyntaxError;
        if (c == kRecordEnd) {
            advance(r);
            continue;
        }
        advance(r);
        if (c == quote) {
            const int next = peek(r);
            if (next == kRecordEnd && r.standard) {
                // A doubled quote split by a record end is not one quote.
                break;
            }
            if (next != quote) break;
            advance(r);
        }
        if (status_t st = nml::text_push(r.text, static_cast<char>(c))) return st;
    }
    r.value.kind = lis::kValueQuoted;
    r.value.text = r.text->text;
    r.value.length = static_cast<int32_t>(r.text->length);
    return kSuccess;
}

// Characters that end a number in place: blank, tab, ',', '!', '$', '&',
// ')', '=', '(' and, in standard-conforming mode, '/'.
struct NumberEnds {
    bool normal[256];
    bool standard[256];
};

constexpr NumberEnds make_number_ends() {
    NumberEnds t{};
    for (unsigned char c : {' ', '\t', ',', '!', '$', '&', ')', '=', '('}) t.normal[c] = t.standard[c] = true;
    t.standard[static_cast<unsigned char>('/')] = true;
    return t;
}

constexpr NumberEnds kNumberEnds = make_number_ends();

// A number's characters in place in the record (numbers never span records).
void lex_number_text(Reader &r) {
    const bool *ends = r.standard ? kNumberEnds.standard : kNumberEnds.normal;
    char *p = r.pos;
    while (p < r.end && !ends[static_cast<unsigned char>(*p)]) ++p;
    r.value.kind = lis::kValueNumeric;
    r.value.text = r.pos;
    r.value.length = static_cast<int32_t>(p - r.pos);
    if (p != r.pos) r.first_column = false;
    r.pos = p;
}

// Blanks and record ends inside a complex constant.
int skip_blanks(Reader &r) {
    for (;;) {
        const int c = peek(r);
        if (c != ' ' && c != '\t' && c != kRecordEnd) return c;
        advance(r);
    }
}

// "(re, im)": both parts' texts into r.text (the first in place could be
// lost to a record end), the real part first.
status_t lex_complex(Reader &r) {
    advance(r);  // '('
    r.text->length = 0;
    int32_t real_length = 0;
    for (int part = 0; part < 2; ++part) {
        skip_blanks(r);
        const char *start = r.pos;
        while (!ends_value(r, peek(r))) advance(r);
        const auto n = static_cast<uint32_t>(r.pos - start);
        if (n == 0) return kStatusNmlSyntaxError;
        if (status_t st = nml::text_append(r.text, start, n)) return st;
        if (part == 0) real_length = static_cast<int32_t>(n);
        const int c = skip_blanks(r);
        if (c != (part == 0 ? ',' : ')')) return kStatusNmlSyntaxError;
        advance(r);
    }
    r.value.kind = lis::kValueComplex;
    r.value.text = r.text->text;
    r.value.length = static_cast<int32_t>(r.text->length);
    r.value.real_length = real_length;
    return kSuccess;
}

// One signed integer of a subscript list.
bool lex_integer(Reader &r, int32_t *out, bool *given) {
    int c = skip_blanks(r);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        advance(r);
        c = peek(r);
    }
    int64_t v = 0;
    bool digits = false;
    while (is_digit(c)) {
        v = v * 10 + (c - '0');
        if (v > 0x7FFFFFFF) return false;
        digits = true;
        advance(r);
        c = peek(r);
    }
    *given = digits;
    if (!digits && negative) return false;
    *out = static_cast<int32_t>(negative ? -v : v);
    return true;
}

// "(i, j, ...)": per dimension a subscript or a range first:last (either
// bound may be left out). A list of one range is token 13.
status_t lex_subscripts(Reader &r, uint8_t *token) {
    advance(r);  // '('
    r.subscript_count = 0;
    bool any_range = false;
    for (;;) {
        if (r.subscript_count == kMaxRank) return kStatusNmlSyntaxError;
        int32_t first = 0, last = 0;
        bool has_first = false, has_last = false;
        if (!lex_integer(r, &first, &has_first)) return kStatusNmlSyntaxError;
        int c = skip_blanks(r);
        bool range = false;
        if (c == ':') {
            range = true;
            advance(r);
            if (!lex_integer(r, &last, &has_last)) return kStatusNmlSyntaxError;
            c = skip_blanks(r);
        } else if (!has_first) {
            return kStatusNmlSyntaxError;
        }
        const int n = r.subscript_count++;
        r.subscripts[n][0] = has_first ? first : INT32_MIN;
        r.subscripts[n][1] = range ? (has_last ? last : INT32_MAX) : first;
        r.ranged[n] = range;
        any_range |= range;
        advance(r);
        if (c == ')') break;
        if (c != ',') return kStatusNmlSyntaxError;
    }
    *token = (r.subscript_count == 1 && any_range) ? kTokRange : kTokSubscripts;
    return kSuccess;
}

// A word in the values: a name when '=', '(' or '%' follows (after blanks,
// record ends and comments for '='), else a logical value (T..., F...) or a
// bare word.
status_t lex_word(Reader &r, uint8_t *token) {
    if (status_t st = lex_name(r, true)) return st;
    int c = peek(r);
    if (c == '(' || c == '%') {
        *token = kTokName;
        return kSuccess;
    }
    if (c == '$' || c == '&' || c == '/') {
        if (c == '/' && !r.standard) return kStatusNmlSyntaxError;
        r.pending = kTokGroup;
    } else {
        // The value's text is kept before the look-ahead reads on.
        r.text->length = 0;
        if (status_t st = nml::text_append(r.text, r.names->text, r.names->length)) return st;
        for (;;) {
            c = peek(r);
            if (c == ' ' || c == '\t' || c == kRecordEnd) {
                advance(r);
            } else if (c == '!') {
                skip_record(r);
            } else {
                break;
            }
        }
        if (c == '=') {
            advance(r);
            if (peek(r) == '?') {
                advance(r);
                r.pending = kTokEqualsQuestion;
            } else {
                r.pending = kTokEquals;
            }
            *token = kTokName;
            return kSuccess;
        }
    }
    const char first = nml::upper(r.names->text[0]);
    r.text->length = 0;
    if (status_t st = nml::text_append(r.text, r.names->text, r.names->length)) return st;
    r.value.kind = (first == 'T' || first == 'F') ? lis::kValueLogical : lis::kValueNumeric;
    r.value.text = r.text->text;
    r.value.length = static_cast<int32_t>(r.text->length);
    *token = first == 'T' || first == 'F' ? kTokLogical : kTokWord;
    return kSuccess;
}

// A value in the values: r*value, r* (r null values), a number, a logical
// constant, a character constant, a complex constant or a word.
status_t lex_value(Reader &r, int c, uint8_t *token) {
    r.value = ValueToken{lis::kValueNumeric, nullptr, 0, 0, 1, false};
    if (is_digit(c)) {
        // A repeat count is digits directly followed by '*'.
        char *p = r.pos;
        while (p < r.end && is_digit(static_cast<unsigned char>(*p))) ++p;
        if (p < r.end && *p == '*') {
            int64_t count = 0;
            for (const char *d = r.pos; d < p; ++d) {
                count = count * 10 + (*d - '0');
                if (count > 0x7FFFFFFF) return kStatusNmlSyntaxError;
            }
            if (count == 0) return kStatusNmlSyntaxError;
            r.pos = p + 1;
            r.value.repeat = count;
            c = peek(r);
            if (ends_value(r, c)) {
                r.value.null = true;
                r.value.kind = lis::kValueNull;
                *token = kTokNullOrComplex;
                return kSuccess;
            }
        }
    } else if (c == '-' || c == '+') {
        const char *p = r.pos + 1;
        while (p < r.end && is_digit(static_cast<unsigned char>(*p))) ++p;
        if (p < r.end && *p == '*') return kStatusNmlSyntaxError;  // a negative repeat count
    }
    const int64_t repeat = r.value.repeat;
    status_t st = kSuccess;
    if (c == '\'' || c == '"') {
        advance(r);
        st = lex_character(r, static_cast<char>(c));
        *token = kTokCharacter;
    } else if (c == '(') {
        st = lex_complex(r);
        *token = kTokNullOrComplex;
    } else if (is_letter(c) || c == '_') {
        st = lex_word(r, token);
        if (st == kSuccess && *token == kTokName && repeat != 1) return kStatusNmlSyntaxError;
    } else if (c == '.' && r.pos + 1 < r.end && (nml::upper(r.pos[1]) == 'T' || nml::upper(r.pos[1]) == 'F')) {
        lex_number_text(r);
        r.value.kind = lis::kValueLogical;
        *token = kTokLogical;
    } else if (is_digit(c) || c == '+' || c == '-' || c == '.') {
        const char first = nml::upper(static_cast<char>(c));
        if (first == 'E' || first == 'D' || first == 'Q') return kStatusNmlSyntaxError;
        lex_number_text(r);
        *token = kTokNumber;
    } else {
        return kStatusNmlSyntaxError;
    }
    r.value.repeat = repeat;
    return st;
}

// The next token for the current state.
status_t lex(Reader &r, uint8_t *token) {
    if (r.pending) {
        *token = r.pending;
        r.pending = kTokNone;
        return kSuccess;
    }
    for (;;) {
        const int c = peek(r);
        const bool column_one = r.first_column;
        if (c == kEndOfFile) {
            if (r.read_error) return r.read_error;
            *token = kTokEof;
            return kSuccess;
        }
        if (c == kRecordEnd) {
            advance(r);
            *token = kTokRecordEnd;
            return kSuccess;
        }
        if (c == ' ' || c == '\t') {
            char *p = r.pos + 1;
            while (p < r.end && (*p == ' ' || *p == '\t')) ++p;
            r.pos = p;
            r.first_column = false;
            continue;
        }
        const bool search = in_search(r);
        switch (c) {
        case '!': skip_record(r); continue;
        case '$':
        case '&':
            // Outside standard-conforming mode a group starts in the first
            // column read.
            if (search && !r.standard && !column_one) {
                skip_record(r);
                continue;
            }
            r.delimiter = static_cast<char>(c);
            advance(r);
            *token = kTokGroup;
            return kSuccess;
        case '/':
            if (search) {
                skip_record(r);
                continue;
            }
            if (!r.standard) return kStatusNmlSyntaxError;
            advance(r);
            *token = kTokGroup;
            return kSuccess;
        case '=':
            advance(r);
            *token = kTokEquals;
            if (peek(r) == '?') {
                advance(r);
                *token = kTokEqualsQuestion;
            }
            return kSuccess;
        case '?': advance(r); *token = kTokQuestion; return kSuccess;
        case ',': advance(r); *token = kTokComma; return kSuccess;
        default: break;
        }
        if (search && !is_letter(c)) {
            skip_record(r);
            continue;
        }
        if (c == '%') {
            advance(r);
            *token = kTokPercent;
            return kSuccess;
        }
        if (search || r.state == kAfterGroupName || r.state == kAfterPercent) {
            if (!is_letter(c)) return kStatusNmlSyntaxError;
            *token = kTokName;
            return lex_name(r, false);
        }
        if (c == '(' && (r.state == kAfterName || r.state == kAfterSubscripts)) return lex_subscripts(r, token);
        if (r.state == kAfterEquals || r.state == kInValues) return lex_value(r, c, token);
        return kStatusNmlSyntaxError;
    }
}

// ---------------------------------------------------------------- actions

// State 5 from 4: the group name read; another group is skipped.
void group_named(Reader &r, uint8_t *state) {
    if (!nml::same_name(r.names->text, static_cast<int32_t>(r.names->length), r.group_name, r.group_length,
                        r.exact)) {
        *state = kSearch;
        return;
    }
    if (r.standard && !(r.lub->flags2 & f2::kCompatRecordFormat) && r.group_open == '$') r.lub->dollar_group = 1;
}

// State 6: the variable named by the token, or a component of the
// structure selected so far.
status_t look_up(Reader &r, bool component) {
    DescCursor cursor = r.variables;
    intptr_t distance = 0;
    if (component) {
        if (!r.target.structure) return kStatusNmlBadReference;
        char *element = nullptr;
        if (!nml::target_single_element(r.target, &element)) return kStatusNmlBadReference;
        cursor = r.target.components;
        distance = element - r.target.item.address + r.target.distance;
    }
    NmlEntry entry;
    status_t st = kSuccess;
    while (nml::next_entry(&cursor, &entry, &st)) {
        if (!nml::same_name(entry.name, entry.name_length, r.names->text, static_cast<int32_t>(r.names->length),
                            r.exact))
            continue;
        if (entry.item.by_value) return kStatusInvalidArgument;
        nml::target_set(&r.target, entry, distance);
        r.separator_seen = false;
        return kSuccess;
    }
    return st != kSuccess ? st : kStatusNmlBadReference;
}

// '?' and '=?': the group on unit -2, names only or with values.
void display(Reader &r, bool values) {
    uintptr_t sb[3] = {0, 0, 0};
    uint32_t ctl = r.ctl | TVKRMD_CTL_NML_DISPLAY | TVKRMD_CTL_IOSTAT;
    ctl &= ~TVKRMD_CTL_END;
    if (!values) ctl |= TVKRMD_CTL_NML_NAMES_ONLY;
    for_write_seq_nml(sb, -2, ctl, r.desc, r.args);
}

// State 10 on a value token or a comma.
status_t assign(Reader &r, uint8_t token) {
    Target &t = r.target;
    if (t.structure) return kStatusNmlBadReference;
    if (token == kTokComma) {
        // A comma directly after another (after '=' for an array) is a null value.
        const bool null = r.separator_seen && (t.array || r.state == kInValues);
        r.separator_seen = true;
        if (!null) return kSuccess;
        return nml::target_skip(&t, 1);
    }
    r.separator_seen = false;
    const ValueToken &v = r.value;
    if (v.null) return nml::target_skip(&t, v.repeat);
    const bool character_value = v.kind == lis::kValueQuoted;
    if (character_value != is_character_type(t.item.type_code)) return kStatusInputConversion;
    return nml::target_store(&t, v.kind, v.text, v.length, v.real_length, v.repeat, r.standard);
}

// The action of the state just entered. `again` asks for the current
// token to be taken once more in the new state.
status_t act(Reader &r, uint8_t previous, uint8_t token, uint8_t *state) {
    switch (*state) {
    case kShowNames:
    case kShowValues:
        display(r, *state == kShowValues);
        *state = previous == kInValues ? static_cast<uint8_t>(kAfterGroupName) : previous;
        return kSuccess;
    case kAfterDelimiter: r.group_open = r.delimiter; return kSuccess;
    case kAfterGroupName:
        if (previous == kAfterDelimiter) group_named(r, state);
        return kSuccess;
    case kAfterName:
        if (token != kTokName) return kSuccess;
        return look_up(r, previous == kAfterPercent);
    case kAfterRange:
        if (token != kTokRange) return kSuccess;
        return nml::target_range(&r.target, r.subscripts[0][0], r.subscripts[0][1]);
    case kAfterSubscripts:
        if (token != kTokSubscripts) return kSuccess;
        return nml::target_subscripts(&r.target, r.subscripts, r.ranged, r.subscript_count);
    case kAfterEquals:
        if (token == kTokEquals) {
            r.separator_seen = true;
            return nml::target_begin(&r.target);
        }
        return kSuccess;
    case kInValues:
        if (is_value_token(token) || token == kTokComma) return assign(r, token);
        return kSuccess;
    default: return kSuccess;
    }
}

// The state machine over the tokens, until the group's end.
status_t run(Reader &r) {
    r.state = kSearch;
    for (;;) {
        uint8_t token = kTokNone;
        if (status_t st = lex(r, &token)) return st;
        const uint8_t previous = r.state;
        uint8_t next = kTransitions[previous][token];
        if (next == kSyntax) return kStatusNmlSyntaxError;
        if (next == kEnd) return token == kTokEof ? kStatusEndOfFileDuringRead : kSuccess;
        if (next == kAfterPercent && previous != kAfterPercent && !r.target.structure) return kStatusNmlBadReference;
        r.state = next;
        if (status_t st = act(r, previous, token, &r.state)) return st;
    }
}

constexpr StatementFamily kNamelistRead{kStmtRead,
                                        Access::Sequential,
                                        OpenStatus::Old,
                                        Form::Formatted,
                                        check::kKeyedDirect | check::kNotDirect | check::kFormatted,
                                        0};

int32_t namelist_read(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!stmt_prologue(sb, unit, ctl, kNamelistRead, 0, &lub, &result)) return result;
    StmtWork *work = stmt_work(lub);
    TextBuffer text, names;
    Reader r{};
    r.lub = lub;
    r.work = work;
    r.ctl = ctl;
    r.desc = desc;
    r.args = args;
    r.standard = (lub->flags2 & f2::kStandardMode) != 0;
    r.exact = (ctl & TVKRMD_CTL_NML_EXACT_NAMES) != 0;
    r.need_record = true;
    r.group_open = ' ';
    r.text = &text;
    r.names = &names;
    lub->dollar_group = 0;
    NamelistWork &words = work->family.namelist;
    words.names = &names;
    words.token = &text;
    r.variables = desc_cursor(desc, args);
    status_t st = nml::parse_group_name(&r.variables, &r.group_name, &r.group_length);
    if (st == kSuccess) st = run(r);
    words.state = r.state;
    words.group_open = static_cast<uint8_t>(r.group_open);
    nml::text_free(&text);
    nml::text_free(&names);
    words.names = words.token = nullptr;
    lub->dollar_group = 0;
    lub->rec_pos = r.pos ? r.pos : lub->rec_pos;
    if (st != kSuccess) return stmt_fail(lub, st, st, kIoRelease);
    return stmt_complete(lub);
}

}  // namespace
}  // namespace tvkrmd::rtl

TVKRMD_API int32_t for_read_seq_nml(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                    const uint32_t *args) {
    return tvkrmd::rtl::namelist_read(sb, unit, ctl, desc, args);
}
