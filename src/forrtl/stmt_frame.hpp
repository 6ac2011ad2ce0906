// The frame every data-transfer statement shares: acquisition and implicit
// connection of the unit, the consistency checks, the statement work block,
// the walk of the I/O list across the entry call and its _xmit calls,
// completion and the error exits. A transfer family supplies a
// StatementFamily (what to check, how to connect) and a TransferOps (how to
// move one item, how to finish); the frame does the rest.
#pragma once
#include <cstdint>

#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

struct IoItem;
struct DescCursor;

// The statement work block: nine words, cleared by every statement entry.
struct StmtWork {
    Lub *lub;
    char *scratch;           // the statement's scratch buffer
    uintptr_t family_a[3];   // family-specific
    status_t deferred;       // an editing error that does not stop the transfer
    uintptr_t family_b[2];   // family-specific
    uint32_t flags;
};
inline constexpr uint32_t kWorkOver = 1u << 9;          // no more items are transferred
inline constexpr uint32_t kWorkRecordFresh = 1u << 20;  // the current record has no item yet

// Connection request of the implicit connection.
enum class Access : uint8_t { Sequential, Direct };
enum class OpenStatus : uint8_t { Old, Unknown };
enum class Form : uint8_t { Formatted, Unformatted };

// Consistency checks a family makes, in the order they are made.
namespace check {
inline constexpr uint32_t kReadOnly = 1u << 0;        // a WRITE: ACTION='READ' is 47
inline constexpr uint32_t kKeyedMixed = 1u << 1;      // keyed unit: 31 (list-directed WRITE)
inline constexpr uint32_t kKeyedDirect = 1u << 2;     // keyed unit: 258 (READ, direct)
inline constexpr uint32_t kNotDirect = 1u << 3;       // sequential statement on a DIRECT unit: 259
inline constexpr uint32_t kFormatted = 1u << 4;       // formatted statement on an UNFORMATTED unit: 257
inline constexpr uint32_t kUnformatted = 1u << 5;     // unformatted statement on a FORMATTED unit: 256
inline constexpr uint32_t kRecordNumber = 1u << 6;    // direct statement: record number >= 1 (25)
}  // namespace check

// Which control-word bits a family copies into the unit for the statement.
namespace ctlcopy {
inline constexpr uint32_t kFormattedOptions = 1u << 0;  // bits 22-24 (every formatted statement)
inline constexpr uint32_t kEor = 1u << 1;               // bit 21 (formatted sequential READ)
inline constexpr uint32_t kConversionErrors = 1u << 2;  // bit 25 (every WRITE)
inline constexpr uint32_t kBigEndianConnect = 1u << 3;  // bit 16 when connecting (unformatted sequential)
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
// connects it (bits 7, 18 and 26 to 30); OPEN and the implicit connection.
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
