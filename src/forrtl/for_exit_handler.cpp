// Start-up and termination: the load-time initialisation and unload of the
// library, for_rtl_init_, the termination processing that closes every
// unit, for_rtl_finish_, EXIT, the console event handler, the environment
// switch test and the command-line splitter.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "forrtl/close.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/exceptions.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/reentrancy.hpp"
#include "forrtl/startup.hpp"
#include "forrtl/termination.hpp"
#include "platform/platform.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/startup.h"

namespace tvkrmd::rtl {
namespace {

namespace pf = platform;

constexpr int kVectorFirst = 11;
constexpr int kVectorGrowth = 10;

// Set when a unit is connected; the termination takes it with one atomic
// exchange, so that exactly one caller closes the units.
constinit std::atomic<int32_t> g_library_active{0};
// The thread running the termination (0: none) and whether it has finished.
constinit std::atomic<uint32_t> g_terminating_thread{0};
constinit std::atomic<int32_t> g_termination_done{0};
constinit std::atomic<status_t> g_close_failure{0};

constinit volatile int32_t g_init_guard = 0;
constinit volatile int32_t g_termination_guard = 0;

// The program's arguments.
constinit int32_t g_argc = 0;
constinit char **g_argv = nullptr;
constinit bool g_argv_own = false;  // the program passed its own vector

constinit SavedExceptionArea *g_saved_area = nullptr;

void create_saved_area() {
    SavedExceptionArea *area = nullptr;
    uint32_t *record = nullptr, *context = nullptr, *flag = nullptr;
    bool ok = get_vm(sizeof *area, &area) == kSuccess;
    ok = ok && get_vm(20 * sizeof(uint32_t), &record) == kSuccess;
    ok = ok && get_vm(51 * sizeof(uint32_t), &context) == kSuccess;
    ok = ok && get_vm(sizeof(uint32_t), &flag) == kSuccess;
    if (!ok) {  // all of them or none
        for (void *p : {static_cast<void *>(area), static_cast<void *>(record), static_cast<void *>(context),
                        static_cast<void *>(flag)})
            if (p != nullptr) for_deallocate(p);
        return;
    }
    std::memset(record, 0, 20 * sizeof(uint32_t));
    std::memset(context, 0, 51 * sizeof(uint32_t));
    *flag = 0;
    *area = SavedExceptionArea{record, context, flag};
    g_saved_area = area;
}

void free_saved_area() {
    SavedExceptionArea *area = g_saved_area;
    g_saved_area = nullptr;
    if (area == nullptr) return;
    for_deallocate(area->record);
    for_deallocate(area->context);
    for_deallocate(area->flag);
    for_deallocate(area);
}

void keep_arguments(int32_t argc, char **argv) {
    g_argc = argc < 0 ? 0 : argc;
    g_argv = argv;
    g_argv_own = true;
}

// Without a vector of the program's, the platform's arguments are read when
// asked for (at load time the platform may not have captured them yet).
bool platform_arguments() { return !g_argv_own && pf::argument_count() > 0; }

// Control-C and control-BREAK go to the program's own handler when it has
// one; otherwise, and always for window-CLOSE, the event is reported and the
// program ends through EXIT with the event code. A shut-down is left to its
// default action, after the units are closed so that no output is lost.
bool console_event(uint32_t event) {
    static constexpr const char *kNames[] = {"control-C", "control-BREAK", "window-CLOSE"};
    if (event == pf::kConsoleShutdown) run_termination();
    if (event > pf::kConsoleClose) return false;
    if (event == pf::kConsoleControlC && pf::program_handles_signal(pf::ProgramSignal::Interrupt)) return false;
    if (event == pf::kConsoleBreak && pf::program_handles_signal(pf::ProgramSignal::Break)) return false;
    for__signal_error(kStatusAbortEvent, 1, kNames[event]);
    int32_t code = int32_t(event);
    for_exit(&code);
}

// Unit number and file name of a unit for a report.
void describe(const Lub *lub, char *name, size_t size) {
    size_t n = lub->file_name != nullptr ? lub->file_name_len : 0;
    if (n == 0) {
        std::snprintf(name, size, "\"Unknown\"");
        return;
    }
    if (n > size - 1) n = size - 1;
    const void *nul = std::memchr(lub->file_name, '\0', n);
    if (nul != nullptr) n = size_t(static_cast<const char *>(nul) - lub->file_name);
    std::memcpy(name, lub->file_name, n);
    name[n] = '\0';
}

void note_failure(status_t st) {
    status_t none = 0;
    if (severity_of(st) == 3) g_close_failure.compare_exchange_strong(none, st);
}

// Closes one unit the walk handed out (held) and frees its block.
void close_at_termination(Lub *lub) {
    const int32_t unit = lub->unit_number;
    if (lub->flags1 & f1::kConnected) {
        char name[260];
        describe(lub, name, sizeof name);
        lub->flags2 |= f2::kEndsLife;
        status_t st = for__close_connection(kDispNone, lub);
        if (st != kSuccess) {
            lub->flags1 &= ~f1::kConnected;
            if (lub->os_error != 0) for__print_os_error("forrtl", lub->os_error);
            lub->os_error = 0;
            for__report_continue(st, 2, unit, name);
            note_failure(st);
        }
    }
    if (for_lub_free(unit) != kSuccess) TVKRMD_INTERNAL_CHECK_FAILED();
}

void close_all_units() {
    int32_t cursor = -1;
    for (;;) {
        Lub *lub = nullptr;
        int32_t before = cursor;
        status_t st = for_lub_next(&lub, &cursor, kStmtClose);
        if (st == kStatusRecursiveIo) continue;  // a unit this thread is inside of stays as it is
        if (st != kSuccess) {
            // A deferred record that cannot be written: reported, and the
            // walk goes on after that unit.
            if (cursor == before) TVKRMD_INTERNAL_CHECK_FAILED();
            for__report_continue(st, 2, cursor - 5, "\"Unknown\"");
            note_failure(st);
            continue;
        }
        if (lub == nullptr || cursor == -1) return;
        close_at_termination(lub);
    }
}

}  // namespace

void for__set_library_active() { g_library_active.store(1, std::memory_order_release); }

status_t run_termination() {
    const uint32_t me = pf::current_thread_id();
    report_trap_counts();
    pf::interlocked_exchange(&g_termination_guard, 1);
    if (g_library_active.exchange(0, std::memory_order_acq_rel) == 0) {
        // Another thread is closing the units: the process ends after it.
        uint32_t runner = g_terminating_thread.load(std::memory_order_acquire);
        while (runner != 0 && runner != me && g_termination_done.load(std::memory_order_acquire) == 0) {
            pf::yield();
            runner = g_terminating_thread.load(std::memory_order_acquire);
        }
        std::fflush(nullptr);
        pf::delete_pending_files();
        return g_close_failure.load(std::memory_order_acquire);
    }
    g_terminating_thread.store(me, std::memory_order_release);
    close_all_units();
    std::fflush(nullptr);
    pf::delete_pending_files();
    free_saved_area();
    destroy_lock_tables();
    g_termination_done.store(1, std::memory_order_release);
    return g_close_failure.load(std::memory_order_acquire);
}

void end_program(uint32_t code) {
    status_t failure = run_termination();
    pf::exit_process(failure != 0 ? process_exit_code(failure) : code);
}

SavedExceptionArea *saved_exception_area() { return g_saved_area; }

// This host has no command line beyond the vector, so the splitter's
// fallback never finds arguments that the platform did not.
int32_t for__arg_count() { return platform_arguments() ? pf::argument_count() : g_argc; }

const char *for__arg_value(int32_t index) {
    if (platform_arguments()) return pf::argument(index);
    if (index < 0 || index >= g_argc || g_argv == nullptr) return nullptr;
    return g_argv[index];
}

status_t split_command_line(const char *line, int32_t *argc, char ***argv) {
    *argc = 0;
    *argv = nullptr;
    // Worst case: every character an argument of its own, plus the vector.
    const size_t length = std::strlen(line);
    int32_t capacity = kVectorFirst;
    // Count the arguments first so that the vector and the text are one block.
    int32_t count = 0;
    {
        const char *p = line;
        while (*p != '\0') {
            while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
            if (*p == '\0') break;
            ++count;
            bool quoted = false;
            for (; *p != '\0' && (quoted || (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')); ++p) {
                if (*p == '"') {
                    if (quoted && p[1] == '"') ++p;
                    else quoted = !quoted;
                }
            }
        }
    }
    while (capacity < count + 1) capacity += kVectorGrowth;
    const size_t vector_bytes = sizeof(char *) * size_t(capacity);
    char *block = nullptr;
    status_t st = get_vm(uint32_t(vector_bytes + length + size_t(count) + 1), &block);
    if (st != kSuccess) return st;
    char **vector = reinterpret_cast<char **>(block);
    char *text = block + vector_bytes;
    int32_t n = 0;
    const char *p = line;
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        if (*p == '\0') break;
        vector[n++] = text;
        bool quoted = false;
        for (; *p != '\0' && (quoted || (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')); ++p) {
            if (*p != '"') {
                *text++ = *p;
            } else if (quoted && p[1] == '"') {
                *text++ = '"';
                ++p;
            } else {
                quoted = !quoted;
            }
        }
        *text++ = '\0';
    }
    for (int32_t i = n; i < capacity; ++i) vector[i] = nullptr;
    *argc = n;
    *argv = vector;
    return kSuccess;
}

}  // namespace tvkrmd::rtl

using namespace tvkrmd;
using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_rtl_init_(int32_t *argc, char **argv) {
    ensure_lock_tables();
    if (platform::interlocked_exchange(&g_init_guard, 1) != 0) {
        // Initialised already (at load time): the program's own arguments
        // are still the ones to keep.
        if (argc != nullptr) keep_arguments(*argc, argv);
        return kStatusContention;
    }
    create_saved_area();
    platform::set_last_error(0);
    platform::install_console_handler(console_event);
    // This host has no handler frame around the main program: the library
    // installs the exception filter itself.
    install_exception_handling();
    if (env_switch_is_true(platform::environment_value("FOR_NOERROR_DIALOGS")))
        platform::set_error_mode(0x8003u);  // no critical-error, fault or open-file dialogs
    platform::clear_fp();
    load_fp_control_word();
    if (argc != nullptr) keep_arguments(*argc, argv);
    return 0;
}

TVKRMD_API int32_t for_rtl_finish_(void) {
    status_t failure = run_termination();
    // The original would have ended with the report of the failed close.
    if (failure != 0) platform::exit_process(process_exit_code(failure));
    return 0;
}

TVKRMD_API void for_exit(int32_t *status) { end_program(status != nullptr ? uint32_t(*status) : 0u); }

TVKRMD_API int32_t for_active_processes(void) { return 1; }

TVKRMD_API int32_t for_check_env_name(const char *name) {
    if (name == nullptr) return 0;
    const char *value = platform::environment_value(name);
    if (value == nullptr || value[0] == '\0') return 0;
    char c = value[0];
    if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return 1;
    bool nonzero = false;
    for (const char *p = value; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        nonzero = nonzero || *p != '0';
    }
    return nonzero ? 1 : 0;
}

namespace {

// Library load and unload. The unload closes whatever is still connected
// (a program that ends without STOP or EXIT), so pending output is written
// and delete-on-close files go; the calling thread's block is freed.
__attribute__((constructor)) void library_loaded() { for_rtl_init_(nullptr, nullptr); }

__attribute__((destructor)) void library_unloaded() {
    run_termination();
    free_thread_block();
}

}  // namespace
