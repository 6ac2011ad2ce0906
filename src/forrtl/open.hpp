// OPEN and the connection of a unit to a file or device.
//
// for_open (for_open.cpp) parses the keyword list into an OpenRequest,
// handles a second OPEN of a connected unit and hands the request to the
// connection core for__nt_open_proc (for_nt_open_proc.cpp). The core calls
// the platform-facing steps of for_open_name.cpp (name resolution, device
// names, the platform open, positioning) and of for_console.cpp (the console
// table of shared file records, the implicit connection).
#pragma once
#include <cstddef>
#include <cstdint>

#include "tvkrmd/io_codes.h"

#include "forrtl/arg_stream.hpp"
#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"
#include "platform/platform.hpp"

namespace tvkrmd::rtl {

// The open request: every field 0 when its keyword was not given. Fields
// that hold an address are pointer-sized; the others keep 32 bits.
struct OpenRequest {
    uint32_t access;          // 1 SEQUENTIAL, 2 DIRECT, 3 APPEND, 4 KEYED
    uintptr_t assoc_var;      // address of the associated variable
    uint32_t assoc_type;      // its type code
    uint32_t blank;           // 1 ZERO, 2 NULL
    uint32_t blocksize;
    uint32_t buffercount;
    uint32_t carriagecontrol; // 1 FORTRAN, 2 LIST, 3 NONE
    uint32_t convert;         // 1..9 as the CONVERT table
    const char *defaultfile;
    uint32_t defaultfile_len;
    uint32_t dispose;         // 1..6 as the DISPOSE table
    const char *file;
    uint32_t file_len;
    uint32_t form;            // 1 FORMATTED, 2 UNFORMATTED, 3 or 4 BINARY
    uint32_t reserved14;
    int32_t maxrec;
    uint32_t organization;    // 1 SEQUENTIAL, 2 RELATIVE, 3 INDEXED
    uint32_t readonly;
    int32_t recl;
    uint32_t recordtype;      // 1 FIXED, 2 VARIABLE, 3 SEGMENTED, 4, 5 STREAM, 6 STREAM_LF, 7 STREAM_CR
    uint32_t shared;
    uint32_t status;          // 1 OLD, 2 NEW, 3 SCRATCH, 4 UNKNOWN, 5 REPLACE
    uint32_t reserved[3];     // keyword codes 54, 55, 56
    uintptr_t useropen;       // address of the user open function
    uint32_t action;          // 1 READ, 2 READWRITE, 3 WRITE
    uint32_t delim;           // 1 APOSTROPHE, 2 NONE, 3 QUOTE
    uint32_t pad;             // 1 NO, 2 YES
    uint32_t position;        // 1 APPEND, 2 ASIS, 3 REWIND
    uint32_t recl_in_bytes;
    uint32_t implicit;        // the implicit connection of a data-transfer statement
    uint32_t iofocus_given;
    uint32_t iofocus;
    uint32_t mode;            // 1 READ, 2 READWRITE, 3 WRITE
    uint32_t share;           // 1 COMPAT, 2 DENYNONE, 3 DENYRD, 4 DENYRW, 5 DENYWR
    const char *title;
    uint32_t title_len;
};

// The request as it arrives: 38 words, word n at byte 4n with 4-byte
// addresses; with 8-byte addresses each address field is 8 bytes, aligned.
#define TVKRMD_REQUEST_WORD(field, word, bytes_with_8_byte_addresses)                                \
    static_assert(offsetof(OpenRequest, field) == layout_bytes(4 * (word), bytes_with_8_byte_addresses), \
                  "open request: " #field " is word " #word)
TVKRMD_REQUEST_WORD(access, 0, 0);
TVKRMD_REQUEST_WORD(assoc_var, 1, 8);
TVKRMD_REQUEST_WORD(assoc_type, 2, 16);
TVKRMD_REQUEST_WORD(blank, 3, 20);
TVKRMD_REQUEST_WORD(blocksize, 4, 24);
TVKRMD_REQUEST_WORD(buffercount, 5, 28);
TVKRMD_REQUEST_WORD(carriagecontrol, 6, 32);
TVKRMD_REQUEST_WORD(convert, 7, 36);
TVKRMD_REQUEST_WORD(defaultfile, 8, 40);
TVKRMD_REQUEST_WORD(defaultfile_len, 9, 48);
TVKRMD_REQUEST_WORD(dispose, 10, 52);
TVKRMD_REQUEST_WORD(file, 11, 56);
TVKRMD_REQUEST_WORD(file_len, 12, 64);
TVKRMD_REQUEST_WORD(form, 13, 68);
TVKRMD_REQUEST_WORD(reserved14, 14, 72);
TVKRMD_REQUEST_WORD(maxrec, 15, 76);
TVKRMD_REQUEST_WORD(organization, 16, 80);
TVKRMD_REQUEST_WORD(readonly, 17, 84);
TVKRMD_REQUEST_WORD(recl, 18, 88);
TVKRMD_REQUEST_WORD(recordtype, 19, 92);
TVKRMD_REQUEST_WORD(shared, 20, 96);
TVKRMD_REQUEST_WORD(status, 21, 100);
TVKRMD_REQUEST_WORD(reserved, 22, 104);
TVKRMD_REQUEST_WORD(useropen, 25, 120);
TVKRMD_REQUEST_WORD(action, 26, 128);
TVKRMD_REQUEST_WORD(delim, 27, 132);
TVKRMD_REQUEST_WORD(pad, 28, 136);
TVKRMD_REQUEST_WORD(position, 29, 140);
TVKRMD_REQUEST_WORD(recl_in_bytes, 30, 144);
TVKRMD_REQUEST_WORD(implicit, 31, 148);
TVKRMD_REQUEST_WORD(iofocus_given, 32, 152);
TVKRMD_REQUEST_WORD(iofocus, 33, 156);
TVKRMD_REQUEST_WORD(mode, 34, 160);
TVKRMD_REQUEST_WORD(share, 35, 164);
TVKRMD_REQUEST_WORD(title, 36, 168);
TVKRMD_REQUEST_WORD(title_len, 37, 176);
#undef TVKRMD_REQUEST_WORD
static_assert(sizeof(OpenRequest) == layout_bytes(4 * 38, 184), "open request: 38 words");

// Keyword codes of the OPEN, CLOSE and INQUIRE keyword lists (one numbering).
namespace kw {
inline constexpr int32_t kAccess = TVKRMD_KW_ACCESS;
inline constexpr int32_t kAssocVarIndirect = TVKRMD_KW_ASSOCIATEVARIABLE_INDIRECT;
inline constexpr int32_t kAssocVar = TVKRMD_KW_ASSOCIATEVARIABLE;
inline constexpr int32_t kBlank = TVKRMD_KW_BLANK;
inline constexpr int32_t kCarriageControl = TVKRMD_KW_CARRIAGECONTROL;
inline constexpr int32_t kDefaultFile = TVKRMD_KW_DEFAULTFILE;
inline constexpr int32_t kDispose = TVKRMD_KW_DISPOSE;
inline constexpr int32_t kFile = TVKRMD_KW_FILE;
inline constexpr int32_t kForm = TVKRMD_KW_FORM;
inline constexpr int32_t kOrganization = TVKRMD_KW_ORGANIZATION;
inline constexpr int32_t kReadonly = TVKRMD_KW_READONLY;
inline constexpr int32_t kRecl = TVKRMD_KW_RECL;
inline constexpr int32_t kRecordType = TVKRMD_KW_RECORDTYPE;
inline constexpr int32_t kShared = TVKRMD_KW_SHARED;
inline constexpr int32_t kStatus = TVKRMD_KW_STATUS;
inline constexpr int32_t kName = TVKRMD_KW_NAME;  // FILE, second code
inline constexpr int32_t kMaxrec = TVKRMD_KW_MAXREC;
inline constexpr int32_t kBlocksize = TVKRMD_KW_BLOCKSIZE;
inline constexpr int32_t kBuffercount = TVKRMD_KW_BUFFERCOUNT;
inline constexpr int32_t kConvert = TVKRMD_KW_CONVERT;
inline constexpr int32_t kReserved54 = TVKRMD_KW_RESERVED_54;
inline constexpr int32_t kReserved55 = TVKRMD_KW_RESERVED_55;
inline constexpr int32_t kReserved56 = TVKRMD_KW_RESERVED_56;
inline constexpr int32_t kUseropen = TVKRMD_KW_USEROPEN;
inline constexpr int32_t kAction = TVKRMD_KW_ACTION;
inline constexpr int32_t kDelim = TVKRMD_KW_DELIM;
inline constexpr int32_t kPad = TVKRMD_KW_PAD;
inline constexpr int32_t kPosition = TVKRMD_KW_POSITION;
inline constexpr int32_t kReclBytes = TVKRMD_KW_RECL_BYTES;
inline constexpr int32_t kIofocus = TVKRMD_KW_IOFOCUS;
inline constexpr int32_t kMode = TVKRMD_KW_MODE;
inline constexpr int32_t kShare = TVKRMD_KW_SHARE;
inline constexpr int32_t kTitle = TVKRMD_KW_TITLE;
// INQUIRE only.
inline constexpr int32_t kExist = TVKRMD_KW_EXIST;
inline constexpr int32_t kNamed = TVKRMD_KW_NAMED;
inline constexpr int32_t kNextrec = TVKRMD_KW_NEXTREC;
inline constexpr int32_t kNumber = TVKRMD_KW_NUMBER;
inline constexpr int32_t kOpened = TVKRMD_KW_OPENED;
inline constexpr int32_t kDirect = TVKRMD_KW_DIRECT;
inline constexpr int32_t kFormatted = TVKRMD_KW_FORMATTED;
inline constexpr int32_t kKeyed = TVKRMD_KW_KEYED;
inline constexpr int32_t kSequential = TVKRMD_KW_SEQUENTIAL;
inline constexpr int32_t kUnformatted = TVKRMD_KW_UNFORMATTED;
inline constexpr int32_t kRead = TVKRMD_KW_READ;
inline constexpr int32_t kReadwrite = TVKRMD_KW_READWRITE;
inline constexpr int32_t kWrite = TVKRMD_KW_WRITE;
inline constexpr int32_t kBinary = TVKRMD_KW_BINARY;
inline constexpr int32_t kFirst = TVKRMD_KW_FIRST;
inline constexpr int32_t kLast = TVKRMD_KW_LAST;
}  // namespace kw

// The limit of a resolved file name, without its NUL.
inline constexpr uint32_t kNameMax = 256;

// A unit is in compatibility mode when the statement that connected it had
// TVKRMD_CTL_COMPAT (which also sets kCompatRecordFormat and kCompatNames).
inline bool compat_mode(const Lub *lub) { return (lub->flags2 & f2::kCompatMode) != 0; }

// ------------------------------------------------------------ for_open --

// Fills *request from the keyword list; 0 or a status.
status_t for__open_keywords(const signed char *desc, const uint32_t *args, OpenRequest *request);
// Looks a CHARACTER keyword value up in the keyword's table (upper-cased,
// trailing blanks removed). 0 or "keyword value error in OPEN statement" (45).
// Keyword code 12 is also the STATUS/DISPOSE table of CLOSE.
status_t for__keyword_lookup(const char *text, uint32_t length, int32_t keyword, uint32_t *code);
// A second OPEN of a connected unit: 0 (same file, BLANK/DELIM/PAD
// updated), -1 (the old connection is closed: connect anew) or a status.
status_t for__open_reopen(OpenRequest *request, Lub *lub);
// CONVERT= and FORT_CONVERTn for an UNFORMATTED or binary unit.
status_t for__open_convert(Lub *lub, const OpenRequest *request);

// --------------------------------------------------------- the core --

// Connects the unit as the request says; 0 with the unit connected, or a
// status (the caller wipes the LUB through the I/O error return).
status_t for__nt_open_proc(OpenRequest *request, Lub *lub);

// Whether some unit has been connected since the process started (read at
// termination, which has units to close only then).
bool for__any_unit_connected();

// ------------------------------------------------------------ names --

struct NameRequest {
    uint32_t status;
    const char *file;
    uint32_t file_len;
    const char *defaultfile;
    uint32_t defaultfile_len;
};

// Resolves the file name of a connection into name (kNameMax + 1 bytes).
// *create is 1 when the file must be opened by name, 0 when *std_handle holds
// the standard handle to use. *device_code is the device code of the name
// (-1 for a file). With allow_prompt false a blank name is left empty instead
// of being asked for (INQUIRE: a blank name is simply no file).
struct ResolvedName {
    char name[kNameMax + 1];
    uint32_t length;
    int create;
    platform::handle_t std_handle;
    int32_t device_code;
    bool temp_created;  // a scratch name whose file was created to keep it unique
};
status_t for__open_name(Lub *lub, const NameRequest &request, ResolvedName *out, bool allow_prompt);

// Supplies a name when the resolved one is empty: the next program argument,
// else a prompt on the console. name holds kNameMax + 1 bytes.
status_t for__open_prompt(Lub *lub, char *name, uint32_t *length);

// The device code of a name (-1 when it is no device); for a device the name
// is cut after its base name in place.
int32_t for__device_code(char *name);

// The platform open of the core with its read-only / write-only fall-back
// and the mapping of the platform error (core step 30).
struct PlatformOpen {
    uint32_t access;
    uint32_t share;
    uint32_t disposition;
    uint32_t attributes;
    bool fallback_allowed;
};
status_t for__open_platform(Lub *lub, const OpenRequest &request, PlatformOpen *open, const char *name);

// Maps a platform error of a failed open to the status OPEN reports.
status_t for__open_error(uint32_t os_error, bool compat);

// Positioning at OPEN of a file opened by name: STATUS='REPLACE', POSITION
// (core step 36) and ACCESS='APPEND' (step 37).
status_t for__open_position(Lub *lub, const OpenRequest &request, bool opened_by_name);

// The format state of a FORMATTED unit: allocated at connection, linked
// from int_desc and stmt_ctx, its first word pointing back to the LUB.
status_t for__alloc_format_state(Lub *lub);
void for__free_format_state(Lub *lub);

// ---------------------------------------------------------- console table --

inline constexpr int kConsoleBuckets = 521;

// Attaches the FORMATTED unit to the shared file record of its file name.
status_t for__console_attach(Lub *lub);
// Drops the unit's reference; the record goes with the last one.
status_t for__console_detach(Lub *lub);
// Bucket 0..520 of a key of `length` bytes.
int for__console_hash(const char *key, uint32_t length);
// Head of the chain of a bucket (guarded by console_bucket_lock(bucket)).
SharedFile **console_chain(int bucket);

}  // namespace tvkrmd::rtl
