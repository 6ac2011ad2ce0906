// The platform layer: the only code in the library that talks to the
// operating system.
//
// Its interface has the shape of the kernel calls the library's algorithms
// were designed around (handles, access rights, share modes, creation
// dispositions, file attributes, per-thread "last error" numbers), so that the
// rest of the library reads like its design and another backend can slot in.
// The POSIX backend lives in platform/posix/. Nothing outside src/platform may
// include an OS header for I/O, processes, threads or the environment.
//
// Error numbers reported by last_error() are the Windows numbers (2 file not
// found, 5 access denied, 32 sharing violation, ...), mapped from errno.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tvkrmd::platform {

// ---------------------------------------------------------------- errors --

// OS error numbers used by the library (the Windows numbering).
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorInvalidFunction = 1;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorInvalidDrive = 15;
inline constexpr uint32_t kErrorNoMoreFiles = 18;
inline constexpr uint32_t kErrorWriteProtect = 19;
inline constexpr uint32_t kErrorNotReady = 21;
inline constexpr uint32_t kErrorSeek = 25;
inline constexpr uint32_t kErrorWriteFault = 29;
inline constexpr uint32_t kErrorReadFault = 30;
inline constexpr uint32_t kErrorGenFailure = 31;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorLockViolation = 33;
inline constexpr uint32_t kErrorHandleEof = 38;
inline constexpr uint32_t kErrorHandleDiskFull = 39;
inline constexpr uint32_t kErrorNotSupported = 50;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorBrokenPipe = 109;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorCallNotImplemented = 120;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorInvalidName = 123;
inline constexpr uint32_t kErrorDirNotEmpty = 145;
inline constexpr uint32_t kErrorBusy = 170;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorFilenameExcedRange = 206;
inline constexpr uint32_t kErrorEnvvarNotFound = 203;
inline constexpr uint32_t kErrorNoData = 232;
inline constexpr uint32_t kErrorDirectory = 267;
inline constexpr uint32_t kErrorNegativeSeek = 131;
inline constexpr uint32_t kErrorOperationAborted = 995;

// The calling thread's last OS error number, as left by the last failing call.
uint32_t last_error();
void set_last_error(uint32_t code);
// The Windows error number for an errno value.
uint32_t error_from_errno(int err);
// The English system text of an OS error number (without a line end), or
// nullptr when the number has no text (the caller then reports that the
// message lookup failed).
const char *system_text(uint32_t code);

// --------------------------------------------------------------- handles --

// A handle is a small integer, never 0 or -1.
using handle_t = int32_t;
inline constexpr handle_t kInvalidHandle = -1;
inline constexpr handle_t kNullHandle = 0;

// Fixed values of the three standard handles.
inline constexpr handle_t kStdInputHandle = 3;
inline constexpr handle_t kStdOutputHandle = 7;
inline constexpr handle_t kStdErrorHandle = 11;

// Handles of opened files are multiples of 4 and never collide with these.
enum class StdStream { Input, Output, Error };
// The standard handle, or kInvalidHandle (last_error 6) when the process was
// started without that stream (its descriptor 0, 1 or 2 is closed).
handle_t get_std_handle(StdStream which);
// True for the three standard handles.
bool is_std_handle(handle_t h);

// Access rights.
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
// Share modes, enforced within the process by file identity.
inline constexpr uint32_t kShareRead = 0x1;
inline constexpr uint32_t kShareWrite = 0x2;
inline constexpr uint32_t kShareDelete = 0x4;
// Creation dispositions.
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kOpenAlways = 4;
inline constexpr uint32_t kTruncateExisting = 5;
// Attributes and flags.
inline constexpr uint32_t kAttributeReadonly = 0x1;
inline constexpr uint32_t kAttributeHidden = 0x2;  // accepted, no effect here
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeNormal = 0x80;
inline constexpr uint32_t kAttributeTemporary = 0x100;
inline constexpr uint32_t kFlagDeleteOnClose = 0x04000000u;
inline constexpr uint32_t kFlagRandomAccess = 0x10000000u;  // accepted, no effect here
inline constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

