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

enum class StdStream { Input, Output, Error };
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
// PRN and LPT1-LPT4 (any case, no directory) open the matching device.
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
// Directory for temporary files (TMPDIR or /tmp), with a trailing '/'.
uint32_t get_temp_path(uint32_t size, char *buffer);
// Removes a file. A file open in this process without kShareDelete is not
// removed (32); a directory gives 5.
bool delete_file(const char *path);

// Removes every open delete-on-close file; called at termination, and when
// the library is unloaded. Only the process that opened a file removes it.
void delete_pending_files();

// ---------------------------------------------------------- environment --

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
uint32_t current_thread_id();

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
// Seconds since 1970-01-01 00:00 UTC.
int64_t unix_time_seconds();
// Monotonic milliseconds since an arbitrary start (never goes back).
uint64_t tick_count_ms();
// A monotonic high-resolution counter and its ticks per second.
int64_t performance_counter();
int64_t performance_frequency();
// Processor time used by the process so far, in 100-nanosecond units.
bool get_process_times(uint64_t *user_100ns, uint64_t *kernel_100ns);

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
// Runs a command line through /bin/sh -c and waits for it.
bool run_shell_command(const char *command, uint32_t *exit_code);

// Ends the process with the given exit code; stdio streams are flushed.
[[noreturn]] void exit_process(uint32_t code);
// Ends the process at once with a core dump (abort).
[[noreturn]] void abort_process();
// Raises a non-continuable exception so that an attached debugger gets
// control (SIGTRAP on POSIX). Without a debugger or a handler the process
// ends with that signal; when a handler returns, so does this call.
void raise_debug_exception(uint32_t code);
uint32_t current_process_id();

}  // namespace tvkrmd::platform
