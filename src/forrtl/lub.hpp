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

#include "tvkrmd/io_codes.h"

#include "forrtl/bits.hpp"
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
    kStmtClose = TVKRMD_STMT_CLOSE,
    kStmtWrite = TVKRMD_STMT_WRITE,  // direct, internal, unformatted, namelist
    kStmtEndfile = TVKRMD_STMT_ENDFILE,
    kStmtInquire = TVKRMD_STMT_INQUIRE,  // also the error reporter's look-ups
    kStmtOpen = TVKRMD_STMT_OPEN,
    kStmtRead = TVKRMD_STMT_READ,
    kStmtRewind = TVKRMD_STMT_REWIND,
    kStmtBackspace = TVKRMD_STMT_BACKSPACE,
    kStmtEof = TVKRMD_STMT_EOF,
    kStmtDelete = TVKRMD_STMT_DELETE,
    kStmtDefineFile = TVKRMD_STMT_DEFINE_FILE,
    kStmtFind = TVKRMD_STMT_FIND,
    kStmtFree = TVKRMD_STMT_FREE,  // free a unit; commit
    kStmtCharRead = TVKRMD_STMT_CHAR_READ,
    kStmtPause = TVKRMD_STMT_PAUSE,
    kStmtRewrite = TVKRMD_STMT_REWRITE,
    kStmtSeek = TVKRMD_STMT_SEEK,
    kStmtGetHandle = TVKRMD_STMT_GET_HANDLE,
    kStmtStop = TVKRMD_STMT_STOP,
    kStmtPosition = TVKRMD_STMT_POSITION,
    kStmtUnlock = TVKRMD_STMT_UNLOCK,
    kStmtWriteSeqFmt = TVKRMD_STMT_WRITE_SEQ_FMT,  // sequential formatted and list-directed WRITE
};

// Unit numbers with a meaning of their own.
inline constexpr int32_t kUnitInternal = -5;
inline constexpr int32_t kUnitLowestValid = -5;

// rec_number of a unit positioned where no record number applies: at the end
// of a file of unknown length, or past the largest direct record. Every
// direct transfer refuses it as outside the range (it is below 1).
inline constexpr int32_t kRecordUnknown = int32_t(0x80000000u);

// The number of the direct record after record n. None follows the largest
// number a record number can hold: the unit is then at no record.
constexpr int32_t next_direct_record(int32_t n) { return n == INT32_MAX ? kRecordUnknown : n + 1; }

// Flag bits of flags1: the connection's attributes and the current
// statement's state. Every flag bit of the LUB is named here and only here.
namespace f1 {
inline constexpr uint32_t kConnected = bit(0);
inline constexpr uint32_t kReadOnly = bit(1);        // ACTION='READ': writes are 47
inline constexpr uint32_t kShared = bit(2);          // the file is opened for shared access
inline constexpr uint32_t kOpenedExisting = bit(3);  // the file was opened only if it existed (STATUS='OLD' and alike)
inline constexpr uint32_t kScratch = bit(4);
inline constexpr uint32_t kDeleteAtClose = bit(5);
inline constexpr uint32_t kPrintAtClose = bit(6);
inline constexpr uint32_t kSubmitAtClose = bit(7);
inline constexpr uint32_t kFormatted = bit(8);
inline constexpr uint32_t kUnformatted = bit(9);
inline constexpr uint32_t kAppend = bit(10);          // ACCESS='APPEND'; cleared when the unit is repositioned
inline constexpr uint32_t kSequential = bit(11);      // ACCESS='SEQUENTIAL' (or APPEND) was given
inline constexpr uint32_t kDirect = bit(12);
inline constexpr uint32_t kKeyed = bit(13);
inline constexpr uint32_t kBlankNull = bit(14);
inline constexpr uint32_t kDefaultRecl = bit(15);
inline constexpr uint32_t kStatementSpare16 = bit(16);  // per-statement bit no statement sets yet
inline constexpr uint32_t kUserOpen = bit(17);          // the file was opened by a USEROPEN function
inline constexpr uint32_t kCtzNotEof = bit(18);  // a Ctrl-Z record is data, not end of file
inline constexpr uint32_t kHasIostatOrErr = bit(19);
inline constexpr uint32_t kHasEnd = bit(20);
inline constexpr uint32_t kStatementSpare21 = bit(21);  // per-statement bit no statement sets yet
inline constexpr uint32_t kConnectCtl7 = bit(22);       // TVKRMD_CTL_BLANK_ZERO of the connecting statement
inline constexpr uint32_t kSeekable = bit(23);
inline constexpr uint32_t kDefineFile = bit(24);
inline constexpr uint32_t kAtEof = bit(25);
inline constexpr uint32_t kNoWriteSinceEof = bit(26);  // cleared by every physical write
inline constexpr uint32_t kReadBufferValid = bit(29);
inline constexpr uint32_t kTruncateAfterWrite = bit(31);
// The per-statement state a completed statement clears.
inline constexpr uint32_t kStatementFlags = kStatementSpare16 | kHasIostatOrErr | kHasEnd | kStatementSpare21 | kAtEof;
}  // namespace f1

