// Where a unit meets the operating system when it is connected: the file
// name of a connection (defaults, environment variables, standard streams,
// scratch files, the program arguments and the console prompt), device
// names, the platform open with its fall-backs and error mapping, and the
// positioning at OPEN time.
#include <cstdio>
#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/open.hpp"
#include "forrtl/get.hpp"
#include "platform/platform.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {
namespace {

namespace pf = platform;

// Index of the next program argument that a prompt takes as a file name.
volatile int32_t g_next_argument = 1;

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Copies text without leading and trailing blanks and NULs into out
// (kNameMax + 1 bytes). A name that does not fit, or that holds a NUL
// inside it, is "file name specification error" (43): a name is never
// opened cut short.
status_t copy_trimmed(const char *text, size_t length, char *out, uint32_t *out_len) {
    size_t first = 0;
    while (first < length && (text[first] == ' ' || text[first] == '\0')) ++first;
    while (length > first && (text[length - 1] == ' ' || text[length - 1] == '\0')) --length;
    size_t n = length - first;
    if (n > kNameMax) return kStatusFileNameError;
    if (n != 0 && std::memchr(text + first, '\0', n) != nullptr) return kStatusFileNameError;
    std::memcpy(out, text + first, n);
    out[n] = '\0';
    *out_len = uint32_t(n);
    return kSuccess;
}

void set_text(ResolvedName *out, const char *text) {
    size_t n = std::strlen(text);
    std::memcpy(out->name, text, n + 1);
    out->length = uint32_t(n);
}

void use_std_handle(ResolvedName *out, pf::StdStream which, const char *name) {
    out->std_handle = pf::get_std_handle(which);
    out->create = 0;
    set_text(out, name);
}

// Steps 1 to 3: the working name before trimming.
status_t working_name(const Lub *lub, const NameRequest &request, ResolvedName *out) {
    const int32_t unit = lub->unit_number;
    const bool prompt_names = (lub->flags3 & f3::kPromptNames) != 0;
    const bool ctl7 = (lub->flags1 & f1::kConnectCtl7) != 0;
    if (request.status == 3) {
        set_text(out, "SCRATCH");
        return kSuccess;
    }
    if (unit >= -4 && unit <= -1 && !(prompt_names && !ctl7)) {
        static const char *const kVariables[] = {"FOR_READ", "FOR_ACCEPT", "FOR_TYPE", "FOR_PRINT"};
        const char *value = pf::environment_value(kVariables[unit + 4]);
        if (value != nullptr) return copy_trimmed(value, std::strlen(value), out->name, &out->length);
        if (unit <= -3)
            use_std_handle(out, pf::StdStream::Input, "CONIN$");
        else
            use_std_handle(out, pf::StdStream::Output, "CONOUT$");
        return kSuccess;
    }
    if (request.file != nullptr) return copy_trimmed(request.file, request.file_len, out->name, &out->length);
    char variable[24];
    std::snprintf(variable, sizeof variable, "FORT%d", unit);
    if (const char *value = pf::environment_value(variable))
        return copy_trimmed(value, std::strlen(value), out->name, &out->length);
    switch (unit) {
    case 0: use_std_handle(out, pf::StdStream::Error, "CONOUT$"); return kSuccess;
    case 5: use_std_handle(out, pf::StdStream::Input, "CONIN$"); return kSuccess;
    case 6: use_std_handle(out, pf::StdStream::Output, "CONOUT$"); return kSuccess;
    default: break;
    }
    if (prompt_names) {
        set_text(out, "");
    } else {
        out->length = uint32_t(std::snprintf(out->name, sizeof out->name, "fort.%d", unit));
    }
    return kSuccess;
}

// Step 9: a unique name for a scratch file in the directory `dir` (empty:
// the temporary directory).
status_t scratch_name(bool compat, const char *dir, ResolvedName *out) {
    char directory[kNameMax + 1];
    if (dir[0] != '\0') {
        std::snprintf(directory, sizeof directory, "%s", dir);
    } else if (compat) {
        std::memcpy(directory, ".", 2);
    } else {
        uint32_t n = pf::get_temp_path(sizeof directory, directory);
        if (n == 0 || n >= sizeof directory) directory[0] = '\0';
    }
    char temp[pf::kMaxPath];
    if (pf::get_temp_file_name(directory, "FOR", 0, temp) == 0) return for__open_error(pf::last_error(), compat);
    const char *name = temp;
    if (compat && name[0] == '.' && pf::is_path_separator(name[1])) name += 2;
    size_t n = std::strlen(name);
    if (n > kNameMax) {
        pf::delete_file(temp);
        return kStatusFileNameError;
    }
    std::memcpy(out->name, name, n + 1);
    out->length = uint32_t(n);
    out->temp_created = true;
    return kSuccess;
}

// Steps 7 to 11 for a name that is to be opened by name.
status_t final_name(const Lub *lub, const NameRequest &request, ResolvedName *out) {
    const bool compat = compat_mode(lub);
    const bool scratch = request.status == 3;
    int32_t code = scratch ? -1 : for__device_code(out->name);
    out->device_code = code;
    if (code != -1) out->length = uint32_t(std::strlen(out->name));
    switch (code) {
    case 1:
    case -6: out->std_handle = pf::get_std_handle(pf::StdStream::Output); out->create = 0; break;
    case 0: out->std_handle = pf::get_std_handle(pf::StdStream::Input); out->create = 0; break;
    case 2: out->std_handle = pf::get_std_handle(pf::StdStream::Error); out->create = 0; break;
    default: break;
    }
    if (code != -1 || (compat && request.defaultfile == nullptr && !scratch)) return kSuccess;

    char prefix[kNameMax + 1] = "";
    uint32_t prefix_len = 0;
    if (request.defaultfile != nullptr) {
        status_t st = copy_trimmed(request.defaultfile, request.defaultfile_len, prefix, &prefix_len);
        if (st != kSuccess || prefix_len >= kNameMax) return kStatusFileNameError;
    }
    if (scratch) return scratch_name(compat, prefix, out);
    if (request.defaultfile == nullptr) {
        char full[kNameMax + 1];
        uint32_t n = out->length != 0 ? pf::get_full_path_name(out->name, sizeof full, full) : 0;
        if (n != 0 && n < sizeof full) {
            std::memcpy(out->name, full, n + 1);
            out->length = n;
        }
        return kSuccess;
    }
    // A name that is already absolute keeps its own directory.
    if (prefix_len == 0 || pf::is_rooted_path(out->name)) return kSuccess;
    const bool slash = !pf::is_path_separator(prefix[prefix_len - 1]);
    size_t total = prefix_len + (slash ? 1 : 0) + out->length;
    if (total > kNameMax) return kStatusFileNameError;
    const uint32_t name_len = out->length;
    const size_t at = prefix_len + (slash ? 1 : 0);
    std::memmove(out->name + at, out->name, name_len + 1);
    std::memcpy(out->name, prefix, prefix_len);
    if (slash) out->name[prefix_len] = pf::path_separator();
    out->length = uint32_t(total);
    return kSuccess;
}

// ----------------------------------------------------------- prompting --

// A connected console unit of its own for the prompt, outside the unit table.
status_t open_console_unit(const Lub *model, int32_t unit, const char *name, Lub **out) {
    *out = nullptr;
    Lub *lub = nullptr;
    status_t st = get_vm(sizeof(Lub), &lub);
    if (st != kSuccess) return st;
    std::memset(lub, 0, sizeof *lub);
    lub->unit_number = unit;
    lub->lock_owner = -1;
    lub->flags1 = model->flags1 & f1::kConnectCtl7;
    lub->flags2 = model->flags2 & (f2::kStandardMode | f2::kNoLeadingBlank | f2::kCompatRecordFormat | f2::kCompatMode);
    lub->flags3 = model->flags3 & (f3::kPromptNames | f3::kCompatNames | f3::kWideIntegers | f3::kBlockedDefault |
                                   f3::kNonzeroIsTrue);
    *out = lub;
    OpenRequest r{};
    r.access = 1;
    r.status = 4;
    r.form = 1;
    r.file = name;
    r.file_len = uint32_t(std::strlen(name));
    if (unit == 6) r.carriagecontrol = 3;
    st = for__nt_open_proc(&r, lub);
    if (st == kSuccess && unit == 6) lub->flags2 |= f2::kPromptFixup;
    return st;
}

void free_console_unit(Lub *lub) {
    if (lub == nullptr) return;
    for__console_detach(lub);
    if (lub->os_handle != pf::kNullHandle && lub->os_handle != pf::kInvalidHandle && !pf::is_std_handle(lub->os_handle))
        pf::close_handle(lub->os_handle);
    for__free_format_state(lub);
    if (lub->rec_buf != nullptr) for_deallocate(lub->rec_buf);
    if (lub->file_name != nullptr) for_deallocate(lub->file_name);
    for_deallocate(lub);
}

// The answer: one line from the input unit's handle, read a byte at a time
// so that nothing after its LF is taken. Standard input may be a pipe, which
// cannot give read-ahead back, and what follows the line belongs to later
// prompts and to the program's own READs. A CR just before the LF is not
// part of the line; input that ends after some bytes ends the line there,
// input already at its end is "end-of-file during read" (24). Leading blanks
// are dropped on the way and a name longer than a name can be is refused
// once the whole line is consumed.
status_t read_answer(Lub *in_unit, char *name, uint32_t *length) {
    char line[kNameMax + 1];
    size_t stored = 0;
    bool any = false;
    bool too_long = false;
    for (;;) {
        char c = 0;
        uint32_t got = 0;
        if (for__read_os(in_unit->os_handle, &c, 1, &got) < 0) {
            const uint32_t error = pf::last_error();
            if (error != pf::kErrorHandleEof) {
                in_unit->os_error = error;
                return severe(39);
            }
            got = 0;
        }
        if (got == 0) {
            if (!any) return severe(24);
            break;
        }
        any = true;
        if (c == '\n') break;
        if (stored == 0 && (c == ' ' || c == '\0')) continue;
        if (stored < sizeof line) line[stored++] = c;
        else if (c != ' ' && c != '\0' && c != '\r') too_long = true;
    }
    if (stored > 0 && line[stored - 1] == '\r') --stored;
    if (too_long) return kStatusFileNameError;
    return copy_trimmed(line, stored, name, length);
}

// One exchange with the console: the question, then one line of answer.
status_t ask_once(Lub *out_unit, Lub *in_unit, int32_t unit, char *name, uint32_t *length) {
    status_t st = for__layout_output(out_unit);
    if (st != kSuccess) return kStatusWriteError;
    char text[96];
    int n = std::snprintf(text, sizeof text, "File name missing or blank - please enter file name\r\nUNIT %d? ", unit);
    if (for__grow_output(out_unit, uint32_t(n)) != kSuccess) return kStatusWriteError;
    std::memcpy(out_unit->rec_pos, text, size_t(n));
    out_unit->rec_pos += n;
    st = for__put_record(out_unit);
    if (st != kSuccess) return st;
    return read_answer(in_unit, name, length);
}

status_t prompt_on_console(Lub *lub, char *name, uint32_t *length) {
    const int32_t unit = lub->unit_number;
    Lub *held = nullptr;
    const bool hold6 = unit != 6 && for_lub_acquire(6, &held, nullptr, kStmtWrite) == kSuccess;
    const bool hold5 = unit != 5 && for_lub_acquire(5, &held, nullptr, kStmtRead) == kSuccess;
    Lub *out_unit = nullptr;
    Lub *in_unit = nullptr;
    status_t st = open_console_unit(lub, 6, "CONOUT$", &out_unit);
    if (st == kSuccess) st = open_console_unit(lub, 5, "CONIN$", &in_unit);
    *length = 0;
    while (st == kSuccess && *length == 0) st = ask_once(out_unit, in_unit, unit, name, length);
    free_console_unit(in_unit);
    free_console_unit(out_unit);
    if (hold5) for_lub_release(5);
    if (hold6) for_lub_release(6);
    return st;
}

}  // namespace

