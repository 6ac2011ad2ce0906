// The named statuses against the message catalog: each name is the status
// whose catalog text it stands for, with the severity the catalog gives it.
#include <gtest/gtest.h>

#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/status.hpp"

namespace {

namespace rtl = tvkrmd::rtl;

// Walks a table of status constants, asks catalog_message for the text of each one and checks that
// the text begins with the string listed beside the constant. A local macro builds every row from
// the bare identifier, so the name shown in a failure and the value under test cannot drift apart.
// The checks sit in the loop after the table: a missing message ends the test at that row, while a
// differing text is reported and the loop goes on to the next row.
TEST(StatusNames, EachNameIsTheCatalogEntryOfItsMeaning) {
    // The rows fill this struct by position, so the field order must match the braces in NAMED.
    // Swapping name and text would still compile, because both are const char pointers, and the
    // catalog would then be compared with identifiers. Both point at string literals, so a row
    // owns nothing.
    struct Case {
        // Used only to label failures; it plays no part in the comparison.
        const char *name;
        tvkrmd::status_t status;
        // Compared character by character, so case and punctuation count, and conversions such as
        // %d or %.*s are matched as raw characters because nothing is formatted here. It must not
        // be empty: a length of 0 would make the comparison succeed for any message.
        const char *text;  // the start of the catalog text
    };
// The # operator turns the identifier into the label, and the rtl:: prefix looks up the same
// identifier as a constant, so the argument must be an unqualified name from that namespace.
// Commas inside the quoted text do not split the macro arguments. The macro ignores C++ scope,
// which is why it is undefined right after the table.
#define NAMED(name, text) \
    Case { #name, rtl::name, text }
    // The array takes its size from its rows, so a new constant needs only a new NAMED line, and a
    // constant without a row is not checked here. Row order decides only the order of the checks.
    // Texts may repeat: kStatusFileNotFound and kStatusCompatFileNotFound both expect "file not
    // found".
    const Case cases[] = {
        NAMED(kStatusDispositionModified, "requested disposition modified, file not deleted"),
        NAMED(kStatusFormatSyntaxNear, "format syntax error at or near %.*s"),
        NAMED(kStatusOutputConversion, "output conversion error"),
        NAMED(kStatusInvalidTextInRecord, "invalid text is %s in record number %d\r"),
        NAMED(kStatusInvalidText, "invalid text is %s\r"),
        NAMED(kStatusInvalidTraps, "%d floating invalid traps"),
        NAMED(kStatusOverflowTraps, "%d floating overflow traps"),
        NAMED(kStatusZeroDivideTraps, "%d floating divide-by-zero traps"),
        NAMED(kStatusUnderflowTraps, "%d floating underflow traps"),
        NAMED(kStatusFloatingInvalid, "floating invalid\r"),
        NAMED(kStatusFloatingOverflow, "floating overflow\r"),
        NAMED(kStatusFloatingZeroDivide, "floating divide by zero\r"),
        NAMED(kStatusFloatingUnderflow, "floating underflow\r"),
        NAMED(kStatusIntegerOverflow, "integer overflow\r"),
        NAMED(kStatusIntegerZeroDivide, "integer divide by zero\r"),
        NAMED(kStatusFloatingInexact, "floating inexact\r"),
        NAMED(kStatusDecimalOverflow, "decimal overflow"),
        NAMED(kStatusDecimalZeroDivide, "decimal divide by zero"),
        NAMED(kStatusDecimalInvalid, "decimal invalid"),
        NAMED(kStatusReservedOperand, "reserved operand"),
        NAMED(kStatusAssertionError, "assertion error"),
        NAMED(kStatusNullPointerError, "null pointer error"),
        NAMED(kStatusStackOverflowTrap, "stack overflow\r"),
        NAMED(kStatusStringLengthError, "string length error"),
        NAMED(kStatusSubstringError, "substring error"),
        NAMED(kStatusRangeError, "range error"),
        NAMED(kStatusIndexOutOfBounds, "array index out of bounds\r"),
        NAMED(kStatusIndexOutOfBoundsFor, "array index out of bounds for index %d\r"),
        NAMED(kStatusGentrapCode, "GENTRAP code = 0x%lx (%ld)"),
        NAMED(kStatusAccessViolation, "Program Exception - access violation"),
        NAMED(kStatusDatatypeMisalignment, "Program Exception - datatype misalignment"),
        NAMED(kStatusBreakpoint, "Program Exception - breakpoint"),
        NAMED(kStatusSingleStep, "Program Exception - single step"),
        NAMED(kStatusArrayBoundsExceeded, "Program Exception - array bounds exceeded"),
        NAMED(kStatusDenormalOperand, "Program Exception - denormal floating-point operand"),
        NAMED(kStatusFloatingStackCheck, "Program Exception - floating stack check"),
        NAMED(kStatusIntegerZeroDivideException, "Program Exception - integer divide by zero"),
        NAMED(kStatusIntegerOverflowException, "Program Exception - integer overflow"),
        NAMED(kStatusPrivilegedInstruction, "Program Exception - privileged instruction"),
        NAMED(kStatusInPageError, "Program Exception - in page error"),
        NAMED(kStatusIllegalInstruction, "Program Exception - illegal instruction"),
        NAMED(kStatusStackOverflow, "Program Exception - stack overflow"),
        NAMED(kStatusInvalidDisposition, "Program Exception - invalid disposition"),
        NAMED(kStatusExceptionCode, "Program Exception - exception code = 0x%lx (%ld)"),
        NAMED(kStatusFlawedPentium, "Intel Pentium fdiv flaw detected, please update the processor"),
        NAMED(kStatusAbortEvent, "program aborting due to %s event"),
        NAMED(kStatusInternalCheckFailure, "internal consistency check failure"),
        NAMED(kStatusPermissionDenied, "permission to access file denied"),
        NAMED(kStatusCannotOverwrite, "cannot overwrite existing file"),
        NAMED(kStatusDuplicateFileSpec, "duplicate file specifications"),
        NAMED(kStatusInputRecordTooLong, "input record too long"),
        NAMED(kStatusEndOfFileDuringRead, "end-of-file during read"),
        NAMED(kStatusRecordNumberOutOfRange, "record number outside range"),
        NAMED(kStatusTooManyRecords, "too many records in I/O statement"),
        NAMED(kStatusCloseError, "CLOSE error"),
        NAMED(kStatusFileNotFound, "file not found"),
        NAMED(kStatusOpenFailure, "open failure"),
        NAMED(kStatusMixedAccessModes, "mixed file access modes"),
        NAMED(kStatusInvalidUnitNumber, "invalid logical unit number"),
        NAMED(kStatusRewindError, "REWIND error"),
        NAMED(kStatusBackspaceError, "BACKSPACE error"),
        NAMED(kStatusOpenOrDefineRequired, "OPEN or DEFINE FILE required"),
        NAMED(kStatusEndfileError, "ENDFILE error"),
        NAMED(kStatusUnitAlreadyOpen, "unit already open"),
        NAMED(kStatusDeleteError, "DELETE error"),
        NAMED(kStatusFindError, "FIND error"),
        NAMED(kStatusRequiresDiskOrTape, "operation requires file to be on disk or tape"),
        NAMED(kStatusRequiresSequential, "operation requires sequential file organization and access"),
        NAMED(kStatusEofIllegalOnTerminal, "EOF illegal on terminal device"),
        NAMED(kStatusUnknownUnitNumber, "unknown unit number"),
        NAMED(kStatusNonexistentRecord, "attempt to access non-existent record"),
        NAMED(kStatusInconsistentRecordLength, "inconsistent record length"),
        NAMED(kStatusWriteError, "error during write"),
        NAMED(kStatusReadError, "error during read"),
        NAMED(kStatusRecursiveIo, "recursive I/O operation"),
        NAMED(kStatusNoMemory, "insufficient virtual memory"),
        NAMED(kStatusNoSuchDevice, "no such device"),
        NAMED(kStatusFileNameError, "file name specification error"),
        NAMED(kStatusInconsistentRecordType, "inconsistent record type"),
        NAMED(kStatusKeywordValueError, "keyword value error in OPEN statement"),
        NAMED(kStatusInconsistentOpenClose, "inconsistent OPEN/CLOSE parameters"),
        NAMED(kStatusWriteToReadonly, "write to READONLY file"),
        NAMED(kStatusInvalidArgument, "invalid argument to FORTRAN Run-Time Library"),
        NAMED(kStatusInconsistentOrganization, "inconsistent file organization"),
        NAMED(kStatusNoCurrentRecord, "no current record"),
        NAMED(kStatusListSyntaxError, "list-directed I/O syntax error"),
        NAMED(kStatusInfiniteFormatLoop, "infinite format loop"),
        NAMED(kStatusTypeMismatch, "format/variable-type mismatch"),
        NAMED(kStatusFormatSyntaxError, "syntax error in format"),
        NAMED(kStatusInputConversion, "input conversion error"),
        NAMED(kStatusOutputOverflowsRecord, "output statement overflows record"),
        NAMED(kStatusInputTooMuchData, "input statement requires too much data"),
        NAMED(kStatusFormatValueError, "variable format expression value error"),
        NAMED(kStatusSeekRequired, "operation requires seek ability"),
        NAMED(kStatusAlreadyAllocated, "allocatable array is already allocated"),
        NAMED(kStatusContention, "unresolved contention for"),
        NAMED(kStatusNotAllocated, "allocatable array or pointer is not allocated"),
        NAMED(kStatusNoncontinuable, "Program Exception - noncontinuable exception"),
        NAMED(kStatusUnformattedToFormatted, "unformatted I/O to unit open for formatted transfers"),
        NAMED(kStatusFormattedToUnformatted, "formatted I/O to unit open for unformatted transfers"),
        NAMED(kStatusDirectToKeyed, "direct-access I/O to unit open for keyed access"),
        NAMED(kStatusSequentialToDirect, "sequential-access I/O to unit open for direct access"),
        NAMED(kStatusEndOfRecordDuringRead, "end of record during read"),
        NAMED(kStatusSubscriptOutOfRange, "array or substring subscript expression out of range"),
        NAMED(kStatusTerminalIoInconsistent, "terminal I/O not consistent with OPEN options"),
        NAMED(kStatusDirectIoInconsistent, "direct I/O not consistent with OPEN options"),
        NAMED(kStatusAlreadyOpenMismatch, "file already open : parameter mismatch"),
        NAMED(kStatusIofocusIllegal, "IOFOCUS illegal with non-window unit"),
        NAMED(kStatusTitleIllegal, "TITLE illegal with non-window unit"),
        NAMED(kStatusEndOfFileEncountered, "end of file encountered"),
        NAMED(kStatusEndOfRecordEncountered, "End of record encountered"),
        NAMED(kStatusIllegalStatus, "illegal STATUS value"),
        NAMED(kStatusIllegalMode, "illegal MODE value"),
        NAMED(kStatusIllegalAccess, "illegal ACCESS value"),
        NAMED(kStatusIllegalBlank, "illegal BLANK value"),
        NAMED(kStatusIllegalForm, "illegal FORM value"),
        NAMED(kStatusIllegalShare, "illegal SHARE value"),
        NAMED(kStatusIllegalPosition, "Illegal POSITION value"),
        NAMED(kStatusIllegalAction, "Illegal ACTION value"),
        NAMED(kStatusIllegalDelim, "Illegal DELIM value"),
        NAMED(kStatusIllegalPad, "illegal PAD value"),
        NAMED(kStatusIllegalCarriageControl, "illegal CARRIAGECONTROL value"),
        NAMED(kStatusIllegalRecordNumber, "illegal record number"),
        NAMED(kStatusIllegalRecl, "illegal RECL value"),
        NAMED(kStatusDelimUnformatted, "DELIM= specifier not allowed for an UNFORMATTED file"),
        NAMED(kStatusPadUnformatted, "PAD= specifier not allowed for an UNFORMATTED file"),
        NAMED(kStatusAccessNotAllowed, "access not allowed"),
        NAMED(kStatusFileAlreadyExists, "file already exists"),
        NAMED(kStatusCompatFileNotFound, "file not found"),
        NAMED(kStatusTooManyOpenFiles, "too many open files"),
    };
#undef NAMED
    for (const Case &c : cases) {
        // The loop body is the same for every row, so a failure's source line alone would not tell
        // which constant is wrong. The trace adds the name to failures raised in this iteration
        // and is dropped when the iteration ends.
        SCOPED_TRACE(c.name);
        // The lookup returns the catalog's stored template, with its conversions still unfilled,
        // which is why the table can list them literally.
        const char *message = rtl::catalog_message(c.status);
        // Has to come before the comparison, since strncmp on a null pointer is undefined. Being a
        // fatal assertion, it returns from the test, so the rows after a status without a message
        // are not examined.
        ASSERT_NE(message, nullptr);
        // The length comes from the expected text, so the catalog entry may continue past it; an
        // entry shorter than the expected text differs at its terminator and fails. This makes a
        // closing \r significant. "array index out of bounds\r" is 26 characters, and the 26th is
        // \r, whereas the entry for kStatusIndexOutOfBoundsFor has a space there. Without the \r
        // the shorter text would match both entries. The streamed message shows what the catalog
        // really holds.
        EXPECT_EQ(std::strncmp(message, c.text, std::strlen(c.text)), 0) << message;
    }
}

}  // namespace
