// OS error numbers on both backends: the per-thread "last error" of the
// interface and the English texts of the numbers the library reports most.
// Each backend sets the number from its own failures (errno, or the
// kernel's last error) and may ask its system for texts beyond this table.
#include "platform/backend.hpp"

namespace tvkrmd::platform {
namespace {

thread_local uint32_t t_last_error = 0;

struct SystemText {
    uint32_t code;
    const char *text;
};

// English texts of the system's message table: the same message on every
// installation whatever its language, and under every implementation of the
// message table.
constexpr SystemText kSystemTexts[] = {
    {kErrorSuccess, "The operation completed successfully."},
    {kErrorInvalidFunction, "Incorrect function."},
    {kErrorFileNotFound, "The system cannot find the file specified."},
    {kErrorPathNotFound, "The system cannot find the path specified."},
    {kErrorTooManyOpenFiles, "The system cannot open the file."},
    {kErrorAccessDenied, "Access is denied."},
    {kErrorInvalidHandle, "The handle is invalid."},
    {kErrorNotEnoughMemory, "Not enough storage is available to process this command."},
    {kErrorInvalidDrive, "The system cannot find the drive specified."},
    {kErrorWriteProtect, "The media is write protected."},
    {kErrorNotReady, "The device is not ready."},
    {kErrorSeek, "The drive cannot locate a specific area or track on the disk."},
    {kErrorWriteFault, "The system cannot write to the specified device."},
    {kErrorReadFault, "The system cannot read from the specified device."},
    {kErrorGenFailure, "A device attached to the system is not functioning."},
    {kErrorSharingViolation,
     "The process cannot access the file because it is being used by another process."},
    {kErrorLockViolation,
     "The process cannot access the file because another process has locked a portion of the file."},
    {kErrorHandleEof, "Reached the end of the file."},
    {kErrorHandleDiskFull, "The disk is full."},
    {kErrorNotSupported, "The request is not supported."},
    {kErrorFileExists, "The file exists."},
    {kErrorInvalidParameter, "The parameter is incorrect."},
    {kErrorBrokenPipe, "The pipe has been ended."},
    {kErrorDiskFull, "There is not enough space on the disk."},
    {kErrorCallNotImplemented, "This function is not supported on this system."},
    {kErrorInsufficientBuffer, "The data area passed to a system call is too small."},
    {kErrorInvalidName, "The filename, directory name, or volume label syntax is incorrect."},
    {kErrorNegativeSeek, "An attempt was made to move the file pointer before the beginning of the file."},
    {kErrorDirNotEmpty, "The directory is not empty."},
    {kErrorBusy, "The requested resource is in use."},
    {kErrorAlreadyExists, "Cannot create a file when that file already exists."},
    {kErrorEnvvarNotFound, "The system could not find the environment option that was entered."},
    {kErrorFilenameExcedRange, "The filename or extension is too long."},
    {kErrorNoData, "The pipe is being closed."},
    {kErrorDirectory, "The directory name is invalid."},
};

}  // namespace

uint32_t last_error() { return t_last_error; }

void set_last_error(uint32_t code) { t_last_error = code; }

bool fail_with(uint32_t code) {
    t_last_error = code;
    return false;
}

const char *detail::english_system_text(uint32_t code) {
    for (const auto &t : kSystemTexts)
        if (t.code == code) return t.text;
    return nullptr;
}

}  // namespace tvkrmd::platform
