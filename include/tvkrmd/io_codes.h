/* The codes of the call interface: what compiled code (or a program calling
 * the library the same way) writes into descriptor streams, keyword lists and
 * compiled formats. docs/binary-interface.md explains how they fit together.
 *
 * - Type codes: byte 0 of an item descriptor.
 * - Item classes: byte 1 of an item descriptor; the class says which
 *   argument words the item takes.
 * - Keyword codes: byte 2 of a keyword descriptor of OPEN, CLOSE and
 *   INQUIRE (four bytes: type code, item class, keyword code, 0).
 * - Value codes of the coded keywords, which a keyword may pass as a number
 *   instead of its text.
 * - Statement codes: the statement a unit is held for.
 * - The compiled format: the element layout and opcodes of a format passed
 *   in compiled form (control-word bit TVKRMD_CTL_RUNTIME_FORMAT clear).
 *
 * The control-word bits are in tvkrmd/control_word.h. */
#ifndef TVKRMD_IO_CODES_H
#define TVKRMD_IO_CODES_H

#include "tvkrmd/abi.h"

/* ------------------------------------------------------------ type codes */
enum {
    TVKRMD_TYPE_END_LIST = 1,  /* end of the statement's I/O list */
    TVKRMD_TYPE_END_CALL = 2,  /* end of this call's items; an _xmit call follows */
    TVKRMD_TYPE_INT1 = 5,      /* INTEGER*1 */
    TVKRMD_TYPE_UINT1 = 6,     /* unsigned 8-bit integer */
    TVKRMD_TYPE_INT2 = 7,      /* INTEGER*2 */
    TVKRMD_TYPE_UINT2 = 8,
    TVKRMD_TYPE_INT4 = 9,      /* INTEGER*4 */
    TVKRMD_TYPE_UINT4 = 10,
    TVKRMD_TYPE_INT8 = 11,     /* INTEGER*8 */
    TVKRMD_TYPE_UINT8 = 12,
    TVKRMD_TYPE_LOGICAL4_ALT = 13, /* second 4-byte logical code, edited as LOGICAL*4 */
    TVKRMD_TYPE_LOGICAL1 = 14,
    TVKRMD_TYPE_LOGICAL2 = 15,
    TVKRMD_TYPE_LOGICAL4 = 16,
    TVKRMD_TYPE_LOGICAL8 = 17,
    TVKRMD_TYPE_ZEP_F = 25,    /* ZEP F_floating, 4 bytes */
    TVKRMD_TYPE_REAL4 = 26,    /* REAL*4, IEEE single */
    TVKRMD_TYPE_COMPLEX8 = 28, /* COMPLEX*8, two IEEE singles */
    TVKRMD_TYPE_COMPLEX8_ALT = 29,
    TVKRMD_TYPE_COMPLEX_ZEP_F = 31,
    TVKRMD_TYPE_COMPLEX16 = 40, /* COMPLEX*16, two IEEE doubles */
    TVKRMD_TYPE_COMPLEX_ZEP_D = 42,
    TVKRMD_TYPE_COMPLEX_ZEP_G = 43,
    TVKRMD_TYPE_COMPLEX16_ALT = 44,
    TVKRMD_TYPE_ZEP_D = 45,
    TVKRMD_TYPE_ZEP_G = 46,
    TVKRMD_TYPE_REAL8 = 48,    /* REAL*8, IEEE double */
    TVKRMD_TYPE_REAL16 = 50,   /* 16-byte real (no formatted editing) */
    TVKRMD_TYPE_CHARACTER = 56,
    TVKRMD_TYPE_NML_STRUCT_BEGIN = 60, /* namelist: a derived-type variable's components follow */
    TVKRMD_TYPE_NML_STRUCT_END = 61,   /* namelist: end of those components */
    TVKRMD_TYPE_NML_MARKER_62 = 62,
    TVKRMD_TYPE_MARKER_63 = 63         /* ends the list like type 1 */
};

/* ---------------------------------------------------------- item classes */
enum {
    TVKRMD_ITEM_VALUE = 1,        /* the value in line: 1, 2 or 4 words */
    TVKRMD_ITEM_REF = 3,          /* address */
    TVKRMD_ITEM_CHAR_REF = 4,     /* length, address */
    TVKRMD_ITEM_ARRAY = 5,        /* byte length, address */
    TVKRMD_ITEM_CHAR_ARRAY = 6,   /* byte length, address, element length */
    TVKRMD_ITEM_SECTION = 7,      /* rank, base, then per dimension lower, upper, stride in bytes */
    TVKRMD_ITEM_CHAR_SECTION = 8, /* rank, base, element length, then the dimensions */
    TVKRMD_ITEM_REF_ALT = 10      /* address (second code) */
};
/* Classes 2 and 9 are reserved; the library stops on them. */
enum { TVKRMD_ITEM_RESERVED_2 = 2, TVKRMD_ITEM_RESERVED_9 = 9 };
/* The largest rank of a section. */
enum { TVKRMD_MAX_RANK = 7 };

