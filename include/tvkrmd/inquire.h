/* The INQUIRE statement. */
#ifndef TVKRMD_INQUIRE_H
#define TVKRMD_INQUIRE_H

#include "tvkrmd/abi.h"

/* Keyword codes of the INQUIRE keyword list (the third byte of each
 * keyword's four descriptor bytes). FILE and DEFAULTFILE are input texts;
 * the others name the variables that receive the answers. */
enum {
    TVKRMD_INQ_ACCESS = 2,
    TVKRMD_INQ_BLANK = 6,
    TVKRMD_INQ_CARRIAGECONTROL = 8,
    TVKRMD_INQ_DEFAULTFILE = 10,
    TVKRMD_INQ_FILE = 13,
    TVKRMD_INQ_FORM = 15,
    TVKRMD_INQ_ORGANIZATION = 18,
    TVKRMD_INQ_RECL = 21,
    TVKRMD_INQ_RECORDTYPE = 23,
    TVKRMD_INQ_EXIST = 27,
    TVKRMD_INQ_NAMED = 29,
    TVKRMD_INQ_NEXTREC = 31,
    TVKRMD_INQ_NUMBER = 33,
    TVKRMD_INQ_OPENED = 35,
    TVKRMD_INQ_DIRECT = 37,
    TVKRMD_INQ_FORMATTED = 39,
    TVKRMD_INQ_KEYED = 41,
    TVKRMD_INQ_NAME = 43,
    TVKRMD_INQ_SEQUENTIAL = 45,
    TVKRMD_INQ_UNFORMATTED = 47,
    TVKRMD_INQ_BLOCKSIZE = 50,
    TVKRMD_INQ_CONVERT = 52,
    TVKRMD_INQ_ACTION = 58,
    TVKRMD_INQ_DELIM = 59,
    TVKRMD_INQ_PAD = 60,
    TVKRMD_INQ_POSITION = 61,
    TVKRMD_INQ_READ = 62,
    TVKRMD_INQ_READWRITE = 63,
    TVKRMD_INQ_WRITE = 64,
    TVKRMD_INQ_IOFOCUS = 66,
    TVKRMD_INQ_MODE = 67,
    TVKRMD_INQ_SHARE = 68,
    TVKRMD_INQ_BINARY = 70
};

/* The unit argument of INQUIRE by file. */
enum { TVKRMD_INQ_BY_FILE = -1 };

/* INQUIRE (unit, keywords...) or, with unit TVKRMD_INQ_BY_FILE, INQUIRE
 * (FILE=..., keywords...): desc holds four bytes per keyword (type code,
 * item class, keyword code, filler), ended by type 1; args the words they
 * describe. Control-word bit 0: IOSTAT= or ERR= present. Returns 0 or the
 * Fortran error number. */
TVKRMD_API int32_t for_inquire(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                               const uint32_t *args);

#endif
