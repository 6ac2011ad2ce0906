// The message catalog against the published list of messages: every status
// value, severity and text, the table order and size, the look-up of absent
// values, the severity prefixes and the statement-class texts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "forrtl/diags.hpp"
#include "forrtl/msg_catalog.hpp"

namespace {

using tvkrmd::status_t;
namespace rtl = tvkrmd::rtl;

// The published list, transcribed as written: by severity, number "text".
// Entries 0 (success) and 6 (the catalog's identification) are not in it.
constexpr const char kPublishedList[] = R"msg(
Info: 3 "ignored requested disposition";
4 "ignored requested disposition, file not deleted";
5 "requested disposition modified, file not deleted, unit %d, file %s";
11 "unit not connected";
58 "format syntax error at or near %.*s";
95 "floating point conversion failed";
267 "floating point conversion failed";
297 "%d floating invalid traps";
298 "%d floating overflow traps";
299 "%d floating divide-by-zero traps";
300 "%d floating underflow traps".
Error: 63 "output conversion error, unit %d, file %s";
65 "floating invalid";
69 "process interrupted (SIGINT)";
72 "floating overflow";
73 "floating divide by zero";
74 "floating underflow";
75 "floating point exception";
76 "IOT trap signal";
78 "process killed (SIGTERM)";
79 "process quit (SIGQUIT)";
89 "floating underflow in math library";
200 "program aborting due to %s event";
266 "FORTRAN abort routine called".
Severe: 1 "not a FORTRAN specific error";
2 "not implemented";
8 "internal consistency check failure, file %s, line %d";
9 "permission to access file denied, unit %d, file %s";
10 "cannot overwrite existing file, unit %d, file %s";
17 "syntax error in NAMELIST input, unit %d, file %s";
18 "too many values for NAMELIST variable, unit %d, file %s";
19 "invalid reference to variable in NAMELIST input, unit %d, file %s";
20 "REWIND error, unit %d, file %s";
21 "duplicate file specifications, unit %d, file %s";
22 "input record too long, unit %d, file %s";
23 "BACKSPACE error, unit %d, file %s";
24 "end-of-file during read, unit %d, file %s";
25 "record number outside range, unit %d, file %s";
26 "OPEN or DEFINE FILE required";
27 "too many records in I/O statement, unit %d, file %s";
28 "CLOSE error, unit %d, file %s";
29 "file not found, unit %d, file %s";
30 "open failure, unit %d, file %s";
31 "mixed file access modes, unit %d, file %s";
32 "invalid logical unit number, unit %d, file %s";
33 "ENDFILE error, unit %d, file %s";
34 "unit already open, unit %d, file %s";
35 "segmented record format error, unit %d, file %s";
36 "attempt to access non-existent record, unit %d, file %s";
37 "inconsistent record length, unit %d, file %s";
38 "error during write, unit %d, file %s";
39 "error during read, unit %d, file %s";
40 "recursive I/O operation, unit %d, file %s";
41 "insufficient virtual memory";
42 "no such device, unit %d, file %s";
43 "file name specification error, unit %d, file %s";
44 "inconsistent record type, unit %d, file %s";
45 "keyword value error in OPEN statement, unit %d, file %s";
46 "inconsistent OPEN/CLOSE parameters, unit %d, file %s";
47 "write to READONLY file, unit %d, file %s";
48 "invalid argument to FORTRAN Run-Time Library";
49 "invalid key specification, unit %d, file %s";
50 "inconsistent key change or duplicate key, unit %d, file %s";
51 "inconsistent file organization, unit %d, file %s";
52 "specified record locked, unit %d, file %s";
53 "no current record, unit %d, file %s";
54 "REWRITE error, unit %d, file %s";
55 "DELETE error, unit %d, file %s";
56 "UNLOCK error, unit %d, file %s";
57 "FIND error, unit %d, file %s";
59 "list-directed I/O syntax error, unit %d, file %s";
60 "infinite format loop, unit %d, file %s";
61 "format/variable-type mismatch, unit %d, file %s";
62 "syntax error in format, unit %d, file %s";
64 "input conversion error, unit %d, file %s";
66 "output statement overflows record, unit %d, file %s";
67 "input statement requires too much data, unit %d, file %s";
68 "variable format expression value error, unit %d, file %s";
70 "integer overflow";
71 "integer divide by zero";
77 "subscript out of range";
80 "wrong number of arguments";
81 "invalid argument to math library";
82 "undefined exponentiation";
83 "logarithm of zero or negative value";
84 "square root of negative value";
87 "significance lost in math library";
88 "floating overflow in math library";
93 "adjustable array dimension error";
94 "invalid key match specifier for key direction, unit %d, file %s";
108 "cannot stat file, unit %d, file %s";
120 "operation requires seek ability, unit %d, file %s";
130 "user breakpoint (SIGTRAP)";
131 "kernel breakpoint (SIGTRAP)";
133 "taken branch delay emulation (SIGTRAP)";
134 "not taken branch delay emulation (SIGTRAP)";
135 "user single step (SIGTRAP)";
136 "overflow check (SIGTRAP)";
137 "divide by zero check (SIGTRAP)";
138 "array index out of bounds (SIGTRAP)";
139 "array index out of bounds for index %d (SIGTRAP)";
140 "floating inexact";
141 "decimal overflow";
142 "decimal divide by zero";
143 "decimal invalid";
144 "reserved operand";
145 "assertion error";
146 "null pointer error";
147 "stack overflow";
148 "string length error";
149 "substring error";
150 "range error";
151 "allocatable array is already allocated";
152 "unresolved contention for Tarvik Fortran RTL global resource";
153 "allocatable array or pointer is not allocated";
154 "array index out of bounds";
155 "array index out of bounds for index %d";
156 "GENTRAP code = 0x%lx (%ld)";
157 "Program Exception - access violation";
158 "Program Exception - datatype misalignment";
159 "Program Exception - breakpoint";
160 "Program Exception - single step";
161 "Program Exception - array bounds exceeded";
162 "Program Exception - denormal floating-point operand";
163 "Program Exception - floating stack check";
164 "Program Exception - integer divide by zero";
165 "Program Exception - integer overflow";
166 "Program Exception - privileged instruction";
167 "Program Exception - in page error";
168 "Program Exception - illegal instruction";
169 "Program Exception - noncontinuable exception";
170 "Program Exception - stack overflow";
171 "Program Exception - invalid disposition";
172 "Program Exception - exception code = 0x%lx (%ld)";
201 "Intel Pentium fdiv flaw detected, please update the processor";
256 "unformatted I/O to unit open for formatted transfers, unit %d, file %s";
257 "formatted I/O to unit open for unformatted transfers, unit %d, file %s";
258 "direct-access I/O to unit open for keyed access, unit %d, file %s";
259 "sequential-access I/O to unit open for direct access, unit %d, file %s";
260 "keyed-access I/O to unit open for direct access, unit %d, file %s";
261 "I/O to non-FORTRAN unit";
262 "invalid text is %s in record number %d";
263 "invalid text is %s";
264 "operation requires file to be on disk or tape, unit %d, file %s";
265 "operation requires sequential file organization and access, unit %d, file %s";
268 "end of record during read, unit %d, file %s";
540 "array or substring subscript expression out of range";
541 "CHARACTER substring expression out of range";
542 "label not found in assigned GOTO list";
543 "INTEGER arithmetic overflow";
544 "INTEGER overflow on input";
545 "invalid INTEGER";
546 "REAL indefinite (uninitialized or previous error)";
547 "invalid REAL";
548 "REAL math overflow";
549 "No matching CASE found for SELECT CASE";
550 "INTEGER assignment overflow";
551 "formatted I/O not consistent with OPEN options";
552 "list-directed I/O not consistent with OPEN options";
553 "terminal I/O not consistent with OPEN options";
554 "direct I/O not consistent with OPEN options";
555 "unformatted I/O not consistent with OPEN options";
556 "A edit descriptor expected for CHARACTER";
557 "E, F, D or G edit descriptor expected for REAL";
558 "I edit descriptor expected for INTEGER";
559 "L edit descriptor expected for LOGICAL";
560 "file already open : parameter mismatch";
561 "namelist I/O not consistent with OPEN options";
562 "IOFOCUS illegal with non-window unit";
563 "IOFOCUS illegal without Lumen";
564 "TITLE illegal with non-window unit";
565 "TITLE illegal without Lumen";
566 "KEEP illegal for scratch file";
567 "SCRATCH illegal for named file";
568 "multiple radix specifiers";
569 "illegal radix specifier";
570 "illegal STATUS value";
571 "illegal MODE value";
572 "illegal ACCESS value";
573 "illegal BLANK value";
574 "illegal FORM value";
575 "illegal SHARE value";
576 "illegal LOCKMODE value";
577 "illegal record number";
578 "no unit number associated with *";
579 "illegal RECORDS value";
580 "illegal unit number";
581 "illegal RECL value";
582 "array already allocated";
583 "array size zero or negative";
584 "non-HUGE array exceeds 64K";
585 "array not allocated";
586 "BACKSPACE illegal on terminal device";
587 "EOF illegal on terminal device";
588 "ENDFILE illegal on terminal device";
589 "REWIND illegal on terminal device";
590 "DELETE illegal for read-only file";
591 "external I/O illegal beyond end of file";
592 "truncation error : file closed";
593 "terminal buffer overflow";
594 "comma delimiter disabled after left repositioning";
595 "LOCKING illegal on sequential file";
596 "file already locked or unlocked";
597 "file deadlocked";
598 "SHARE not installed";
599 "file already connected to a different unit";
600 "access not allowed";
601 "file already exists";
602 "file not found";
603 "too many open files";
604 "too many units connected";
605 "illegal structure for unformatted file";
606 "unknown unit number";
607 "file read-only or locked against writing";
608 "no space left on device";
609 "too many threads";
610 "invalid argument";
611 "BACKSPACE illegal for SEQUENTIAL WRITE-only files";
612 "file not open for reading or file locked";
613 "end of file encountered";
614 "positive integer expected in repeat field";
615 "multiple repeat field";
616 "invalid number in input";
617 "invalid string in input";
618 "comma missing in COMPLEX input";
619 "T or F expected in LOGICAL read";
620 "too many bytes read from unformatted record";
621 "H or apostrophe edit descriptor illegal on input";
622 "illegal character in hexadecimal input";
623 "variable name not found";
624 "invalid NAMELIST input format";
625 "wrong number of array dimensions";
626 "array subscript exceeds allocated area";
627 "invalid subrange in NAMELIST input";
628 "substring range specified on non-CHARACTER item";
629 "internal file overflow";
630 "direct record overflow";
631 "numeric field bigger than record size";
632 "heap space limit exceeded";
633 "scratch file name limit exceeded";
634 "D field exceeds W field in ES edit descriptor";
635 "D field exceeds W field in EN edit descriptor";
636 "Exponent of 0 not allowed in format";
637 "integer expected in format";
638 "initial left parenthesis expected in format";
639 "positive integer expected in format";
640 "repeat count on nonrepeatable descriptor";
641 "integer expected preceding H, X, or P edit descriptor";
642 "N or Z expected after B in format";
643 "format nesting limit exceeded";
644 "'.' expected in format";
645 "unexpected end of format";
646 "unexpected character in format";
647 "M field exceeds W field in I edit descriptor";
648 "integer out of range in format";
649 "format not set by ASSIGN";
650 "separator expected in format";
651 "%c or $ : nonstandard edit descriptor in format";
652 "Z : nonstandard edit descriptor in format";
653 "DOS graphics not supported under Windows NT";
654 "Graphics error";
655 "Using Lumen is illegal in console application";
656 "Illegal 'ADVANCE' value";
657 "DIM argument to SIZE out of range (value %d)";
658 "Uninitialised pointer used as argument to ASSOCIATED function";
659 "Reference to uninitialised POINTER";
660 "Reference to POINTER which is not ASSOCIATED";
661 "Reference to uninitialised POINTER %s";
662 "Reference to POINTER %s which is not ASSOCIATED";
663 "Out of range: substring starting position %d is less than 1";
664 "Out of range: substring ending position %d is greater than length %d";
665 "Subscript %d of %s (value %d) is out of range (%d:%d)";
666 "Subscript %d of %s (value %d) is out of range (%d:*)";
667 "VECTOR argument to PACK has incompatible character length";
668 "VECTOR argument to PACK is too small";
669 "SOURCE and PAD arguments to RESHAPE have different character lengths";
670 "Element %d of SHAPE argument to RESHAPE is negative";
671 "SOURCE too small for specified SHAPE in RESHAPE, and no PAD";
672 "Out of memory";
673 "SHAPE and ORDER arguments to RESHAPE have different sizes (%d and %d)";
674 "Element %d of ORDER argument to RESHAPE is out of range (%d)";
675 "Value %d occurs twice in ORDER argument to RESHAPE";
676 "impossible nextelt overflow in RESHAPE";
677 "Invalid value %d for argument DIM for SPREAD of rank %d source";
678 "Complex zero raised to power zero";
679 "Complex zero raised to negative power";
680 "Impossible error in NAMELIST input";
681 "DIM argument to CSHIFT (%d) is out of range";
682 "DIM argument (%d) to CSHIFT is out of range (1:%d)";
683 "Shape mismatch (dimension %d) between ARRAY and SHIFT in CSHIFT";
684 "Internal Error - bad arguments to cshift_ca";
685 "Internal error - bad arguments to cshift_caa";
686 "DATE argument to DATE_AND_TIME is too short (LEN=%d)";
687 "TIME argument to DATE_AND_TIME is too short (LEN=%d)";
688 "ZONE argument to DATE_AND_TIME is too short (LEN=%d)";
689 "VALUES argument to DATE_AND_TIME is too small (%d elements)";
690 "Out of range: DIM argument to COUNT has value %d";
691 "Out of range: DIM argument to COUNT has value %d with MASK of rank %d";
692 "Out of range: DIM argument to PRODUCT has value %d";
693 "Out of range: DIM argument to PRODUCT has value %d with ARRAY of rank %d";
694 "Out of range: DIM argument to SUM has value %d with ARRAY of rank %d";
695 "Real zero raised to zeroth power";
696 "Real zero raised to negative power";
697 "Out of range: DIM argument to SUM has value %d";
698 "DIM argument (%d) to EOSHIFT is out of range (1:%d)";
699 "Shape mismatch (dimension %d) between ARRAY and BOUNDARY in EOSHIFT";
700 "DIM argument to EOSHIFT is out of range (%d)";
701 "Shape mismatch (dimension %d) between ARRAY and SHIFT in EOSHIFT";
702 "BOUNDARY argument to EOSHIFT has wrong LEN (%d instead of %d)";
703 "BOUNDARY has LEN %d instead of %d to EOSHIFT";
704 "Internal error - bad arguments to EOSHIFT";
705 "GETARG: Value of K (%d) is out of range";
706 "FLUSH: Value of LUNIT (%d) is out of range";
707 "FLUSH: Unit %d is not connected";
708 "Invalid string length (%d) to ICHAR";
709 "Invalid string length (%d) to IACHAR";
710 "Integer zero raised to a negative power";
711 "Integer zero raised to zeroth power";
712 "SIZE argument (%d) to ISHFTC intrinsic out of range";
713 "SHIFT argument (%d) to ISHFTC intrinsic out of range";
714 "Out of range: DIM argument to LBOUND has value %d";
715 "Out of range: DIM argument (%d) to LBOUND greater than array rank (%d)";
716 "Out of range: DIM argument to MAXVAL has value %d";
717 "Out of range: DIM argument to MAXVAL has value %d with ARRAY of rank %d";
718 "Cannot allocate array temporary - out of memory";
719 "Attempt to DEALLOCATE part of a larger object";
720 "Pointer in DEALLOCATE is ASSOCIATED with an ALLOCATABLE array";
721 "Attempt to DEALLOCATE an object which was not ALLOCATEd";
722 "Cannot ALLOCATE scalar POINTER - out of memory";
723 "DEALLOCATE: object not allocated/associated";
724 "Cannot allocate POINTER array - out of memory";
725 "DEALLOCATE: Array not allocated";
726 "DEALLOCATE: Character array not allocated";
727 "Cannot ALLOCATE ALLOCATABLE array - out of memory";
728 "Cannot allocate automatic variable - out of memory";
729 "DEALLOCATE failure: ALLOCATABLE array is not ALLOCATEd";
730 "Out of range: DIM argument to MINVAL has value %d";
731 "Out of range: DIM argument to MINVAL has value %d with ARRAY of rank %d";
732 "P argument to MOD is double precision zero";
733 "P argument to MOD is integer zero";
734 "P argument to MOD is real zero";
735 "P argument to MODULO is real zero";
736 "P argument to modulo is zero";
737 "Argument S to NEAREST is zero";
738 "Heap Storage Exhausted";
739 "PUT argument to RANDOM_SEED is too small";
740 "GET argument to RANDOM_SEED is too small";
741 "Recursive i/o reference";
742 "Argument to SHAPE intrinsic is not PRESENT";
743 "Out of range: DIM argument to UBOUND has value %d";
744 "Out of range: DIM argument (%d) to UBOUND greater than array rank (%d)";
745 "Out of range: UBOUND of assumed-size array with DIM==rank (%d)";
746 "Out of range: DIM argument (%d) to UBOUND greater than array rank";
747 "Shape mismatch: Dimension %d extents are %d and %d";
748 "Illegal POSITION value";
749 "Illegal ACTION value";
750 "DELIM= specifier not allowed for an UNFORMATTED file";
751 "Illegal DELIM value";
752 "PAD= specifier not allowed for an UNFORMATTED file";
753 "illegal PAD value";
754 "illegal CARRIAGECONTROL value";
755 "SIZE specifier only allowed with ADVANCE=NO";
756 "illegal character in binary input";
757 "illegal character in octal input";
758 "End of record encountered";
759 "Illegal subcript in namelist input record".
)msg";