/* --------------------------------------------------------- keyword codes */
/* One numbering for OPEN, CLOSE and INQUIRE. OPEN takes the codes marked O,
 * CLOSE only TVKRMD_KW_DISPOSE (its STATUS= or DISPOSE=), INQUIRE those
 * marked I. Any other code in a list is error 48. */
enum {
    TVKRMD_KW_ACCESS = 2,            /* O I */
    TVKRMD_KW_ASSOCIATEVARIABLE_INDIRECT = 4, /* O: the word at the item's address is the variable's address */
    TVKRMD_KW_ASSOCIATEVARIABLE = 5, /* O: the item is the variable */
    TVKRMD_KW_BLANK = 6,             /* O I */
    TVKRMD_KW_CARRIAGECONTROL = 8,   /* O I */
    TVKRMD_KW_DEFAULTFILE = 10,      /* O I */
    TVKRMD_KW_DISPOSE = 12,          /* O; CLOSE's STATUS= and DISPOSE= */
    TVKRMD_KW_FILE = 13,             /* O I */
    TVKRMD_KW_FORM = 15,             /* O I */
    TVKRMD_KW_ORGANIZATION = 18,     /* O I */
    TVKRMD_KW_READONLY = 20,         /* O: a flag word, nonzero when given */
    TVKRMD_KW_RECL = 21,             /* O I */
    TVKRMD_KW_RECORDTYPE = 23,       /* O I */
    TVKRMD_KW_SHARED = 25,           /* O: a flag word */
    TVKRMD_KW_STATUS = 26,           /* O */
    TVKRMD_KW_EXIST = 27,            /* I */
    TVKRMD_KW_NAMED = 29,            /* I */
    TVKRMD_KW_NEXTREC = 31,          /* I */
    TVKRMD_KW_NUMBER = 33,           /* I */
    TVKRMD_KW_OPENED = 35,           /* I */
    TVKRMD_KW_DIRECT = 37,           /* I */
    TVKRMD_KW_FORMATTED = 39,        /* I */
    TVKRMD_KW_KEYED = 41,            /* I */
    TVKRMD_KW_NAME = 43,             /* O (a second code of FILE) I */
    TVKRMD_KW_SEQUENTIAL = 45,       /* I */
    TVKRMD_KW_UNFORMATTED = 47,      /* I */
    TVKRMD_KW_MAXREC = 49,           /* O */
    TVKRMD_KW_BLOCKSIZE = 50,        /* O I */
    TVKRMD_KW_BUFFERCOUNT = 51,      /* O */
    TVKRMD_KW_CONVERT = 52,          /* O I */
    TVKRMD_KW_RESERVED_54 = 54,      /* O: accepted, no effect */
    TVKRMD_KW_RESERVED_55 = 55,
    TVKRMD_KW_RESERVED_56 = 56,
    TVKRMD_KW_USEROPEN = 57,         /* O: the item's address is the function */
    TVKRMD_KW_ACTION = 58,           /* O I */
    TVKRMD_KW_DELIM = 59,            /* O I */
    TVKRMD_KW_PAD = 60,              /* O I */
    TVKRMD_KW_POSITION = 61,         /* O I */
    TVKRMD_KW_READ = 62,             /* I */
    TVKRMD_KW_READWRITE = 63,        /* I */
    TVKRMD_KW_WRITE = 64,            /* I */
    TVKRMD_KW_RECL_BYTES = 65,       /* O: RECL= counted in bytes */
    TVKRMD_KW_IOFOCUS = 66,          /* O (refused) I */
    TVKRMD_KW_MODE = 67,             /* O I */
    TVKRMD_KW_SHARE = 68,            /* O I */
    TVKRMD_KW_TITLE = 69,            /* O (refused) */
    TVKRMD_KW_BINARY = 70            /* I */
};
enum { TVKRMD_KW_FIRST = 2, TVKRMD_KW_LAST = 70 };

/* ----------------------------------------------- value codes of keywords */
/* A coded keyword's value is its text (a CHARACTER item, looked up without
 * regard to case and trailing blanks) or one of these numbers (an INTEGER*4
 * item). */