// --------------------------------------------------------------- names --

status_t for__open_name(Lub *lub, const NameRequest &request, ResolvedName *out, bool allow_prompt) {
    out->name[0] = '\0';
    out->length = 0;
    out->create = 1;
    out->std_handle = pf::kInvalidHandle;
    out->device_code = -1;
    out->temp_created = false;
    status_t st = working_name(lub, request, out);
    if (st != kSuccess) return st;
    if (out->length == 0 && (lub->flags3 & f3::kPromptNames) && allow_prompt) {
        st = for__open_prompt(lub, out->name, &out->length);
        if (st != kSuccess) return st;
    }
    if (out->create != 0) {
        st = final_name(lub, request, out);
        if (st != kSuccess) return st;
    }
    // Without a console the standard stream is opened by its name.
    if (out->create == 0 && out->std_handle == pf::kInvalidHandle) out->create = 1;
    return kSuccess;
}

status_t for__open_prompt(Lub *lub, char *name, uint32_t *length) {
    // One atomic step takes the index, so two threads never take the same
    // argument.
    int32_t index = pf::interlocked_add(&g_next_argument, 1) - 1;
    if (index < pf::argument_count()) {
        const char *argument = pf::argument(index);
        status_t st = copy_trimmed(argument, std::strlen(argument), name, length);
        if (st != kSuccess || *length != 0) return st;
    }
    return prompt_on_console(lub, name, length);
}

