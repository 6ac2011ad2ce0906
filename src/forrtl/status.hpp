// Status values: the one currency of failure inside the library.
//
// A status is 32 bits: bits 31-30 the severity (0 success, 1 info, 2 error,
// 3 severe), bits 15-0 the Fortran error number. 0 is success. Functions
// return a status and pass it upward unchanged; only the I/O error return and
// the allocation entries turn it into the number the program sees.
#pragma once
#include <cstdint>

namespace tvkrmd {

using status_t = uint32_t;

inline constexpr status_t kSuccess = 0;
inline constexpr status_t kSeverityInfo = 0x40000000u;
inline constexpr status_t kSeverityError = 0x80000000u;
inline constexpr status_t kSeveritySevere = 0xC0000000u;

constexpr status_t severe(uint32_t number) { return kSeveritySevere | number; }
constexpr status_t error_status(uint32_t number) { return kSeverityError | number; }
constexpr status_t info(uint32_t number) { return kSeverityInfo | number; }

// Severity code 0..3 of a status value.
constexpr uint32_t severity_of(status_t s) { return s >> 30; }
// The Fortran error number of a status value.
constexpr uint32_t fortran_number(status_t s) { return s & 0xFFFFu; }

// Every status the library returns, named once by its catalog number. The
// comment is the catalog text (without the unit and file part); the names
// follow it. Where OPEN and CLOSE choose a number by compatibility mode, both
// numbers are named: the general one and the compatibility-mode one.
namespace rtl {

// Informational (severity 1).
inline constexpr status_t kStatusDispositionModified = info(5);  // "requested disposition modified, ..."
inline constexpr status_t kStatusFormatSyntaxNear = info(58);    // "format syntax error at or near %.*s"
inline constexpr status_t kStatusFloatConversionFailed = info(95);  // "floating point conversion failed"
// The end-of-run trap counts.
inline constexpr status_t kStatusInvalidTraps = info(297);    // "%d floating invalid traps"
inline constexpr status_t kStatusOverflowTraps = info(298);   // "%d floating overflow traps"
inline constexpr status_t kStatusZeroDivideTraps = info(299);  // "%d floating divide-by-zero traps"
inline constexpr status_t kStatusUnderflowTraps = info(300);  // "%d floating underflow traps"

// Errors (severity 2).
inline constexpr status_t kStatusOutputConversion = error_status(63);  // "output conversion error"
inline constexpr status_t kStatusAbortEvent = error_status(200);       // "program aborting due to %s event"
// Floating-point traps: the program may go on after these.
inline constexpr status_t kStatusFloatingInvalid = error_status(65);     // "floating invalid"
inline constexpr status_t kStatusFloatingOverflow = error_status(72);    // "floating overflow"
inline constexpr status_t kStatusFloatingZeroDivide = error_status(73);  // "floating divide by zero"
inline constexpr status_t kStatusFloatingUnderflow = error_status(74);   // "floating underflow"

// Severe errors (severity 3): a report of one ends the program.
inline constexpr status_t kStatusInternalCheckFailure = severe(8);  // "internal consistency check failure"
inline constexpr status_t kStatusPermissionDenied = severe(9);      // "permission to access file denied"
inline constexpr status_t kStatusCannotOverwrite = severe(10);      // "cannot overwrite existing file"
inline constexpr status_t kStatusNmlSyntaxError = severe(17);       // "syntax error in NAMELIST input"
inline constexpr status_t kStatusNmlTooManyValues = severe(18);     // "too many values for NAMELIST variable"
// "invalid reference to variable in NAMELIST input"
inline constexpr status_t kStatusNmlBadReference = severe(19);
inline constexpr status_t kStatusRewindError = severe(20);          // "REWIND error"
inline constexpr status_t kStatusDuplicateFileSpec = severe(21);    // "duplicate file specifications"
inline constexpr status_t kStatusInputRecordTooLong = severe(22);   // "input record too long"
inline constexpr status_t kStatusBackspaceError = severe(23);       // "BACKSPACE error"
inline constexpr status_t kStatusEndOfFileDuringRead = severe(24);  // "end-of-file during read"
inline constexpr status_t kStatusRecordNumberOutOfRange = severe(25);  // "record number outside range"
inline constexpr status_t kStatusOpenOrDefineRequired = severe(26);  // "OPEN or DEFINE FILE required"
inline constexpr status_t kStatusTooManyRecords = severe(27);       // "too many records in I/O statement"
inline constexpr status_t kStatusCloseError = severe(28);           // "CLOSE error"
inline constexpr status_t kStatusFileNotFound = severe(29);         // "file not found"
inline constexpr status_t kStatusOpenFailure = severe(30);          // "open failure"
inline constexpr status_t kStatusMixedAccessModes = severe(31);     // "mixed file access modes"
inline constexpr status_t kStatusInvalidUnitNumber = severe(32);    // "invalid logical unit number"
inline constexpr status_t kStatusEndfileError = severe(33);         // "ENDFILE error"
inline constexpr status_t kStatusUnitAlreadyOpen = severe(34);      // "unit already open"
inline constexpr status_t kStatusSegmentedRecordFormat = severe(35);  // "segmented record format error"
inline constexpr status_t kStatusNonexistentRecord = severe(36);    // "attempt to access non-existent record"
inline constexpr status_t kStatusInconsistentRecordLength = severe(37);  // "inconsistent record length"
inline constexpr status_t kStatusWriteError = severe(38);           // "error during write"
inline constexpr status_t kStatusReadError = severe(39);            // "error during read"
inline constexpr status_t kStatusRecursiveIo = severe(40);          // "recursive I/O operation"
inline constexpr status_t kStatusNoMemory = severe(41);             // "insufficient virtual memory"
inline constexpr status_t kStatusNoSuchDevice = severe(42);         // "no such device"
inline constexpr status_t kStatusFileNameError = severe(43);        // "file name specification error"
inline constexpr status_t kStatusInconsistentRecordType = severe(44);  // "inconsistent record type"
inline constexpr status_t kStatusKeywordValueError = severe(45);    // "keyword value error in OPEN statement"
inline constexpr status_t kStatusInconsistentOpenClose = severe(46);  // "inconsistent OPEN/CLOSE parameters"
inline constexpr status_t kStatusWriteToReadonly = severe(47);      // "write to READONLY file"
// "invalid argument to FORTRAN Run-Time Library"
inline constexpr status_t kStatusInvalidArgument = severe(48);
inline constexpr status_t kStatusInconsistentOrganization = severe(51);  // "inconsistent file organization"
inline constexpr status_t kStatusNoCurrentRecord = severe(53);      // "no current record"
inline constexpr status_t kStatusDeleteError = severe(55);          // "DELETE error"
inline constexpr status_t kStatusFindError = severe(57);            // "FIND error"
inline constexpr status_t kStatusListSyntaxError = severe(59);      // "list-directed I/O syntax error"
inline constexpr status_t kStatusInfiniteFormatLoop = severe(60);   // "infinite format loop"
inline constexpr status_t kStatusTypeMismatch = severe(61);         // "format/variable-type mismatch"
inline constexpr status_t kStatusFormatSyntaxError = severe(62);    // "syntax error in format"
inline constexpr status_t kStatusInputConversion = severe(64);      // "input conversion error"
inline constexpr status_t kStatusOutputOverflowsRecord = severe(66);  // "output statement overflows record"
inline constexpr status_t kStatusInputTooMuchData = severe(67);     // "input statement requires too much data"
inline constexpr status_t kStatusFormatValueError = severe(68);     // "variable format expression value error"
inline constexpr status_t kStatusSeekRequired = severe(120);        // "operation requires seek ability"
// The software traps (trap codes of for_raise_gentrap).
inline constexpr status_t kStatusIntegerOverflow = severe(70);       // "integer overflow"
inline constexpr status_t kStatusIntegerZeroDivide = severe(71);     // "integer divide by zero"
inline constexpr status_t kStatusFloatingInexact = severe(140);      // "floating inexact"
inline constexpr status_t kStatusDecimalOverflow = severe(141);      // "decimal overflow"
inline constexpr status_t kStatusDecimalZeroDivide = severe(142);    // "decimal divide by zero"
inline constexpr status_t kStatusDecimalInvalid = severe(143);       // "decimal invalid"
inline constexpr status_t kStatusReservedOperand = severe(144);      // "reserved operand"
inline constexpr status_t kStatusAssertionError = severe(145);       // "assertion error"
inline constexpr status_t kStatusNullPointerError = severe(146);     // "null pointer error"
inline constexpr status_t kStatusStackOverflowTrap = severe(147);    // "stack overflow"
inline constexpr status_t kStatusStringLengthError = severe(148);    // "string length error"
inline constexpr status_t kStatusSubstringError = severe(149);       // "substring error"
inline constexpr status_t kStatusRangeError = severe(150);           // "range error"
inline constexpr status_t kStatusIndexOutOfBounds = severe(154);     // "array index out of bounds"
inline constexpr status_t kStatusIndexOutOfBoundsFor = severe(155);  // "array index out of bounds for index %d"
inline constexpr status_t kStatusGentrapCode = severe(156);          // "GENTRAP code = 0x%lx (%ld)"
// Hardware exceptions ("Program Exception - ...").
inline constexpr status_t kStatusAccessViolation = severe(157);         // "... access violation"
inline constexpr status_t kStatusDatatypeMisalignment = severe(158);    // "... datatype misalignment"
inline constexpr status_t kStatusBreakpoint = severe(159);              // "... breakpoint"
inline constexpr status_t kStatusSingleStep = severe(160);              // "... single step"
inline constexpr status_t kStatusArrayBoundsExceeded = severe(161);     // "... array bounds exceeded"
inline constexpr status_t kStatusDenormalOperand = severe(162);         // "... denormal floating-point operand"
inline constexpr status_t kStatusFloatingStackCheck = severe(163);      // "... floating stack check"
inline constexpr status_t kStatusIntegerZeroDivideException = severe(164);  // "... integer divide by zero"
inline constexpr status_t kStatusIntegerOverflowException = severe(165);    // "... integer overflow"
inline constexpr status_t kStatusPrivilegedInstruction = severe(166);   // "... privileged instruction"
inline constexpr status_t kStatusInPageError = severe(167);             // "... in page error"
inline constexpr status_t kStatusIllegalInstruction = severe(168);      // "... illegal instruction"
inline constexpr status_t kStatusAlreadyAllocated = severe(151);    // "allocatable array is already allocated"
// "unresolved contention for ... RTL global resource"
inline constexpr status_t kStatusContention = severe(152);
inline constexpr status_t kStatusNotAllocated = severe(153);  // "allocatable array or pointer is not allocated"
// "Program Exception - noncontinuable exception"
inline constexpr status_t kStatusNoncontinuable = severe(169);
inline constexpr status_t kStatusStackOverflow = severe(170);           // "Program Exception - stack overflow"
inline constexpr status_t kStatusInvalidDisposition = severe(171);      // "... invalid disposition"
// "Program Exception - exception code = 0x%lx (%ld)"
inline constexpr status_t kStatusExceptionCode = severe(172);
// "Intel Pentium fdiv flaw detected, please update the processor"
inline constexpr status_t kStatusFlawedPentium = severe(201);
// "unformatted I/O to unit open for formatted transfers"
inline constexpr status_t kStatusUnformattedToFormatted = severe(256);
// "formatted I/O to unit open for unformatted transfers"
inline constexpr status_t kStatusFormattedToUnformatted = severe(257);
// "direct-access I/O to unit open for keyed access"
inline constexpr status_t kStatusDirectToKeyed = severe(258);
// "sequential-access I/O to unit open for direct access"
inline constexpr status_t kStatusSequentialToDirect = severe(259);
// "invalid text is %s in record number %d": the input record a READ's
// error report shows, with its number.
inline constexpr status_t kStatusInvalidTextInRecord = severe(262);
// "invalid text is %s": the same where the record has no number.
inline constexpr status_t kStatusInvalidText = severe(263);
// "operation requires file to be on disk or tape"
inline constexpr status_t kStatusRequiresDiskOrTape = severe(264);
// "operation requires sequential file organization and access"
inline constexpr status_t kStatusRequiresSequential = severe(265);
inline constexpr status_t kStatusEndOfRecordDuringRead = severe(268);  // "end of record during read"
// The errors of the intrinsic and mathematics routines are 540 + n; this is n = 0.
// "array or substring subscript expression out of range"
inline constexpr status_t kStatusSubscriptOutOfRange = severe(540);
// "terminal I/O not consistent with OPEN options"
inline constexpr status_t kStatusTerminalIoInconsistent = severe(553);
// "direct I/O not consistent with OPEN options"
inline constexpr status_t kStatusDirectIoInconsistent = severe(554);
inline constexpr status_t kStatusAlreadyOpenMismatch = severe(560);  // "file already open : parameter mismatch"
inline constexpr status_t kStatusIofocusIllegal = severe(562);       // "IOFOCUS illegal with non-window unit"
inline constexpr status_t kStatusTitleIllegal = severe(564);         // "TITLE illegal with non-window unit"
inline constexpr status_t kStatusEofIllegalOnTerminal = severe(587);  // "EOF illegal on terminal device"
inline constexpr status_t kStatusIllegalUnformattedStructure = severe(605);  // "illegal structure for unformatted file"
inline constexpr status_t kStatusUnknownUnitNumber = severe(606);    // "unknown unit number"
inline constexpr status_t kStatusEndOfFileEncountered = severe(613);  // "end of file encountered"
inline constexpr status_t kStatusTooManyBytesRead = severe(620);  // "too many bytes read from unformatted record"
inline constexpr status_t kStatusEndOfRecordEncountered = severe(758);  // "End of record encountered"

// Compatibility-mode numbers of OPEN, each beside the general status it
// replaces. Keyword values: kStatusInvalidArgument otherwise.
inline constexpr status_t kStatusIllegalStatus = severe(570);    // "illegal STATUS value"
inline constexpr status_t kStatusIllegalMode = severe(571);      // "illegal MODE value"
inline constexpr status_t kStatusIllegalAccess = severe(572);    // "illegal ACCESS value"
inline constexpr status_t kStatusIllegalBlank = severe(573);     // "illegal BLANK value"
inline constexpr status_t kStatusIllegalForm = severe(574);      // "illegal FORM value"
inline constexpr status_t kStatusIllegalShare = severe(575);     // "illegal SHARE value"
inline constexpr status_t kStatusIllegalPosition = severe(748);  // "Illegal POSITION value"
inline constexpr status_t kStatusIllegalAction = severe(749);    // "Illegal ACTION value"
inline constexpr status_t kStatusIllegalDelim = severe(751);     // "Illegal DELIM value"
inline constexpr status_t kStatusIllegalPad = severe(753);       // "illegal PAD value"
inline constexpr status_t kStatusIllegalCarriageControl = severe(754);  // "illegal CARRIAGECONTROL value"
// RECL: kStatusInconsistentRecordLength otherwise.
inline constexpr status_t kStatusIllegalRecordNumber = severe(577);  // "illegal record number"
inline constexpr status_t kStatusIllegalRecl = severe(581);          // "illegal RECL value"
// DELIM= and PAD= on an unformatted file: kStatusInconsistentOpenClose otherwise.
// "DELIM= specifier not allowed for an UNFORMATTED file"
inline constexpr status_t kStatusDelimUnformatted = severe(750);
// "PAD= specifier not allowed for an UNFORMATTED file"
inline constexpr status_t kStatusPadUnformatted = severe(752);
// Failures of the open itself: kStatusPermissionDenied, kStatusCannotOverwrite,
// kStatusFileNotFound and kStatusOpenFailure otherwise.
inline constexpr status_t kStatusAccessNotAllowed = severe(600);     // "access not allowed"
inline constexpr status_t kStatusFileAlreadyExists = severe(601);    // "file already exists"
inline constexpr status_t kStatusCompatFileNotFound = severe(602);   // "file not found"
inline constexpr status_t kStatusTooManyOpenFiles = severe(603);     // "too many open files"

}  // namespace rtl

}  // namespace tvkrmd

