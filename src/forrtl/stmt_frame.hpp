// The frame every data-transfer statement shares: acquisition and implicit
// connection of the unit, the consistency checks, the statement work block,
// the walk of the I/O list across the entry call and its _xmit calls,
// completion and the error exits. A transfer family supplies a
// StatementFamily (what to check, how to connect) and a TransferOps (how to
// move one item, how to finish); the frame does the rest.
#pragma once
#include <cstddef>
#include <cstdint>

#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"
#include "tvkrmd/control_word.h"

namespace tvkrmd::rtl {

struct IoItem;
struct DescCursor;
struct FmtState;
namespace nml {
struct TextBuffer;
}

// The statement work block: nine words, cleared by every statement entry.
// Word 0 is the unit and word 8 the flags; the internal-file block (whose
// leading words the block of an internal statement is) keeps its owned
// record buffer in word 1 and a flag of its own in word 8, so no family
// uses word 1 and every family keeps the bits of word 8 it does not own.
// The rest is the deferred status and the words of the statement's family.

// List-directed output (for_wseq_lis).
struct ListOutputWork {
    uintptr_t mode;             // the statement's mode bits
    uintptr_t delimiter;        // the delimiter of CHARACTER values (0: none)
    uint32_t width;             // the line width in columns
    status_t conversion_error;  // the first output conversion error, returned after the last record
};

// List-directed input (for_lis_scan): the scanner's scratch buffer and the
// value a repeat count (r*c) still owes; the kind and form of that value are
// in the flags word.
struct ListInputWork {
    char *scratch;            // text of one value when it is not used in place (null until needed)
    const char *repeat_text;  // the repeated value's text
    uint32_t repeat_left;     // uses of the repeated value still owed
    int32_t repeat_length;
    int32_t repeat_real_length;  // length of its real part (complex values)
};

// Formatted READ, WRITE and REWRITE (fmt_stmt.hpp).
struct FormattedWork {
    uintptr_t family;          // FmtFamily
    uintptr_t bits;            // fsb:: statement bits
    FmtState *state;           // the format state of the statement
    uint32_t rewrite_data;     // sequential REWRITE: data length of the record being replaced
    uint32_t rewrite_total;    // and its whole length, terminator included
};

// Unformatted READ, WRITE and REWRITE (unformatted.hpp).
struct UnformattedWork {
    uint32_t bits;       // ubits:: statement bits
    uint32_t length;     // input: data length of the current VARIABLE record
    uint32_t in_file;    // input: its data bytes not yet read from the file
    int32_t lead_at;     // blocked output: offset of the open block's leading byte in rec_buf; -1 once written
    uint32_t record_bytes;  // output: data bytes of the record so far
};

// Namelist WRITE and READ (namelist.hpp): the statement's growable text
// buffers, which live on the entry's stack while it runs, and the READ's
// token machine.
struct NamelistWork {
    nml::TextBuffer *names;  // the qualified-name buffer (WRITE) or the component name (READ)
    nml::TextBuffer *token;  // READ: text of the current token when it does not lie in one record
    uint32_t state;          // READ: the state of the token machine
    uint32_t group_open;     // READ: the character that opened the group ('$' or '&'; a blank before)
};

// The words of the family that runs the statement.
inline constexpr size_t kFamilyWords = 5;
union FamilyWork {
    ListOutputWork list_output;
    ListInputWork list_input;
    FormattedWork formatted;
    UnformattedWork unformatted;
    NamelistWork namelist;
    uintptr_t words[kFamilyWords];
};
static_assert(sizeof(FamilyWork) == kFamilyWords * sizeof(uintptr_t), "a family struct outgrew its words");

struct StmtWork {
    Lub *lub;                // word 0
    void *internal_word;     // word 1: the internal-file block's; not used by the statement
    status_t deferred;       // word 2: an editing error that does not stop the transfer
    FamilyWork family;       // words 3-7
    uint32_t flags;          // word 8
};
static_assert(sizeof(StmtWork) == 9 * sizeof(uintptr_t), "the statement work block is nine words");
static_assert(offsetof(StmtWork, flags) == 8 * sizeof(uintptr_t), "the flags are word 8");
inline constexpr uint32_t kWorkOver = bit(9);          // no more items are transferred
inline constexpr uint32_t kWorkRecordFresh = bit(20);  // the current record has no item yet

// Connection request of the implicit connection.
enum class Access : uint8_t { Sequential, Direct };
enum class OpenStatus : uint8_t { Old, Unknown };
enum class Form : uint8_t { Formatted, Unformatted };

// Consistency checks a family makes, in the order they are made.
namespace check {
inline constexpr uint32_t kReadOnly = bit(0);      // a WRITE: ACTION='READ' is 47
inline constexpr uint32_t kKeyedMixed = bit(1);    // keyed unit: 31 (list-directed WRITE)
inline constexpr uint32_t kKeyedDirect = bit(2);   // keyed unit: 258 (READ, direct)
inline constexpr uint32_t kNotDirect = bit(3);     // sequential statement on a DIRECT unit: 259
inline constexpr uint32_t kFormatted = bit(4);     // formatted statement on an UNFORMATTED unit: 257
inline constexpr uint32_t kUnformatted = bit(5);   // unformatted statement on a FORMATTED unit: 256
inline constexpr uint32_t kRecordNumber = bit(6);  // direct statement: record number >= 1 (25)
}  // namespace check

// Which control-word bits a family copies into the unit for the statement.
namespace ctlcopy {
inline constexpr uint32_t kFormattedOptions = bit(0);  // FORMATTED_OPTION_22/23, RELAXED_TYPES (formatted statements)
inline constexpr uint32_t kEor = bit(1);               // EOR (formatted sequential READ)
inline constexpr uint32_t kConversionErrors = bit(2);  // RETURN_CONVERSION_ERRORS (every WRITE)
inline constexpr uint32_t kBigEndianConnect = bit(3);  // CONVERT code and BIG_ENDIAN when connecting (unformatted)
}  // namespace ctlcopy

struct StatementFamily {
    uint8_t stmt_code;
    Access access;
    OpenStatus status;
    Form form;
    uint32_t checks;
    uint32_t ctl_copies;
};

// How a family moves items. `item` is called once per transferable item;
// `finish` once when the end of the list is reached, before the unit is
// released (output families write their last record there).
struct TransferOps {
    status_t (*item)(Lub *lub, StmtWork *work, const IoItem &item, DescCursor &cursor);
    status_t (*finish)(Lub *lub, StmtWork *work);
};

// Prologue of an external-unit statement (acquire, copy options, connect,
// check, clear the work block). Returns true with *lub held; false with
// *result set to the value the entry returns.
bool stmt_prologue(uintptr_t *sb, int32_t unit, uint32_t ctl, const StatementFamily &family,
                   int32_t record_number, Lub **lub, int32_t *result);

// Prologue of an internal-file statement: acquires a new unit -5, copies the
// statement's options and, since every internal statement connects its
// unit, the connection options of the control word, and clears the work
// block. The family then opens the internal file (for__internal_open).
// Returns true with *lub held; false with *result set to the value the
// entry returns.
bool stmt_prologue_internal(uintptr_t *sb, uint32_t ctl, const StatementFamily &family, Lub **lub,
                            int32_t *result);

// Copies the control-word options that become the unit's when a statement
// connects it (BLANK_ZERO, STANDARD, NO_LEADING_BLANK, COMPAT, PROMPT_NAMES,
// WIDE_INTEGERS, NONZERO_TRUE); OPEN and the implicit connection.
void stmt_copy_connection_options(Lub *lub, uint32_t ctl);

// The unit of a statement in progress (sb's second word).
inline Lub *stmt_lub(const uintptr_t *sb) { return reinterpret_cast<Lub *>(sb[1]); }
inline StmtWork *stmt_work(Lub *lub) { return static_cast<StmtWork *>(lub->stmt_ctx); }
static_assert(sizeof(StmtWork) <= sizeof(Lub::work_words), "work block storage in the LUB");

// Clears the work block and links it to the unit (prologue step 5).
void stmt_clear_work(Lub *lub);

// Transfers the items of one call; at the end of the list runs the family's
// finish and the completion. Returns the value the entry returns.
int32_t stmt_transfer(uintptr_t *sb, const signed char *desc, const uint32_t *args, const TransferOps &ops);

// Leaves the statement through the I/O error return: `reported` is the
// status shown, `iostat` the one returned; `disposition` as for__io_return.
int32_t stmt_fail(Lub *lub, status_t reported, status_t iostat, int disposition);

// Completion steps 3 and 4: clears the per-statement state, releases the
// unit and unlinks the statement block.
int32_t stmt_complete(Lub *lub);

}  // namespace tvkrmd::rtl