int32_t for__device_code(char *name) {
    struct Device {
        const char *name;
        int32_t code;
    };
    static constexpr Device kDevices[] = {
        {"CON", 1},   {"USER", -6}, {"PRN", -2},  {"COM1", -4}, {"COM2", -2},    {"COM3", -2},
        {"COM4", -2}, {"LPT1", -2}, {"LPT2", -2}, {"LPT3", -2}, {"LPT4", -2},    {"NUL", -3},
        {"AUX", -4},  {"ERR", 2},   {"LINE", -4}, {"CONOUT$", 1}, {"CONIN$", 0},
    };
    size_t length = std::strlen(name);
    const char *dot = std::strrchr(name, '.');
    size_t base = dot != nullptr ? size_t(dot - name) : length;
    bool extension = dot != nullptr && dot[1] != '\0';
    if (base != 3 && base != 4 && base != 6 && base != 7) return -1;
    for (const Device &d : kDevices) {
        if (std::strlen(d.name) != base) continue;
        size_t i = 0;
        while (i < base && upper(name[i]) == d.name[i]) ++i;
        if (i != base) continue;
        // With an extension only CON, COMn, PRN, NUL and AUX stay devices.
        if (extension) {
            char first = d.name[0];
            if (first == 'E' || first == 'L' || first == 'U' || base >= 6) return -1;
        }
        name[base] = '\0';
        return d.code;
    }
    return -1;
}