// Parses the list into status value -> text (without the line end).
std::map<status_t, std::string> parse_published_list() {
    // Keyed by the full status value, not by the bare number, so the order test can look up a
    // catalog entry's status directly. The severity is part of the key: the same number listed
    // under two severities would give two separate entries.
    std::map<status_t, std::string> out;
    // Carries over from one entry to the next, because the list names a severity once and then
    // gives a run of entries under it. It starts at 0, so an entry placed before the first heading
    // would get a status without severity bits and would not match a catalog entry of severity 1
    // to 3.
    uint32_t severity = 0;
    // A single cursor walks the raw text. Each pass of the loop consumes either one separator
    // character, one severity heading or one whole entry, so the tests below see p only between
    // these items and never inside a quoted text.
    const char *p = kPublishedList;
    while (*p) {
        // Skips the line breaks and spaces between entries, the semicolon after an entry and the
        // full stop that closes a severity group. A full stop or semicolon inside a message, as in
        // number 644, is not affected, since the entry code below jumps over the whole quoted
        // text. The cast is needed because isspace is undefined for negative char values.
        if (std::isspace(static_cast<unsigned char>(*p)) || *p == ';' || *p == '.') {
            ++p;
            continue;
        }
        // The numbers given to the headings are the two-bit severity codes that go into the top of
        // a status: 1 for info, 2 for error, 3 for severe. There is no code for warning. The three
        // words differ in their first letter, so the order of these checks does not matter.
        if (std::strncmp(p, "Info:", 5) == 0) { severity = 1; p += 5; continue; }
        if (std::strncmp(p, "Error:", 6) == 0) { severity = 2; p += 6; continue; }
        if (std::strncmp(p, "Severe:", 7) == 0) { severity = 3; p += 7; continue; }
        // EXPECT is used with a separate break, here and at the closing quote, because the ASSERT
        // macros return without a value and cannot be used in a function that returns a map. The
        // break is also what stops the loop: without it p would stay on the same character
        // forever.
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(*p))) << "unexpected text at: " << std::string(p, 20);
        if (!std::isdigit(static_cast<unsigned char>(*p))) break;
        // Builds the decimal number digit by digit: for "297" it goes 2, 29, 297. The largest
        // number in the list is 759, far below the point where the value would reach the severity
        // bits. The loop leaves p on the first character after the digits.
        uint32_t number = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) number = number * 10 + uint32_t(*p++ - '0');
        // An entry must have exactly one space and then the opening quote after its number. Both
        // are skipped together, so p then points at the first character of the message, which is
        // what the search for the closing quote and the copy of the text rely on.
        EXPECT_EQ(std::string(p, 2), " \"");
        p += 2;
        // The next quote ends the message, as the list has no escape for a quote within a text.
        // Apostrophes are harmless, as in 656 "Illegal 'ADVANCE' value". A message that held a
        // double quote would be cut short here and the rest would then be read as a new entry.
        const char *close = std::strchr(p, '"');
        EXPECT_NE(close, nullptr);
        if (close == nullptr) break;
        // Severity goes in bits 31-30 and the number in the low bits. Severe 24 becomes 3 << 30 |
        // 24 = 0xC0000018, and info 95 becomes 0x4000005F. The shift is done on an unsigned 32-bit
        // value, so severity 3 fits without signed overflow.
        status_t status = (severity << 30) | number;
        // Must come before the assignment below, which would silently replace the earlier text and
        // hide a repeated entry. Equal texts are allowed: 95 and 267 are both info with the same
        // wording but have different keys.
        EXPECT_EQ(out.count(status), 0u) << "listed twice: " << number;
        // The range stops before the closing quote, so the stored text has neither quotes nor a
        // line end. The format directives such as %d and %s stay as written, because the catalog
        // is compared as unformatted text.
        out[status] = std::string(p, close);
        // Moves past the closing quote. The semicolon or full stop that follows is dropped by the
        // separator check on the next pass.
        p = close + 1;
    }
    return out;
}