// ---- Statuses of the mathematics routines (added with the mathematics
// library; to be merged into the list above) ----
namespace tvkrmd {
inline constexpr status_t kStatusOutOfMemory = severe(672);            // "Out of memory"
inline constexpr status_t kStatusComplexZeroNegPower = severe(679);    // "Complex zero raised to negative power"
inline constexpr status_t kStatusRealZeroZeroPower = severe(695);      // "Real zero raised to zeroth power"
inline constexpr status_t kStatusRealZeroNegPower = severe(696);       // "Real zero raised to negative power"
inline constexpr status_t kStatusIntZeroNegPower = severe(710);        // "Integer zero raised to a negative power"
inline constexpr status_t kStatusIntZeroZeroPower = severe(711);       // "Integer zero raised to zeroth power"
inline constexpr status_t kStatusModDoubleZero = severe(732);          // "P argument to MOD is double precision zero"
inline constexpr status_t kStatusModIntegerZero = severe(733);         // "P argument to MOD is integer zero"
inline constexpr status_t kStatusModRealZero = severe(734);            // "P argument to MOD is real zero"
inline constexpr status_t kStatusModuloRealZero = severe(735);         // "P argument to MODULO is real zero"
inline constexpr status_t kStatusModuloZero = severe(736);             // "P argument to modulo is zero"
inline constexpr status_t kStatusNearestZero = severe(737);            // "Argument S to NEAREST is zero"
// Bit intrinsics and array reductions.
inline constexpr status_t kStatusProductDimLow = severe(692);        // "Out of range: DIM argument to PRODUCT has value %d"
inline constexpr status_t kStatusProductDimRank = severe(693);       // "... to PRODUCT has value %d with ARRAY of rank %d"
inline constexpr status_t kStatusSumDimRank = severe(694);           // "... to SUM has value %d with ARRAY of rank %d"
inline constexpr status_t kStatusSumDimLow = severe(697);            // "Out of range: DIM argument to SUM has value %d"
inline constexpr status_t kStatusIshftcSize = severe(712);           // "SIZE argument (%d) to ISHFTC intrinsic out of range"
inline constexpr status_t kStatusIshftcShift = severe(713);          // "SHIFT argument (%d) to ISHFTC intrinsic out of range"
inline constexpr status_t kStatusMaxvalDimLow = severe(716);         // "Out of range: DIM argument to MAXVAL has value %d"
inline constexpr status_t kStatusMaxvalDimRank = severe(717);        // "... to MAXVAL has value %d with ARRAY of rank %d"
inline constexpr status_t kStatusArrayTempNoMemory = severe(718);    // "Cannot allocate array temporary - out of memory"
inline constexpr status_t kStatusMinvalDimLow = severe(730);         // "Out of range: DIM argument to MINVAL has value %d"
inline constexpr status_t kStatusMinvalDimRank = severe(731);        // "... to MINVAL has value %d with ARRAY of rank %d"
inline constexpr status_t kStatusShapeMismatch = severe(747);        // "Shape mismatch: Dimension %d extents are %d and %d"
}  // namespace tvkrmd
// ---- end of the mathematics statuses ----