// Opens or creates a file. Returns kInvalidHandle and sets last_error() on
// failure (2, 3, 5, 32, 80, 123, 206, ...). Files are opened close-on-exec.
// Share modes are checked against the other opens in this process of the
// same (device, inode), as the kernel call does; an open with no access
// (0) and no delete-on-close takes no part in that check. Delete-on-close
// counts as delete access (other opens must share deletion). Truncation by
// CREATE_ALWAYS / TRUNCATE_EXISTING happens only after the share check.
// A READONLY attribute makes a newly created file read-only on disk. On
// success last_error() is 183 when CREATE_ALWAYS / OPEN_ALWAYS found the
// file, else 0. The bare names NUL, CON, CONIN$, CONOUT$, AUX, COM1-COM4,
// PRN and LPT1-LPT4 (any case, no directory) open the matching device
// (/dev/null, /dev/tty, /dev/ttyS0-3, /dev/lp0-3).
handle_t create_file(const char *path, uint32_t access, uint32_t share_mode,
                     uint32_t creation, uint32_t attributes);
// Closes a handle; the standard handles are never closed by this call (it
// succeeds and leaves them working). A delete-on-close file is removed at
// its last close.
bool close_handle(handle_t h);

// Reads up to `size` bytes; *done receives the count (0 at end of file).
bool read_file(handle_t h, void *buffer, uint32_t size, uint32_t *done);
// Writes all `size` bytes (retrying short writes); *done receives the count.
bool write_file(handle_t h, const void *buffer, uint32_t size, uint32_t *done);

enum class SeekFrom { Begin = 0, Current = 1, End = 2 };
// Moves the file pointer; *new_position (optional) receives the result.
bool set_file_pointer(handle_t h, int64_t distance, SeekFrom from, int64_t *new_position);
// Truncates or extends the file at the current file pointer.
bool set_end_of_file(handle_t h);
bool get_file_size(handle_t h, int64_t *size);

inline constexpr uint32_t kFileTypeUnknown = 0;
inline constexpr uint32_t kFileTypeDisk = 1;
inline constexpr uint32_t kFileTypeChar = 2;
inline constexpr uint32_t kFileTypePipe = 3;
uint32_t get_file_type(handle_t h);
// True when the handle is open on a terminal.
bool is_terminal(handle_t h);
// Writes the file's data through to its medium (nothing to do for pipes
// and terminals).
bool flush_file_buffers(handle_t h);

// Identity of an open file: equal identities are the same file.
struct FileIdentity {
    uint64_t device;
    uint64_t inode;
};
bool get_file_identity(handle_t h, FileIdentity *id);
bool get_file_identity_by_name(const char *path, FileIdentity *id);
// Attributes of a named file, or kInvalidFileAttributes (last_error set).
uint32_t get_file_attributes(const char *path);

// The platform's path form: the separator it writes ('/' on POSIX, '\\' on
// Windows), whether a character separates components ('/' on POSIX, '\\'
// and '/' on Windows), and whether a name starts at a root rather than at
// the working directory ('/' on POSIX; a separator or a drive letter and
// colon on Windows).
char path_separator();
bool is_path_separator(char c);
bool is_rooted_path(const char *name);

// Full path of a name, like the kernel call: returns the length written
// (without NUL) when it fits in `size`, the size needed (with NUL) when it
// does not, and 0 on failure. Relative names are taken from the working
// directory; "." and ".." are resolved lexically; the file need not exist;
// a trailing '/' is kept.
uint32_t get_full_path_name(const char *name, uint32_t size, char *buffer);
// The working directory, with the same size rule.
uint32_t get_current_directory(uint32_t size, char *buffer);
bool set_current_directory(const char *path);
// Builds a unique temporary file name "<dir>/<prefix><hex>.tmp" (the first
// three characters of the prefix at most; no '/' added when dir ends in one)
// and, when `unique` is 0, creates the file so the name stays unique.
// `buffer` holds at least kMaxPath bytes. Returns the number used, or 0 on
// failure (267 when the directory does not exist).
inline constexpr uint32_t kMaxPath = 4096;
uint32_t get_temp_file_name(const char *dir, const char *prefix, uint32_t unique, char *buffer);
// Directory for temporary files (TMPDIR or /tmp on POSIX; TMP, TEMP,
// USERPROFILE or the Windows directory on Windows), with a trailing
// separator.
uint32_t get_temp_path(uint32_t size, char *buffer);
// Removes a file. A file open in this process without kShareDelete is not
// removed (32); a directory gives 5.
bool delete_file(const char *path);

// ---------------------------------------------------------- directories --