// --------------------------------------------------------- platform open --

status_t for__open_error(uint32_t os_error, bool compat) {
    switch (os_error) {
    case pf::kErrorFileNotFound:
    case pf::kErrorPathNotFound: return compat ? kStatusCompatFileNotFound : kStatusFileNotFound;
    case pf::kErrorTooManyOpenFiles: return compat ? kStatusTooManyOpenFiles : kStatusOpenFailure;
    case pf::kErrorAccessDenied:
    case pf::kErrorWriteProtect: return compat ? kStatusAccessNotAllowed : kStatusPermissionDenied;
    case pf::kErrorInvalidDrive:
    case 20: return kStatusNoSuchDevice;
    case pf::kErrorFileExists:
    case pf::kErrorAlreadyExists: return compat ? kStatusFileAlreadyExists : kStatusCannotOverwrite;
    case pf::kErrorInvalidName:
    case 161:
    case pf::kErrorFilenameExcedRange: return kStatusFileNameError;
    default: return kStatusOpenFailure;
    }
}

status_t for__open_platform(Lub *lub, const OpenRequest &request, PlatformOpen *open, const char *name) {
    using UserOpen = int32_t (*)(const char *, uint32_t *, uint32_t *, uint32_t *, uint32_t *, uint32_t *,
                                 uint32_t *, int32_t *, int32_t);
    const bool compat = compat_mode(lub);
    pf::handle_t h;
    uint32_t error = 0;
    if (request.useropen != 0) {
        lub->flags1 |= f1::kUserOpen;
        uint32_t zero1 = 0, zero2 = 0;
        int32_t unit = lub->unit_number;
        auto user = reinterpret_cast<UserOpen>(request.useropen);
        h = user(name, &open->access, &open->share, &zero1, &open->disposition, &open->attributes, &zero2, &unit,
                 int32_t(std::strlen(name)));
        if (h == pf::kInvalidHandle || h == pf::kNullHandle) {
            h = pf::kInvalidHandle;
            error = pf::last_error();
        }
    } else {
        h = pf::create_file(name, open->access, open->share, open->disposition, open->attributes);
        if (h == pf::kInvalidHandle) error = pf::last_error();
    }
    const bool marked = (lub->flags1 & f1::kReadOnly) || (lub->flags2 & f2::kActionWrite);
    if (h == pf::kInvalidHandle && !(lub->flags1 & f1::kConnectCtl7) && !marked && open->fallback_allowed &&
        (error == pf::kErrorAccessDenied || error == pf::kErrorWriteProtect || compat)) {
        h = pf::create_file(name, pf::kGenericRead, open->share, open->disposition, open->attributes);
        if (h == pf::kInvalidHandle) error = pf::last_error();
        if (h != pf::kInvalidHandle || !compat) {
            lub->flags1 |= f1::kReadOnly;
            lub->flags2 |= f2::kReadAccessOnly;
        } else {
            h = pf::create_file(name, pf::kGenericWrite, open->share, open->disposition, open->attributes);
            if (h == pf::kInvalidHandle)
                error = pf::last_error();
            else
                lub->flags2 |= f2::kActionWrite;
        }
    }
    if (h == pf::kInvalidHandle) {
        lub->os_error = error;
        return for__open_error(error, compat);
    }
    lub->os_handle = h;
    return kSuccess;
}