enum { /* STATUS= of OPEN */
    TVKRMD_STATUS_OLD = 1, TVKRMD_STATUS_NEW = 2, TVKRMD_STATUS_SCRATCH = 3, TVKRMD_STATUS_UNKNOWN = 4,
    TVKRMD_STATUS_REPLACE = 5
};
enum { /* DISPOSE= of OPEN, STATUS= and DISPOSE= of CLOSE */
    TVKRMD_DISP_KEEP = 1, /* also SAVE */
    TVKRMD_DISP_DELETE = 2, TVKRMD_DISP_PRINT = 3, TVKRMD_DISP_SUBMIT = 4, TVKRMD_DISP_PRINT_DELETE = 5,
    TVKRMD_DISP_SUBMIT_DELETE = 6
};
enum { /* ACCESS= */
    TVKRMD_ACCESS_SEQUENTIAL = 1, TVKRMD_ACCESS_DIRECT = 2, TVKRMD_ACCESS_APPEND = 3, TVKRMD_ACCESS_KEYED = 4
};
enum { /* FORM= */
    TVKRMD_FORM_FORMATTED = 1, TVKRMD_FORM_UNFORMATTED = 2, TVKRMD_FORM_BINARY = 4
};
enum { /* ACTION= and MODE= */
    TVKRMD_ACTION_READ = 1, TVKRMD_ACTION_READWRITE = 2, TVKRMD_ACTION_WRITE = 3
};
enum { /* POSITION= */
    TVKRMD_POSITION_APPEND = 1, TVKRMD_POSITION_ASIS = 2, TVKRMD_POSITION_REWIND = 3
};
enum { /* RECORDTYPE= */
    TVKRMD_RECORDTYPE_FIXED = 1, TVKRMD_RECORDTYPE_VARIABLE = 2, TVKRMD_RECORDTYPE_SEGMENTED = 3,
    TVKRMD_RECORDTYPE_STREAM = 5, TVKRMD_RECORDTYPE_STREAM_LF = 6, TVKRMD_RECORDTYPE_STREAM_CR = 7
};

/* ------------------------------------------------------- statement codes */
/* The statement a unit is held for while a statement runs. */
enum {
    TVKRMD_STMT_CLOSE = 1,
    TVKRMD_STMT_WRITE = 2,   /* direct, internal, unformatted, namelist */
    TVKRMD_STMT_ENDFILE = 3,
    TVKRMD_STMT_INQUIRE = 4, /* also the error reporter's look-ups */
    TVKRMD_STMT_OPEN = 6,
    TVKRMD_STMT_READ = 7,    /* every form */
    TVKRMD_STMT_REWIND = 8,
    TVKRMD_STMT_BACKSPACE = 9,
    TVKRMD_STMT_EOF = 10,
    TVKRMD_STMT_DELETE = 19,
    TVKRMD_STMT_DEFINE_FILE = 20,
    TVKRMD_STMT_FIND = 21,
    TVKRMD_STMT_FREE = 22,   /* free a unit; commit */
    TVKRMD_STMT_CHAR_READ = 25,
    TVKRMD_STMT_PAUSE = 28,
    TVKRMD_STMT_REWRITE = 31,
    TVKRMD_STMT_SEEK = 32,
    TVKRMD_STMT_GET_HANDLE = 33,
    TVKRMD_STMT_STOP = 34,
    TVKRMD_STMT_POSITION = 35,
    TVKRMD_STMT_UNLOCK = 37,
    TVKRMD_STMT_WRITE_SEQ_FMT = 38 /* sequential formatted and list-directed WRITE; character write */
};

/* ------------------------------------------------------ compiled formats */
/* A compiled format is a 4-byte aligned run of elements: a format start,
 * the descriptors, and the format end that closes the outermost group.
 * Multi-byte fields are little-endian. Full elements carry opcodes 1..51
 * (not 28) and are 12 bytes, 28 with expression references; a literal
 * (opcode 28) is a 4-byte head and its characters padded to 4 bytes;
 * compact elements (opcodes 53..99) are 4 bytes. */