// Creates / removes a directory (183 when it exists, 145 when not empty,
// 3 when a directory on the way is missing).
bool create_directory(const char *path);
bool remove_directory(const char *path);
// Renames a file or directory; an existing target is not replaced (183),
// and a file open without kShareDelete is not renamed (32).
bool rename_file(const char *from, const char *to);

// What the file system records of a named file (times in seconds since
// 1970-01-01 UTC; creation_time is the birth time where the file system
// keeps one, else the modification time).
struct FileStatus {
    uint64_t device, inode;
    uint32_t mode, links, uid, gid;
    int64_t size;
    int64_t access_time, modify_time, change_time, creation_time;
    int64_t block_size, blocks;
    uint32_t attributes;  // as get_file_attributes
};
bool get_file_status(const char *path, FileStatus *out);
// Sets the access and modification times (a negative value: now).
bool set_file_times(const char *path, int64_t access_time, int64_t modify_time);
// Applies the read-only attribute (removes every write permission; without
// it, the owner may write again). Other attribute bits have no effect.
bool set_file_attributes(const char *path, uint32_t attributes);
// Size and space available to this user of the file system holding path
// (the working directory for an empty or null path).
bool get_disk_space(const char *path, uint64_t *total_bytes, uint64_t *available_bytes);

// Wildcard search in one directory: the pattern is "<dir>/<name pattern>"
// or a bare name pattern (working directory); '*' matches any run of
// characters, '?' one, "*.*" everything; no wildcards in the directory
// part. Matches come sorted by name, "." and ".." included. Names beginning
// with a dot (other than those two) carry kAttributeHidden.
struct FindData {
    char name[256];
    uint32_t attributes;
    int64_t size;
    int64_t creation_time, write_time, access_time;  // seconds since 1970
};
struct FindHandle;
// The first match, or nullptr (2 when nothing matches, 3 when the
// directory does not exist).
FindHandle *find_first_file(const char *pattern, FindData *out);
// The next match; false with 18 at the end.
bool find_next_file(FindHandle *find, FindData *out);
void find_close(FindHandle *find);

// Removes every open delete-on-close file; called at termination, and when
// the library is unloaded. Only the process that opened a file removes it.
void delete_pending_files();

// ---------------------------------------------------------- environment --

// The character between the directories of a search list such as PATH.
#ifdef _WIN32
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kPathListSeparator = ':';
#endif

// Like the kernel call: returns the length of the value (without NUL) when it
// fits in `size`, the size needed (with NUL) when not, 0 when the variable is
// not set (last_error 203).
uint32_t get_environment_variable(const char *name, char *buffer, uint32_t size);
// The value of a variable or nullptr; valid until the environment changes.
const char *environment_value(const char *name);
// Sets a variable (value nullptr removes it). Not safe against threads
// reading the environment at the same time, like the C library's setenv.
bool set_environment_variable(const char *name, const char *value);
// The program's arguments as given at start-up (argv[0] first), captured at
// library load; argument() returns nullptr outside 0..argument_count()-1.
int argument_count();
const char *argument(int index);

// ------------------------------------------------------ standard error --

// Writes bytes to the standard error stream (the C stream, so that FORT0
// redirection applies). Never fails visibly.
void stderr_write(const char *text, size_t length);
void stderr_flush();
// Sends standard error to `path` in append mode. The file is opened first and
// standard error is redirected only when that succeeded.
bool stderr_redirect_append(const char *path);

// ------------------------------------------------------------ keyboard --

// Reads one key from standard input without echo and without waiting for
// a line end (the terminal is put in that mode for the read and restored,
// also when the process ends during the read).
// When standard input is not a terminal, reads one byte. False at end of
// input or on error.
bool console_read_key(char *key);
// True when a key (a byte) is waiting on standard input.
bool console_key_waiting();
// Sounds the speaker at `frequency` Hz for `duration_ms` and returns after
// that time (here: the terminal bell, when standard error is a terminal).
void beep(uint32_t frequency, uint32_t duration_ms);

// ---------------------------------------------------------- threads --

// A recursive, unnamed mutex, like the kernel's mutex objects.
struct Mutex;
Mutex *create_mutex();
void wait_mutex(Mutex *m);   // waits without time-out
void release_mutex(Mutex *m);
void close_mutex(Mutex *m);