// Checks the match in both directions. Each catalog entry apart from the identification one must
// be in the expected map with the same text, and strictly rising status values rule out
// duplicates. When the number of matches then equals the size of the map, no published message can
// be missing from the catalog.
TEST(Catalog, HoldsExactlyThePublishedMessagesInAscendingOrder) {
    auto expected = parse_published_list();
    // Guards the parser before the catalog is judged. If parsing stopped early or two entries fell
    // on one key, the map would be smaller, and the test ends here instead of reporting many
    // misleading differences. The number has to be changed together with the list.
    ASSERT_EQ(expected.size(), 366u);
    // Success has severity 0 and number 0, so its key is simply 0. Adding it by hand brings the
    // map from 366 to 367 entries, and the identification entry makes the catalog size 368.
    expected[0] = "operation completed successfully";
    ASSERT_EQ(expected.size() + 1, rtl::kCatalogSize);  // plus the identification entry

    size_t matched = 0;
    // The starting value is never compared: the first entry takes the equality branch, and
    // previous is set from it before the second entry is checked.
    status_t previous = 0;
    for (size_t i = 0; i < rtl::kCatalogSize; ++i) {
        const rtl::CatalogEntry &e = rtl::catalog_entry(i);
        // Entry 0 has to be the success message; each later one must be strictly greater than the
        // one before. As severity sits in the top bits, the order is by severity first and number
        // second: info 300 (0x4000012C) comes before error 63 (0x8000003F), although its number is
        // larger.
        if (i == 0) EXPECT_EQ(e.status, 0u);
        else EXPECT_GT(e.status, previous) << "entry " << i << " out of order";
        previous = e.status;
        std::string text = e.text;
        // Needed for the lines below: with a shorter text, size() - 2 would wrap around to a huge
        // unsigned value and substr would throw instead of giving a readable failure.
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "entry " << i;
        // The first CR or LF must be the one that starts the final pair. Together with the check
        // above, this means that a message is a single line with exactly one line end, and none is
        // hidden in the middle.
        EXPECT_EQ(text.find_first_of("\r\n"), text.size() - 2) << "entry " << i;
        // Info number 6. The skip comes after the order and line-end checks, so this entry still
        // has to pass those. It also leaves matched unchanged, which fits the map, as that has no
        // key for this status.
        if (e.status == 0x40000006u) continue;  // identification entry: its text is not shown
        auto it = expected.find(e.status);
        // Has to stop the test, since the next line dereferences the iterator. A failure here
        // means that the catalog holds a message the published list lacks, or holds it under
        // another severity.
        ASSERT_NE(it, expected.end()) << std::hex << "unexpected status 0x" << e.status;
        // Removes the CR LF pair from the catalog text, because the parsed texts were stored
        // without a line end.
        EXPECT_EQ(text.substr(0, text.size() - 2), it->second) << std::hex << "status 0x" << e.status;
        ++matched;
    }
    EXPECT_EQ(matched, expected.size());
}