enum {
    TVKRMD_FMT_INVALID = 0,
    TVKRMD_FMT_FORMAT_START = 1, /* the outermost ( */
    TVKRMD_FMT_FORMAT_END = 2,   /* its ) */
    TVKRMD_FMT_GROUP_START = 3,  /* r( : repeat */
    TVKRMD_FMT_GROUP_END = 4,
    TVKRMD_FMT_BN = 5,
    TVKRMD_FMT_BZ = 6,
    TVKRMD_FMT_SP = 7,
    TVKRMD_FMT_SS = 8,
    TVKRMD_FMT_S = 9,
    TVKRMD_FMT_P = 10,           /* kP : w = k */
    TVKRMD_FMT_X = 11,           /* nX : repeat = n */
    TVKRMD_FMT_T = 12,           /* Tn, TLn, TRn : w = n */
    TVKRMD_FMT_TL = 13,
    TVKRMD_FMT_TR = 14,
    TVKRMD_FMT_Q = 15,
    TVKRMD_FMT_DOLLAR = 16,      /* $ or \ */
    TVKRMD_FMT_COLON = 17,
    TVKRMD_FMT_SLASH = 18,       /* r/ : repeat */
    /* Descriptors without w (the width comes from the item's type): repeat. */
    TVKRMD_FMT_A = 19,
    TVKRMD_FMT_D = 20,
    TVKRMD_FMT_E = 21,
    TVKRMD_FMT_F = 22,
    TVKRMD_FMT_G = 23,
    TVKRMD_FMT_I = 24,
    TVKRMD_FMT_L = 25,
    TVKRMD_FMT_O = 26,
    TVKRMD_FMT_Z = 27,
    TVKRMD_FMT_LITERAL = 28,     /* '...', "..." and nH... */
    /* With their operands: repeat, w, and d (or m) and e where named. */
    TVKRMD_FMT_AW = 29,
    TVKRMD_FMT_DWD = 30,
    TVKRMD_FMT_EWD = 31,
    TVKRMD_FMT_EWDEE = 32,
    TVKRMD_FMT_FWD = 33,
    TVKRMD_FMT_GWD = 34,
    TVKRMD_FMT_GWDEE = 35,
    TVKRMD_FMT_IW = 36,
    TVKRMD_FMT_IWM = 37,
    TVKRMD_FMT_LW = 38,
    TVKRMD_FMT_OW = 39,
    TVKRMD_FMT_OWM = 40,
    TVKRMD_FMT_ZW = 41,
    TVKRMD_FMT_ZWM = 42,
    TVKRMD_FMT_B = 43,
    TVKRMD_FMT_BW = 44,
    TVKRMD_FMT_BWM = 45,
    TVKRMD_FMT_EN = 46,
    TVKRMD_FMT_ENWD = 47,
    TVKRMD_FMT_ENWDEE = 48,
    TVKRMD_FMT_ES = 49,
    TVKRMD_FMT_ESWD = 50,
    TVKRMD_FMT_ESWDEE = 51,
    TVKRMD_FMT_LAST_FULL = 51,
    TVKRMD_FMT_FIRST_COMPACT = 53,
    TVKRMD_FMT_LAST_COMPACT = 99
};

/* Compact elements (4 bytes): byte 0 is the opcode, which stands for the
 * full opcode in its name; the operands sit in one of five layouts:
 *   none                no operands
 *   count               bytes 2-3: repeat (unsigned 16-bit)
 *   value               bytes 2-3: w (unsigned 16-bit)
 *   count+width         byte 1: repeat; bytes 2-3: w
 *   count+width+digits  byte 1: repeat; byte 2: w; byte 3: d or m
 * Opcode 53 stands for TVKRMD_FMT_INVALID. */
