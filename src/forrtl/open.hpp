// OPEN and the connection of a unit to a file or device.
//
// for_open (for_open.cpp) parses the keyword list into an OpenRequest,
// handles a second OPEN of a connected unit and hands the request to the
// connection core for__nt_open_proc (for_nt_open_proc.cpp). The core calls
// the platform-facing steps of for_open_name.cpp (name resolution, device
// names, the platform open, positioning) and of for_console.cpp (the console
// table of shared file records, the implicit connection).
#pragma once
#include <cstdint>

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

// Keyword codes of the OPEN keyword list.
namespace kw {
inline constexpr int32_t kAccess = 2;
inline constexpr int32_t kAssocVarIndirect = 4;
inline constexpr int32_t kAssocVar = 5;
inline constexpr int32_t kBlank = 6;
inline constexpr int32_t kCarriageControl = 8;
inline constexpr int32_t kDefaultFile = 10;
inline constexpr int32_t kDispose = 12;
inline constexpr int32_t kFile = 13;
inline constexpr int32_t kForm = 15;
inline constexpr int32_t kOrganization = 18;
inline constexpr int32_t kReadonly = 20;
inline constexpr int32_t kRecl = 21;
inline constexpr int32_t kRecordType = 23;
inline constexpr int32_t kShared = 25;
inline constexpr int32_t kStatus = 26;
inline constexpr int32_t kName = 43;  // FILE, second code
inline constexpr int32_t kMaxrec = 49;
inline constexpr int32_t kBlocksize = 50;
inline constexpr int32_t kBuffercount = 51;
inline constexpr int32_t kConvert = 52;
inline constexpr int32_t kReserved54 = 54;
inline constexpr int32_t kReserved56 = 56;
inline constexpr int32_t kUseropen = 57;
inline constexpr int32_t kAction = 58;
inline constexpr int32_t kDelim = 59;
inline constexpr int32_t kPad = 60;
inline constexpr int32_t kPosition = 61;
inline constexpr int32_t kReclBytes = 65;
inline constexpr int32_t kIofocus = 66;
inline constexpr int32_t kMode = 67;
inline constexpr int32_t kShare = 68;
inline constexpr int32_t kTitle = 69;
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