// Flag bits of flags2.
namespace f2 {
inline constexpr uint32_t kConvert = bit(0);
inline constexpr uint32_t kBigEndian = bit(1);
inline constexpr uint32_t kPromptFixup = bit(2);
inline constexpr uint32_t kEndsLife = bit(3);  // the close ends the unit's life: CLOSE, termination, error-return close
inline constexpr uint32_t kRewriteActive = bit(5);
inline constexpr uint32_t kActionWrite = bit(6);
inline constexpr uint32_t kPadRecords = bit(7);
inline constexpr uint32_t kStandardMode = bit(8);
inline constexpr uint32_t kPadThisStatement = bit(9);
inline constexpr uint32_t kHasEor = bit(12);
inline constexpr uint32_t kSizeActive = bit(13);
inline constexpr uint32_t kFormattedOption22 = bit(14);  // TVKRMD_CTL_FORMATTED_OPTION_22 of the statement
inline constexpr uint32_t kFormattedOption23 = bit(15);  // TVKRMD_CTL_FORMATTED_OPTION_23 of the statement
inline constexpr uint32_t kRelaxedTypes = bit(16);  // relaxed type matching in formatted transfer
inline constexpr uint32_t kPieceWrite = bit(17);         // unformatted: the record is written in pieces
inline constexpr uint32_t kPiecePrefixWritten = bit(18);  // unformatted: its VARIABLE length prefix is in the file
inline constexpr uint32_t kRecordInProgress = bit(19);
inline constexpr uint32_t kReturnConversionErrors = bit(20);
inline constexpr uint32_t kNoLeadingBlank = bit(21);  // TVKRMD_CTL_NO_LEADING_BLANK of the connecting statement
inline constexpr uint32_t kReadAccessOnly = bit(22);  // the connection has read access only
inline constexpr uint32_t kDeferredRead = bit(23);    // unformatted: the record is not read yet
inline constexpr uint32_t kReadDirect = bit(24);      // unformatted: the pending read goes into direct_item
inline constexpr uint32_t kWriteDirect = bit(25);     // unformatted: direct_item is written from the variable
inline constexpr uint32_t kListReadSpare26 = bit(26);  // cleared when a list-directed READ reads its first record
inline constexpr uint32_t kCompatRecordFormat = bit(27);
inline constexpr uint32_t kCompatMode = bit(28);  // set with kCompatRecordFormat: the OPEN defaults and checks
inline constexpr uint32_t kBlocked = bit(29);
inline constexpr uint32_t kBinary = bit(30);
// The per-statement state a completed statement clears.
inline constexpr uint32_t kStatementFlags = kRewriteActive | kPadThisStatement;
}  // namespace f2

// Flag bits of flags3.
namespace f3 {
inline constexpr uint32_t kShareDenyNone = bit(0);  // SHARE COMPAT, DENYNONE or none given
inline constexpr uint32_t kShareDenyRead = bit(1);
inline constexpr uint32_t kShareDenyReadWrite = bit(2);
inline constexpr uint32_t kShareDenyWrite = bit(3);
inline constexpr uint32_t kShareMask = kShareDenyNone | kShareDenyRead | kShareDenyReadWrite | kShareDenyWrite;
inline constexpr uint32_t kBlockedAtStart = bit(5);  // a blocked unformatted file is at its start
inline constexpr uint32_t kReopenClose = bit(8);     // the close is the first half of a re-OPEN
inline constexpr uint32_t kPromptNames = bit(9);     // TVKRMD_CTL_PROMPT_NAMES of the connecting statement
inline constexpr uint32_t kCompatNames = bit(10);    // TVKRMD_CTL_COMPAT: file names are final as given
inline constexpr uint32_t kWideIntegers = bit(11);
inline constexpr uint32_t kEndMarkerOwed = bit(12);  // a blocked unformatted file owes its end marker
inline constexpr uint32_t kBlockedDefault = bit(13);  // TVKRMD_CTL_WIDE_INTEGERS: UNFORMATTED means the blocked form
inline constexpr uint32_t kNonzeroIsTrue = bit(14);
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

    // Read-ahead of sequential unformatted input from a disk file: the
    // first read widens rec_buf to rd_window bytes (0: no widening), and
    // rd_capacity is then its size (0: buf_size). Records are still bounded
    // by buf_size; only the reads fill the whole capacity.
    uint32_t rd_window;
    uint32_t rd_capacity;

    // Storage of the statement work block of an external unit (stmt_ctx
    // points here while a statement runs).
    uintptr_t work_words[10];
};

}  // namespace tvkrmd::rtl
