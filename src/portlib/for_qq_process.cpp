// RUNQQ and SYSTEMQQ. RUNQQ splits its command line into an argument
// vector and starts the program itself, with no command interpreter in
// between, so that nothing in the line is taken as shell syntax. SYSTEMQQ
// hands its command line to the command interpreter: running a command
// line is what it is for.
#include <cstring>

#include "platform/platform.hpp"
#include "portlib/port_text.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/portlib.h"

namespace tvkrmd::portlib {
namespace {

// Splits `line` in place into arguments at blanks. An argument that starts
// with a double quote runs to the next double quote (without either); a
// quote that is never closed runs to the end of the line. Stores at most
// `room` argument starts and returns how many there are.
size_t split_arguments(char *line, const char **argv, size_t room) {
    size_t count = 0;
    char *p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') return count;
        char *start = p;
        if (*p == '"') {
            start = ++p;
            while (*p != '\0' && *p != '"') ++p;
        } else {
            while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
        }
        if (count < room) argv[count] = start;
        ++count;
        if (*p == '\0') return count;
        *p++ = '\0';
    }
}

int32_t run(const char *program, int32_t program_length, const char *line, int32_t line_length) {
    CText name(program, program_length);
    CText args(line, line_length);
    if (!name.ok() || !args.ok()) return -1;
    if (name.length == 0) {
        set_port_error(kErrInvalid);
        return -1;
    }
    // At most one argument per two characters of the line, plus the
    // program and the terminating null.
    const size_t slots = args.length / 2 + 3;
    const char **argv = nullptr;
    if (slots > UINT32_MAX / sizeof(char *) ||
        rtl::get_vm(static_cast<uint32_t>(slots * sizeof(char *)), &argv) != kSuccess) {
        set_port_error(kErrNoMemory);
        return -1;
    }
    argv[0] = name.c_str();
    const size_t n = split_arguments(args.text, argv + 1, slots - 2);
    argv[1 + n] = nullptr;
    platform::Process process{};
    uint32_t code = 0;
    const bool ok = platform::create_process(argv, &process) && platform::wait_process(process, &code);
    for_deallocate(argv);
    if (!ok) {
        fail_from_os();
        return -1;
    }
    return static_cast<int32_t>(code);
}

bool system_command(const char *command, int32_t length) {
    CText text(command, length);
    if (!text.ok()) return false;
    uint32_t code = 0;
    return platform::run_shell_command(text.c_str(), &code) || fail_from_os();
}

}  // namespace
}  // namespace tvkrmd::portlib

using namespace tvkrmd::portlib;

TVKRMD_API int32_t TVKRMD_CALLEE_POPS RUNQQ(const char *program, const char *command_line, int32_t program_length,
                                            int32_t command_line_length) {
    return run(program, program_length, command_line, command_line_length);
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS SYSTEMQQ(const char *command, int32_t length) {
    return logical(system_command(command, length));
}