int32_t interlocked_exchange(volatile int32_t *target, int32_t value);
int32_t interlocked_compare_exchange(volatile int32_t *target, int32_t exchange, int32_t comparand);
int32_t interlocked_add(volatile int32_t *target, int32_t value);  // returns the new value
// Gives up the rest of the time slice (Sleep(0)).
void yield();
void sleep_ms(uint32_t ms);

// The calling thread's kernel id. The first call in a thread asks the
// kernel; later ones read the copy the thread keeps (a forked child asks
// again), so that the lock of every I/O statement can afford it.
#if defined(_WIN32) && defined(__i386__)
// The thread's environment block holds the id (as the kernel call reads it):
// one load through the FS segment, always known.
inline uint32_t current_thread_id() {
    uint32_t id;
    __asm__("movl %%fs:0x24, %0" : "=r"(id));
    return id;
}
inline uint32_t known_thread_id() { return current_thread_id(); }
#else
namespace detail {
extern __thread uint32_t t_thread_id __attribute__((tls_model("initial-exec")));
uint32_t fetch_thread_id();
}  // namespace detail
inline uint32_t current_thread_id() {
    uint32_t id = detail::t_thread_id;
    return id != 0 ? id : detail::fetch_thread_id();
}
// The id when the thread has asked for it before, else 0 (no call at all,
// for paths that go another way the first time).
inline uint32_t known_thread_id() { return detail::t_thread_id; }
#endif

// Word locks: a lock in a 32-bit word of the caller's, free at 0. A thread
// that finds it held sleeps in the kernel until the holder lets go, so that a
// waiter burns no time while another thread holds the lock for long. Taking
// a free lock and releasing one nobody waits for are one atomic each.
// A held word names its holder: word_lock_mark(id) while held, with the low
// bits turned to kWordLockWaiters once threads (may) sleep on it. A non-zero
// value whose low bits are neither is the caller's own: a holder that never
// wakes anybody (a spin lock sharing the word), on which nobody sleeps.
inline constexpr int32_t kWordLockFree = 0;
inline constexpr int32_t kWordLockStateBits = 3;
inline constexpr int32_t kWordLockTaken = 2;
inline constexpr int32_t kWordLockWaiters = 3;

// The value a thread holds the lock with (thread ids are far below 2^29).
inline int32_t word_lock_mark(uint32_t thread_id) {
    return static_cast<int32_t>(thread_id << 2) | kWordLockTaken;
}
// Whether a word value shows sleepers; the holder named in a held value.
inline bool word_lock_has_sleepers(int32_t value) { return (value & kWordLockStateBits) == kWordLockWaiters; }
inline uint32_t word_lock_holder(int32_t value) {
    int32_t state = value & kWordLockStateBits;
    return state == kWordLockTaken || state == kWordLockWaiters ? static_cast<uint32_t>(value) >> 2 : 0;
}

