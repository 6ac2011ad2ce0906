// The logical unit block (LUB): the control structure of one Fortran unit,
// and the shared file record that formatted units on the same file share.
//
// The unit table (for_lub_mgt) owns every LUB; a LUB owns its record buffer
// and file name. A LUB is touched only by the statement that holds its unit
// (acquired through the unit table), so its fields need no lock of their own.
// The shared file record is reached from several LUBs; its line state is
// changed only by a statement holding one of those units, and the console
// table's bucket locks guard its creation and removal.
#pragma once
#include <cstdint>

#include "platform/platform.hpp"

namespace tvkrmd::rtl {

struct Lub;

// Shared file record: one per connected file or device, reference-counted,
// carrying the carriage-control line state of every unit connected to it.
struct SharedFile {
    SharedFile *next;       // console table bucket chain, ascending key
    SharedFile *previous;
    char *key;              // private copy of the file name (NUL-terminated)
    Lub *deferred_owner;    // the LUB whose record is deferred
    Lub *line_owner;        // the LUB whose record left the line open / prompt pending
    int32_t bucket;         // console table bucket number
    int32_t ref_count;
    uint8_t line_open;      // the last FORTRAN record ended with CR only: its LF is owed
    uint8_t prompt_pending; // the last record was a prompt: no CR written
    uint8_t deferred;       // a formatted terminal record is held back
    uint8_t input_pending;  // a terminal record was read and not yet consumed
    uint8_t after_text;     // deferred text is on the screen without its line end
};

// Record types (rec_type).
enum RecordType : uint8_t {
    kRecNone = 0,
    kRecFixed = 1,
    kRecVariable = 2,
    kRecSegmented = 3,
    kRecVariableDefault = 4,
    kRecStream = 5,
    kRecStreamLf = 6,
    kRecStreamCr = 7,
};

// Carriage control (carriage).
enum CarriageControl : uint8_t { kCarriageFortran = 1, kCarriageList = 2, kCarriageNone = 3 };

// Statement codes (stmt_code).
enum StatementCode : uint8_t {
    kStmtClose = 1,
    kStmtWrite = 2,  // direct, internal, unformatted, namelist
    kStmtEndfile = 3,
    kStmtInquire = 4,  // also the error reporter's look-ups
    kStmtOpen = 6,
    kStmtRead = 7,
    kStmtRewind = 8,
    kStmtBackspace = 9,
    kStmtEof = 10,
    kStmtDelete = 19,
    kStmtDefineFile = 20,
    kStmtFind = 21,
    kStmtFree = 22,  // free a unit; commit
    kStmtCharRead = 25,
    kStmtPause = 28,
    kStmtRewrite = 31,
    kStmtSeek = 32,
    kStmtGetHandle = 33,
    kStmtStop = 34,
    kStmtPosition = 35,
    kStmtUnlock = 37,
    kStmtWriteSeqFmt = 38,  // sequential formatted and list-directed WRITE
};

// Unit numbers with a meaning of their own.
inline constexpr int32_t kUnitInternal = -5;
inline constexpr int32_t kUnitLowestValid = -5;

// Flag bits of flags1.
namespace f1 {
inline constexpr uint32_t kConnected = 1u << 0;
inline constexpr uint32_t kReadOnly = 1u << 1;
inline constexpr uint32_t kFormatted = 1u << 8;
inline constexpr uint32_t kUnformatted = 1u << 9;
inline constexpr uint32_t kDirect = 1u << 12;
inline constexpr uint32_t kKeyed = 1u << 13;
inline constexpr uint32_t kBlankNull = 1u << 14;
inline constexpr uint32_t kDefaultRecl = 1u << 15;
inline constexpr uint32_t kCtzNotEof = 1u << 18;  // a Ctrl-Z record is data, not end of file
inline constexpr uint32_t kHasIostatOrErr = 1u << 19;
inline constexpr uint32_t kHasEnd = 1u << 20;
inline constexpr uint32_t kConnectCtl7 = 1u << 22;
inline constexpr uint32_t kSeekable = 1u << 23;
inline constexpr uint32_t kDefineFile = 1u << 24;
inline constexpr uint32_t kAtEof = 1u << 25;
inline constexpr uint32_t kNoWriteSinceEof = 1u << 26;  // cleared by every physical write
inline constexpr uint32_t kReadBufferValid = 1u << 29;
inline constexpr uint32_t kTruncateAfterWrite = 1u << 31;
}  // namespace f1

// Flag bits of flags2.
namespace f2 {
inline constexpr uint32_t kConvert = 1u << 0;
inline constexpr uint32_t kBigEndian = 1u << 1;
inline constexpr uint32_t kPromptFixup = 1u << 2;
inline constexpr uint32_t kRewriteActive = 1u << 5;
inline constexpr uint32_t kActionWrite = 1u << 6;
inline constexpr uint32_t kPadRecords = 1u << 7;
inline constexpr uint32_t kStandardMode = 1u << 8;
inline constexpr uint32_t kPadThisStatement = 1u << 9;
inline constexpr uint32_t kHasEor = 1u << 12;
inline constexpr uint32_t kSizeActive = 1u << 13;
inline constexpr uint32_t kRelaxedTypes = 1u << 16;  // relaxed type matching in formatted transfer
inline constexpr uint32_t kRecordInProgress = 1u << 19;
inline constexpr uint32_t kReturnConversionErrors = 1u << 20;
inline constexpr uint32_t kCompatRecordFormat = 1u << 27;
inline constexpr uint32_t kBlocked = 1u << 29;
inline constexpr uint32_t kBinary = 1u << 30;
}  // namespace f2

// Flag bits of flags3.
namespace f3 {
inline constexpr uint32_t kShareMask = 0xFu;
inline constexpr uint32_t kWideIntegers = 1u << 11;
inline constexpr uint32_t kEndMarkerOwed = 1u << 12;  // a blocked unformatted file owes its end marker
inline constexpr uint32_t kNonzeroIsTrue = 1u << 14;
}  // namespace f3

// The logical unit block. Allocated zero-filled by the unit table.
// Fields up to and including stmt_block keep their order: a failed
// connection wipes the block from next_lub to its end except next_lub,
// reset_keep, unit_number and stmt_block.
struct Lub {
    // Own lock of units >= 100: a word lock as for Lock (reentrancy.hpp);
    // lock_mutex is its wait object, made only in threaded mode.
    platform::Mutex *lock_mutex;
    volatile int32_t lock_word;
    int32_t lock_owner;  // thread id of the holder, -1 when free
    int32_t lock_held;
    int32_t lock_waiters;  // threads between the bucket lookup and taking the lock
    int32_t lock_unlinked; // set (under the lock) when freed: a waiter that wakes retries