// ---------------------------------------------------------- positioning --

namespace {

bool endfile_byte(unsigned char b) { return b == 0x04 || b == 0x1A; }

// Bytes of the trailing endfile record for the unit's record type, and
// whether `tail` (the last `n` bytes of the file) is one.
bool is_endfile_record(const Lub *lub, const unsigned char *tail, uint32_t n) {
    switch (lub->rec_type) {
    case kRecFixed: {
        if (!endfile_byte(tail[0])) return false;
        unsigned char pad = (lub->flags1 & f1::kFormatted) ? ' ' : 0;
        for (uint32_t i = 1; i < n; ++i)
            if (tail[i] != pad) return false;
        return true;
    }
    case kRecVariable:
    case kRecVariableDefault: {
        uint32_t len = (lub->flags2 & f2::kBigEndian)
                           ? (uint32_t(tail[5]) << 24 | uint32_t(tail[6]) << 16 | uint32_t(tail[7]) << 8 | tail[8])
                           : (uint32_t(tail[8]) << 24 | uint32_t(tail[7]) << 16 | uint32_t(tail[6]) << 8 | tail[5]);
        return endfile_byte(tail[4]) && len == 1;
    }
    case kRecSegmented: return tail[0] == 1 && tail[1] == 0 && tail[2] == 0x1A;
    default: return endfile_byte(tail[0]);
    }
}

// Candidate lengths of the endfile record, longest first (0 ends the list).
// A STREAM_LF record ends in CR LF here; the LF-only form is recognised too.
void endfile_lengths(const Lub *lub, uint32_t out[2]) {
    const bool list = lub->carriage == kCarriageList;
    out[0] = out[1] = 0;
    switch (lub->rec_type) {
    case kRecFixed: out[0] = lub->recl_bytes; break;
    case kRecVariable:
    case kRecVariableDefault: out[0] = 9; break;
    case kRecSegmented: out[0] = 4; break;
    case kRecStream: out[0] = list ? 2 : 1; break;
    case kRecStreamCr: out[0] = list ? 3 : 2; break;
    case kRecStreamLf:
        if (lub->carriage == kCarriageFortran) {
            out[0] = 2;
        } else {
            out[0] = 3;
            out[1] = 2;
        }
        break;
    default: break;
    }
}

bool tail_matches(const Lub *lub, const unsigned char *tail, uint32_t n) {
    if (lub->rec_type == kRecStreamLf && lub->carriage != kCarriageFortran)
        return n == 3 ? (tail[1] == '\r' && tail[2] == '\n' && endfile_byte(tail[0]))
                      : (tail[1] == '\n' && endfile_byte(tail[0]));
    return is_endfile_record(lub, tail, n);
}

// After a seek to the end (at `end`): steps back over a trailing endfile
// record so that new records replace it. A unit that may not read its file
// cannot look at it and stays at the end.
status_t step_over_endfile(Lub *lub, int64_t end) {
    if (lub->flags2 & f2::kActionWrite) return kSuccess;
    uint32_t lengths[2];
    endfile_lengths(lub, lengths);
    const uint32_t longest = lengths[0];
    if (longest == 0 || end < int64_t(longest)) {
        if (lengths[1] == 0 || end < int64_t(lengths[1])) return kSuccess;
    }
    uint32_t take = end >= int64_t(longest) ? longest : lengths[1];
    unsigned char *tail = nullptr;
    status_t st = get_vm(take, &tail);
    if (st != kSuccess) return st;
    uint32_t done = 0;
    int64_t at = 0;
    status_t result = kSuccess;
    if (!pf::set_file_pointer(lub->os_handle, end - take, pf::SeekFrom::Begin, &at)) {
        lub->os_error = pf::last_error();
        result = kStatusSeekRequired;
    } else if (!pf::read_file(lub->os_handle, tail, take, &done)) {
        lub->os_error = pf::last_error();
        result = kStatusOpenFailure;
    }
    int64_t back = 0;
    if (result == kSuccess && done == take) {
        for (uint32_t n : lengths) {
            if (n == 0 || n > take) continue;
            if (tail_matches(lub, tail + (take - n), n)) {
                back = n;
                break;
            }
        }
    }
    for_deallocate(tail);
    if (result != kSuccess) return result;
    if (!pf::set_file_pointer(lub->os_handle, end - back, pf::SeekFrom::Begin, nullptr)) {
        lub->os_error = pf::last_error();
        return kStatusSeekRequired;
    }
    return kSuccess;
}

status_t position_append(Lub *lub, const OpenRequest &request) {
    if (request.status == 5) {
        lub->rec_number = kRecordUnknown;
        lub->flags2 &= ~f2::kRecordInProgress;
        return kSuccess;
    }
    if (!(lub->flags1 & f1::kSeekable)) return kSuccess;
    int64_t start = 0;
    pf::set_file_pointer(lub->os_handle, 0, pf::SeekFrom::Current, &start);
    int64_t end = 0;
    if (!pf::set_file_pointer(lub->os_handle, 0, pf::SeekFrom::End, &end)) {
        if (start == 0) return kSuccess;
        lub->os_error = pf::last_error();
        return kStatusSeekRequired;
    }
    lub->rec_number = kRecordUnknown;
    lub->flags2 &= ~f2::kRecordInProgress;
    lub->flags1 &= ~f1::kAppend;
    return step_over_endfile(lub, end);
}

}  // namespace