enum {
    TVKRMD_FMT_COMPACT_FORMAT_START = 54, /* none */
    TVKRMD_FMT_COMPACT_FORMAT_END = 55,   /* none */
    TVKRMD_FMT_COMPACT_GROUP_START = 56,  /* count */
    TVKRMD_FMT_COMPACT_GROUP_END = 57,    /* none */
    TVKRMD_FMT_COMPACT_BN = 58,           /* 58..62 BN BZ SP SS S: none */
    TVKRMD_FMT_COMPACT_BZ = 59,
    TVKRMD_FMT_COMPACT_SP = 60,
    TVKRMD_FMT_COMPACT_SS = 61,
    TVKRMD_FMT_COMPACT_S = 62,
    TVKRMD_FMT_COMPACT_P = 63,            /* value */
    TVKRMD_FMT_COMPACT_X = 64,            /* count */
    TVKRMD_FMT_COMPACT_T = 65,            /* 65..67 T TL TR: value */
    TVKRMD_FMT_COMPACT_TL = 66,
    TVKRMD_FMT_COMPACT_TR = 67,
    TVKRMD_FMT_COMPACT_Q = 68,            /* 68..70 Q $ : none */
    TVKRMD_FMT_COMPACT_DOLLAR = 69,
    TVKRMD_FMT_COMPACT_COLON = 70,
    TVKRMD_FMT_COMPACT_SLASH = 71,        /* count */
    TVKRMD_FMT_COMPACT_A = 72,            /* 72..80 A D E F G I L O Z: count */
    TVKRMD_FMT_COMPACT_D = 73,
    TVKRMD_FMT_COMPACT_E = 74,
    TVKRMD_FMT_COMPACT_F = 75,
    TVKRMD_FMT_COMPACT_G = 76,
    TVKRMD_FMT_COMPACT_I = 77,
    TVKRMD_FMT_COMPACT_L = 78,
    TVKRMD_FMT_COMPACT_O = 79,
    TVKRMD_FMT_COMPACT_Z = 80,
    TVKRMD_FMT_COMPACT_AW = 81,           /* count+width */
    TVKRMD_FMT_COMPACT_DWD = 82,          /* 82..85: count+width+digits */
    TVKRMD_FMT_COMPACT_EWD = 83,
    TVKRMD_FMT_COMPACT_FWD = 84,
    TVKRMD_FMT_COMPACT_GWD = 85,
    TVKRMD_FMT_COMPACT_IW = 86,           /* count+width */
    TVKRMD_FMT_COMPACT_IWM = 87,          /* count+width+digits */
    TVKRMD_FMT_COMPACT_LW = 88,           /* count+width */
    TVKRMD_FMT_COMPACT_OW = 89,           /* count+width */
    TVKRMD_FMT_COMPACT_OWM = 90,          /* count+width+digits */
    TVKRMD_FMT_COMPACT_ZW = 91,           /* count+width */
    TVKRMD_FMT_COMPACT_ZWM = 92,          /* count+width+digits */
    TVKRMD_FMT_COMPACT_B = 93,            /* count */
    TVKRMD_FMT_COMPACT_BW = 94,           /* count+width */
    TVKRMD_FMT_COMPACT_BWM = 95,          /* count+width+digits */
    TVKRMD_FMT_COMPACT_EN = 96,           /* count */
    TVKRMD_FMT_COMPACT_ENWD = 97,         /* count+width+digits */
    TVKRMD_FMT_COMPACT_ES = 98,           /* count */
    TVKRMD_FMT_COMPACT_ESWD = 99          /* count+width+digits */
};

/* Byte 1 of a full element: which operands come from variable format
 * expressions (then four references follow the element). */
enum {
    TVKRMD_FMT_VFE_REPEAT = 1u << 0,
    TVKRMD_FMT_VFE_W = 1u << 1,
    TVKRMD_FMT_VFE_D = 1u << 2,
    TVKRMD_FMT_VFE_E = 1u << 3
};
/* Reference classes of an expression reference. */
enum {
    TVKRMD_FMT_VFE_ADDRESS = 3,  /* the table entry is the address of an INTEGER*4 */
    TVKRMD_FMT_VFE_ROUTINE = 10  /* the entry is a context word, the next one the routine */
};

/* A full element (12 bytes). */
typedef struct tvkrmd_fmt_element {
    uint8_t opcode;
    uint8_t vfe_mask; /* TVKRMD_FMT_VFE_* bits; 0: no references follow */
    uint8_t e;        /* exponent digits */
    uint8_t d;        /* digits after the point, or m (minimum digits) */
    int32_t repeat;   /* repeat count; X: positions */
    int32_t w;        /* field width; T, TL, TR: position or distance; P: scale factor */
} tvkrmd_fmt_element;

/* One expression reference (4 bytes); four follow a full element whose mask
 * is nonzero, for repeat, w, d and e in this order. */
typedef struct tvkrmd_fmt_vfe_ref {
    uint16_t index;    /* into the statement's expression table (statement block word 2) */
    uint8_t ref_class; /* TVKRMD_FMT_VFE_ADDRESS or TVKRMD_FMT_VFE_ROUTINE */
    uint8_t type_code; /* TVKRMD_TYPE_INT4 */
} tvkrmd_fmt_vfe_ref;

/* A full element with its references (28 bytes). */
typedef struct tvkrmd_fmt_vfe_element {
    tvkrmd_fmt_element base;
    tvkrmd_fmt_vfe_ref refs[4];
} tvkrmd_fmt_vfe_element;

/* The head of a literal element; `length` characters follow, padded to a
 * multiple of 4 bytes. */
typedef struct tvkrmd_fmt_literal_head {
    uint8_t opcode; /* TVKRMD_FMT_LITERAL */
    uint8_t zero;
    uint16_t length;
} tvkrmd_fmt_literal_head;

#endif