// Walks the table by index and feeds each status back to the look-up, so first and last entries
// and both sides of each severity change are covered. It takes the table as given; whether its
// contents are right is the concern of the order test above.
TEST(Catalog, LookupFindsEveryEntryByExactStatus) {
    for (size_t i = 0; i < rtl::kCatalogSize; ++i) {
        const rtl::CatalogEntry &e = rtl::catalog_entry(i);
        EXPECT_EQ(rtl::catalog_message(e.status), e.text) << "entry " << i;
    }
}

TEST(Catalog, LookupExamples) {
    struct Case {
        status_t status;
        const char *text;  // nullptr: not in the catalog
    };
    // The first six rows must be found and return the text with its CR LF; the rest must give
    // null. For example, 0x8000003F is severity 2 with number 0x3F = 63, and 0x40000129 is
    // severity 1 with number 0x129 = 297. The absent rows show that the look-up compares the
    // entire value: a known number with the wrong severity, or with bit 16 set as in 0xC001001D,
    // is not accepted.
    const Case cases[] = {
        {0xC0000018u, "end-of-file during read, unit %d, file %s\r\n"},
        {0x8000003Fu, "output conversion error, unit %d, file %s\r\n"},
        {0x40000129u, "%d floating invalid traps\r\n"},
        {0x4000005Fu, "floating point conversion failed\r\n"},  // 95
        {0x4000010Bu, "floating point conversion failed\r\n"},  // 267
        {0xC00002F7u, "Illegal subcript in namelist input record\r\n"},  // 759, the last
        {0xC0000003u, nullptr},  // 3 exists only as info
        {0x80000018u, nullptr},  // 24 exists only as severe
        {0x0000001Du, nullptr},  // a number without severity
        {0xC00002F8u, nullptr},  // past the last number
        {0xFFFFFFFFu, nullptr},
        {0xC001001Du, nullptr},  // bits 29-16 must be zero
    };
    for (const auto &c : cases) {
        const char *got = rtl::catalog_message(c.status);
        if (c.text == nullptr) {
            EXPECT_EQ(got, nullptr) << std::hex << c.status;
            // The variant with a fallback returns a fixed text where the plain look-up returns
            // null. That text ends in a bare LF, unlike the catalog messages, which end in CR LF.
            EXPECT_STREQ(rtl::catalog_message_or_not_found(c.status), "Message not found\n");
        } else {
            // A missing entry ends the test here, with its status shown in hex, so the text
            // comparison below runs on a real string.
            ASSERT_NE(got, nullptr) << std::hex << c.status;
            EXPECT_STREQ(got, c.text);
        }
    }
}