    Lub *next_lub;  // hash chain (units >= 100) or the internal-file stack
    uint32_t reset_keep;

    // Record buffer (the record layer owns their meaning).
    char *rec_buf;
    char *rec_pos;
    char *rec_end;
    char *rec_start;
    uint32_t rec_hwm;  // high-water mark as a byte offset from rec_buf; 0 = none
    char *next_rec;

    void *assoc_var;
    void *int_desc;   // unit -5: internal-file block; otherwise the format state
    void *stmt_ctx;   // the statement work block
    char *file_name;  // not NUL-terminated; length in file_name_len
    uintptr_t *stmt_block;
    SharedFile *console;

    uint32_t rd_avail;
    int32_t rec_number;
    int32_t max_records;
    platform::handle_t os_handle;
    uint32_t os_error;
    uint32_t buf_size;
    uint32_t recl_bytes;
    uint32_t define_recl;
    int32_t unit_number;
    uint32_t empty_ok;
    uint32_t prev_type;
    uint32_t blocksize;
    int32_t device_code;
    uint16_t output_width;
    uint16_t file_name_len;
    uint8_t rec_type;
    uint8_t organization;
    uint8_t carriage;
    uint8_t assoc_type;
    uint8_t convert;
    uint8_t delim_char;
    uint8_t stmt_code;
    uint32_t flags1;
    uint32_t flags2;
    uint32_t flags3;

    // Fields owned by the transfer families and OPEN.
    uint32_t file_kind;
    void *direct_item;
    uint32_t direct_len;
    uint32_t empty_array;
    int64_t spill_start;
    uint32_t spill_total;
    uint32_t block_left;
    uint32_t block_room;
    uint8_t block_lead;
    uint32_t pad_overshoot;
    uint32_t size_count;
    void *size_var;
    uint8_t size_type;
    char *int_file;
    uint32_t int_length;
    uint8_t dollar_group;
    char *qualified_names;
    uint32_t qualified_capacity;
    int64_t file_position;  // byte offset of rec_buf's first byte in the file (input)

    // Write-behind of sequential output to a disk file: records are
    // gathered here and written in large blocks (wb_capacity 0: every
    // record is written at once).
    char *wb_buf;
    uint32_t wb_used;
    uint32_t wb_capacity;

    // Storage of the statement work block of an external unit (stmt_ctx
    // points here while a statement runs).
    uintptr_t work_words[10];
};

}  // namespace tvkrmd::rtl