// Takes a free lock with the caller's mark; false (the word untouched) when
// it is held.
inline bool word_lock_try(volatile int32_t *word, int32_t mark) {
    int32_t expected = kWordLockFree;
    return __atomic_compare_exchange_n(word, &expected, mark, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}
// How word_lock_wait ended: the lock taken (marked as having sleepers, since
// others may still sleep), found held by the caller itself (with this mark:
// sleeping would never end), or found with a value of the caller's own, so
// that the caller decides how to wait for that holder. A caller that gives
// up after a Foreign result must pass a wake-up on with word_lock_wake: it
// may have consumed the one meant for a thread still asleep.
enum class WordWait { Taken, Own, Foreign };
WordWait word_lock_wait(volatile int32_t *word, int32_t mark);
// Wakes one thread asleep on the word.
void word_lock_wake(volatile int32_t *word);
// Frees the lock, whatever value its holder took it with, and wakes one
// sleeper when there may be any.
inline void word_lock_release(volatile int32_t *word) {
    const int32_t was = __atomic_exchange_n(word, kWordLockFree, __ATOMIC_RELEASE);
    if (word_lock_has_sleepers(was)) word_lock_wake(word);
}

// Whether the calling thread is the only one the process has (and, with
// this host's C library, has ever had): a lock that no other thread can
// want is then taken and freed without a locked instruction. It becomes
// false before a second thread starts, in the thread that starts it.
namespace detail {
extern const char *const single_threaded_flag;
}  // namespace detail
inline bool process_single_threaded() { return *detail::single_threaded_flag != 0; }

// Thread-local slots. tls_alloc returns kTlsOutOfIndexes on failure. The
// destructor (may be null) runs with the slot's value when a thread that set
// a non-null value ends.
inline constexpr uint32_t kTlsOutOfIndexes = 0xFFFFFFFFu;
uint32_t tls_alloc(void (*destructor)(void *));
void *tls_get(uint32_t index);
bool tls_set(uint32_t index, void *value);
bool tls_free(uint32_t index);

// Blocks SIGINT and SIGABRT for the calling thread, saving in *saved which
// of the two were blocked before; restore_interrupts unblocks those that
// were not, and leaves the rest of the thread's mask alone. Pairs nest.
// A zero-filled SignalMask that was never saved into restores nothing.
struct SignalMask {
    uint64_t bits[2];
};
void block_interrupts(SignalMask *saved);
void restore_interrupts(const SignalMask *saved);

// ------------------------------------------------------------- clocks --

struct TimeOfDay {
    int32_t year;          // e.g. 2026
    int32_t month;         // 1-12
    int32_t day;           // 1-31
    int32_t day_of_week;   // 0 = Sunday
    int32_t hour, minute, second, milliseconds;
    int32_t utc_offset_minutes;  // local time minus universal time (0 for UTC)
};
// Local time (time zone from TZ / the system) and universal time.
bool get_local_time(TimeOfDay *out);
bool get_system_time(TimeOfDay *out);
// Seconds since 1970-01-01 00:00 UTC, and with the fraction of the second.
int64_t unix_time_seconds();
bool get_unix_time(int64_t *seconds, int64_t *nanoseconds);
// Local or universal broken-down time of a moment given in seconds since
// 1970 (so that both can be derived from one reading).
bool break_down_time(int64_t seconds, int32_t milliseconds, bool local, TimeOfDay *out);
// Seconds since 1970 of a local broken-down time (year, month, day, hour,
// minute, second; other fields ignored; summer time decided by the C
// library). Out-of-range fields are normalised.
bool make_local_time(const TimeOfDay &local, int64_t *seconds);
// Sets the system clock (needs the privilege: 5 without it).
bool set_local_time(const TimeOfDay &local);
// Monotonic milliseconds since an arbitrary start (never goes back).
uint64_t tick_count_ms();
// A monotonic high-resolution counter and its ticks per second (10^9 on
// POSIX; the kernel's counter frequency on Windows).
int64_t performance_counter();
int64_t performance_frequency();
// Processor time used by the process so far, in 100-nanosecond units.
bool get_process_times(uint64_t *user_100ns, uint64_t *kernel_100ns);

// ------------------------------------------------------- floating point --

// The abstract floating-point control and status words (the bit values of
// the original platform's C library). Exception bits in the control word
// are masks (set = the exception does not trap); in the status word they
// are the sticky flags.
inline constexpr uint32_t kFpInexact = 0x1;
inline constexpr uint32_t kFpUnderflow = 0x2;
inline constexpr uint32_t kFpOverflow = 0x4;
inline constexpr uint32_t kFpZeroDivide = 0x8;
inline constexpr uint32_t kFpInvalid = 0x10;
inline constexpr uint32_t kFpDenormal = 0x80000;
inline constexpr uint32_t kFpExceptionMask = 0x8001F;
inline constexpr uint32_t kFpRoundNear = 0x000, kFpRoundDown = 0x100, kFpRoundUp = 0x200, kFpRoundChop = 0x300;
inline constexpr uint32_t kFpRoundingMask = 0x300;
inline constexpr uint32_t kFpPrecision64 = 0x00000, kFpPrecision53 = 0x10000, kFpPrecision24 = 0x20000;
inline constexpr uint32_t kFpPrecisionMask = 0x30000;
inline constexpr uint32_t kFpFlushDenormals = 0x1000000;  // denormal results and operands become zero
inline constexpr uint32_t kFpDenormalControlMask = 0x3000000;
// Changes the bits of `mask` to those of `value` and returns the new
// control word. Masks and rounding go to both the x87 unit and SSE,
// precision to the x87 unit only, flushing to SSE only (the x87 unit has
// none). The denormal-operand mask is never changed (it stays masked).
// The state belongs to the calling thread.
uint32_t control_fp(uint32_t value, uint32_t mask);
// The exception flags raised so far (x87 and SSE together); clear_fp
// returns them and clears them.
uint32_t status_fp();
uint32_t clear_fp();
// The raw x87 control and status words, for code whose algorithms name
// them (the SSE register is not touched by these).
uint16_t x87_control_word();
void set_x87_control_word(uint16_t word);
uint16_t x87_status_word();

// ------------------------------------------------ C mathematics library --

// The C library's mathematics functions that the mathematics entries are
// built on (double precision). platform/math_library.hpp calls them.
enum class MathFunction : uint32_t {
    Sqrt, Sin, Cos, Tan, Asin, Acos, Atan, Atan2, Sinh, Cosh, Tanh, Exp, Log, Log10, Pow, Fmod, Log1p
};
// Calls one of them with the floating-point exceptions held: every
// exception is masked for the call, and the control and status of both
// units are put back afterwards, so the call neither traps nor leaves flags
// behind. One-argument functions ignore y; Atan2 is atan2(x, y), Pow
// pow(x, y), Fmod fmod(x, y).
double math_call_held(MathFunction function, double x, double y);

namespace detail {
// Nonzero once control_fp or set_x87_control_word let any exception trap in
// any thread (it stays set): from then on the mathematics functions are
// called held.
extern volatile int32_t g_fp_traps_unmasked;
}  // namespace detail
inline bool fp_traps_may_be_unmasked() { return __atomic_load_n(&detail::g_fp_traps_unmasked, __ATOMIC_RELAXED) != 0; }

// ------------------------------------------- exceptions, console events --

// Exception codes of the original platform.
inline constexpr uint32_t kExceptionDatatypeMisalignment = 0x80000002u;
inline constexpr uint32_t kExceptionBreakpoint = 0x80000003u;
inline constexpr uint32_t kExceptionSingleStep = 0x80000004u;
inline constexpr uint32_t kExceptionAccessViolation = 0xC0000005u;
inline constexpr uint32_t kExceptionInPageError = 0xC0000006u;
inline constexpr uint32_t kExceptionIllegalInstruction = 0xC000001Du;
inline constexpr uint32_t kExceptionNoncontinuableException = 0xC0000025u;
inline constexpr uint32_t kExceptionArrayBoundsExceeded = 0xC000008Cu;
inline constexpr uint32_t kExceptionFltDenormalOperand = 0xC000008Du;
inline constexpr uint32_t kExceptionFltDivideByZero = 0xC000008Eu;
inline constexpr uint32_t kExceptionFltInexact = 0xC000008Fu;
inline constexpr uint32_t kExceptionFltInvalid = 0xC0000090u;
inline constexpr uint32_t kExceptionFltOverflow = 0xC0000091u;
inline constexpr uint32_t kExceptionFltStackCheck = 0xC0000092u;
inline constexpr uint32_t kExceptionFltUnderflow = 0xC0000093u;
inline constexpr uint32_t kExceptionIntDivideByZero = 0xC0000094u;
inline constexpr uint32_t kExceptionIntOverflow = 0xC0000095u;
inline constexpr uint32_t kExceptionPrivInstruction = 0xC0000096u;
inline constexpr uint32_t kExceptionStackOverflow = 0xC00000FDu;
inline constexpr uint32_t kExceptionNoncontinuable = 0x1;  // ExceptionRecord::flags

// The exception record the filter receives (the original's layout with
// pointer-sized fields).
struct ExceptionRecord {
    uint32_t code;
    uint32_t flags;
    ExceptionRecord *nested;  // the exception during whose handling this one arose
    uintptr_t address;        // where it happened
    uint32_t parameter_count;
    uintptr_t parameters[15]; // access violation: [0] 1 for a write, [1] the address
};
// Filter verdicts.
inline constexpr int32_t kExceptionContinueSearch = 0;    // not handled: the default action ends the process
inline constexpr int32_t kExceptionExecuteHandler = 1;    // treated as not handled: there is no handler frame here
inline constexpr int32_t kExceptionContinueExecution = -1;
// `context` is the interrupted machine context (a ucontext_t here), null for
// raise_exception.
using ExceptionFilter = int32_t (*)(const ExceptionRecord *record, void *context);
// Routes SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGTRAP of the process to
// `filter`, on an alternate stack for the calling thread (other threads get
// one from prepare_thread_for_exceptions). Handlers the program installs
// later take the signals over. Continuing execution resumes a
// floating-point trap without trapping again on the same instruction while
// leaving the trap armed for later ones: an x87 trap with the unit's
// exception flags cleared (the faulting instruction has completed), an SSE
// trap by running the faulting instruction once with the raised exceptions
// masked and unmasking them again right after it. A breakpoint resumes after
// its instruction; any other fault would only fault again, so the process
// ends with the signal as when the filter declines. An INTO trap (integer
// overflow) arrives as kExceptionIntOverflow.
void install_exception_filter(ExceptionFilter filter);
void prepare_thread_for_exceptions();
// For a floating-point trap of the x87 unit described by `context`: the two
// opcode bytes of the instruction that raised it (D9 FD is FSCALE). False
// for an SSE trap, any other exception or a null context.
bool fp_context_error_opcode(const void *context, uint8_t opcode[2]);
// In `context`: sets the top x87 stack register to +0 and clears the
// underflow and precision flags of the saved x87 status word, so that the
// interrupted program goes on with a zero result.
void fp_context_zero_top(void *context);
// Raises a software exception through the filter. Returns when the filter
// continues execution of a continuable exception; otherwise the process
// ends with exit_code_of_status(code).
void raise_exception(uint32_t code, uint32_t flags, uint32_t parameter_count, const uintptr_t *parameters);

// Console events: control-C (SIGINT), control-BREAK (SIGQUIT), window-CLOSE
// (SIGHUP), shut-down (SIGTERM). The handler returns true when it handled
// the event; false gives the signal's default action. Signals that are
// ignored or have a handler of the program's own when this is called are
// left alone.
inline constexpr uint32_t kConsoleControlC = 0;
inline constexpr uint32_t kConsoleBreak = 1;
inline constexpr uint32_t kConsoleClose = 2;
inline constexpr uint32_t kConsoleShutdown = 6;
using ConsoleHandler = bool (*)(uint32_t event);
void install_console_handler(ConsoleHandler handler);

// The error mode of the original platform (whether critical-error dialogs
// appear): the kernel's on Windows; on POSIX kept and returned, with no
// effect. Returns the previous mode.
uint32_t set_error_mode(uint32_t mode);

// True when the program has its own handler for the signal (one that is
// not the default, "ignore", or this layer's).
enum class ProgramSignal { Interrupt, Break, Segmentation, Illegal, FloatingPoint };
bool program_handles_signal(ProgramSignal which);

// ---------------------------------------------------------- processes --

// Starts a program with an argument vector (argv[0] is looked up on PATH);
// no shell is involved. Returns false and sets last_error on failure.
struct Process {
    int32_t pid;
};
bool create_process(const char *const argv[], Process *out);
// Waits for the process; *exit_code receives its exit status (128 + signal
// number when it was killed by a signal).
bool wait_process(Process p, uint32_t *exit_code);
// Starts a program (argv[0] an absolute path) one scheduling priority step
// below this process, from its first instruction on, for work handed off in
// the background; not waited for unless the caller does.
bool create_background_process(const char *const argv[], Process *out);
// Runs a command line through /bin/sh -c and waits for it.
bool run_shell_command(const char *command, uint32_t *exit_code);
// Starts the command interpreter on the command file `path` (absolute) in
// the background, as create_background_process does, and with
// `delete_after` has the file deleted after a successful run. The name is
// always passed as one quoted argument, never as command text: on POSIX
// /bin/sh takes it as a positional parameter; on Windows the interpreter's
// line holds it in quotes, and a name that its quoting cannot hold (one
// with '"' or '%') is refused with kErrorInvalidName.
bool submit_command_file(const char *path, bool delete_after, Process *out);

// The exit code of a process that a status value ends: on POSIX its low 8
// bits (the Fortran number below 256), or 255 when those bits are 0 but the
// status is not, so that a failure never exits with 0; on Windows the whole
// 32-bit value (0xC000001D for a severe 29).
uint32_t exit_code_of_status(uint32_t status);
// Ends the process with the given exit code (its low 8 bits on POSIX, the
// whole value on Windows); stdio streams are flushed.
[[noreturn]] void exit_process(uint32_t code);
// Ends the process at once with a core dump (abort).
[[noreturn]] void abort_process();
// Raises a non-continuable exception so that an attached debugger gets
// control (SIGTRAP on POSIX; the exception filter does not see it). Without
// a debugger or a handler of the program's the process ends with that
// signal; when a handler returns, so does this call.
void raise_debug_exception(uint32_t code);
uint32_t current_process_id();

}  // namespace tvkrmd::platform