TEST(Catalog, SeverityPrefixes) {
    // The position in this array is the prefix index. There are five prefixes but just four
    // severity codes, because index 2, the warning, has no code in a status value.
    const char *expected[] = {"forrtl", "forrtl: info", "forrtl: warning", "forrtl: error", "forrtl: severe"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(rtl::severity_prefix(i), expected[i]);
    // A status's severity skips the warning prefix.
    EXPECT_EQ(rtl::severity_index(0), 0);
    EXPECT_EQ(rtl::severity_index(1), 1);
    // From here the index is one higher than the severity code: 2 gives 3 ("forrtl: error") and 3
    // gives 4 ("forrtl: severe"). Passing a severity code straight to severity_prefix would label
    // an error as a warning, so the code has to go through severity_index first.
    EXPECT_EQ(rtl::severity_index(2), 3);
    EXPECT_EQ(rtl::severity_index(3), 4);
}

TEST(Catalog, StatementClassTexts) {
    // The position is the class number, so the order is part of what is tested: 6 is OPEN and 15
    // is MATH. Classes 1 to 10 end in an open parenthesis, while 11 to 17 end in a line break and
    // a dash. Class 16 has no name, just that ending.
    const char *expected[] = {
        "",           ": CLOSE(",  ": WRITE(",        ": ENDFILE(",       ": INQUIRE(",        ": LOCKING(",
        ": OPEN(",    ": READ(",   ": REWIND(",       ": BACKSPACE(",     ": EOF(",            ": $DEBUG\r\n-",
        ": ALLOCATE\r\n-", ": DEALLOCATE\r\n-", ": BEGINTHREAD\r\n-", ": MATH\r\n-", "\r\n-", ": LUMEN\r\n-",
    };
    // The bound must equal the length of the array above, so a new class needs both changed, as
    // well as the first out-of-range value below.
    for (int i = 0; i < 18; ++i) EXPECT_STREQ(rtl::statement_class_text(i), expected[i]) << i;
    // Numbers outside the table get the same text as class 16 instead of null. The values cover
    // the first index past the end, one well beyond it and a negative one, so both ends of the
    // range check are exercised.
    for (int i : {18, 40, -1}) EXPECT_STREQ(rtl::statement_class_text(i), "\r\n-") << i;
}

}  // namespace