status_t for__open_position(Lub *lub, const OpenRequest &request, bool opened_by_name) {
    if (opened_by_name) {
        // Only a disk file can be cut back; a device opened by name is empty.
        if (request.status == 5 && (lub->flags1 & f1::kSeekable)) {
            // A file that is empty already (the usual case: just created)
            // is not cut: some file systems take a cut to length 0 for a
            // file being replaced and write it all out when it is closed.
            int64_t size = -1;
            const bool empty = pf::get_file_size(lub->os_handle, &size) && size == 0;
            if (!empty && !pf::set_end_of_file(lub->os_handle)) {
                lub->os_error = pf::last_error();
                lub->flags1 &= ~f1::kTruncateAfterWrite;
                return kStatusWriteError;
            }
            lub->flags1 &= ~f1::kTruncateAfterWrite;
        }
        switch (request.position) {
        case 0:
        case 2: lub->flags2 |= f2::kRecordInProgress; break;
        case 3:
            lub->flags1 &= ~f1::kAppend;
            lub->rec_number = 1;
            lub->flags2 &= ~f2::kRecordInProgress;
            break;
        case 1: {
            status_t st = position_append(lub, request);
            if (st != kSuccess) return st;
            break;
        }
        default: break;
        }
    }
    if ((lub->flags1 & f1::kAppend) && (lub->flags1 & f1::kSeekable)) {
        if (!pf::set_file_pointer(lub->os_handle, 0, pf::SeekFrom::End, nullptr)) {
            uint32_t error = pf::last_error();
            if (error != 0) {
                lub->os_error = error;
                return kStatusSeekRequired;
            }
        }
        lub->rec_number = kRecordUnknown;
        lub->flags2 &= ~f2::kRecordInProgress;
    }
    int64_t here = 0;
    if ((lub->flags1 & f1::kSeekable) && pf::set_file_pointer(lub->os_handle, 0, pf::SeekFrom::Current, &here))
        lub->file_position = here;
    return kSuccess;
}

}  // namespace tvkrmd::rtl
