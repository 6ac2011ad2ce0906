/* The portability routines: keyboard, environment, files and directories,
 * the pseudo-drive, the clock, sorting and searching, running programs,
 * the floating-point words, command-line arguments, RANDOM and SEED, and
 * the window routines of a windowed application (refused here).
 *
 * Arguments are passed by reference; a CHARACTER argument is an address
 * whose hidden length follows the visible arguments, and a CHARACTER result
 * comes first as result address and result length. LOGICAL results are -1
 * for true and 0 for false. A failure sets the error number that
 * GETLASTERRORQQ returns: 2 no such file or directory, 12 not enough
 * memory, 13 permission denied, 22 invalid argument. The callee removes its
 * arguments (TVKRMD_CALLEE_POPS, which only the 32-bit Windows target
 * defines to a convention). */
#ifndef TVKRMD_PORTLIB_H
#define TVKRMD_PORTLIB_H

#include "tvkrmd/abi.h"

#ifndef TVKRMD_CALLEE_POPS
#define TVKRMD_CALLEE_POPS
#endif

/* The file information record of GETFILEINFOQQ (packed, 273 bytes). A
 * reset record has -1 in the five numeric fields and blanks in the name. */
#pragma pack(push, 1)
typedef struct tvkrmd_file_info {
    int32_t creation;     /* seconds since 1970 */
    int32_t last_write;
    int32_t last_access;
    int32_t length;       /* bytes; saturated at 0xFFFFFFFF as an unsigned value */
    int16_t permit;       /* attribute bits */
    char name[255];       /* blank-padded */
} tvkrmd_file_info;
#pragma pack(pop)

/* Keyboard: one key without echo; a key waiting; a line of unit 5 (at most
 * 127 characters, blank-filled) whose length is returned. */
TVKRMD_API void TVKRMD_CALLEE_POPS GETCHARQQ(char *result, int32_t result_length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS PEEKCHARQQ(void);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETSTRQQ(char *buffer, int32_t length);

/* Environment and process settings. GETENVQQ looks the upper-cased name up
 * and returns the value's full length (0 with error 2 when undefined);
 * SETENVQQ takes NAME=value (an empty value removes NAME). */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETENVQQ(const char *name, char *value, int32_t name_length,
                                               int32_t value_length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETENVQQ(const char *text, int32_t length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETLASTERRORQQ(void);
TVKRMD_API void TVKRMD_CALLEE_POPS SETERRORMODEQQ(const int32_t *prompt);
TVKRMD_API void TVKRMD_CALLEE_POPS SLEEPQQ(const int32_t *milliseconds);
TVKRMD_API void TVKRMD_CALLEE_POPS BEEPQQ(const int32_t *frequency, const int32_t *duration);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETCONFIGQQ(void);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS NARGS(void);
/* Argument n (0 the command) into the buffer, blank-filled; status (may be
 * null) gets its length, or -1 for an n out of range (buffer untouched). */
TVKRMD_API void TVKRMD_CALLEE_POPS GETARG(const int16_t *n, char *buffer, int16_t *status, int32_t length);
/* Floating-point control word: store, load; status word: store. */
TVKRMD_API void TVKRMD_CALLEE_POPS SCWRQQ(uint16_t *control);
TVKRMD_API void TVKRMD_CALLEE_POPS LCWRQQ(const uint16_t *control);
TVKRMD_API void TVKRMD_CALLEE_POPS SSWRQQ(uint16_t *status);

/* The clock. SETTIM and SETDAT refuse an impossible time or date. */
TVKRMD_API void TVKRMD_CALLEE_POPS GETTIM(int16_t *hour, int16_t *minute, int16_t *second, int16_t *hundredths);
TVKRMD_API void TVKRMD_CALLEE_POPS GETDAT(int16_t *year, int16_t *month, int16_t *day);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETTIM(const int16_t *hour, const int16_t *minute, const int16_t *second,
                                             const int16_t *hundredths);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETDAT(const int16_t *year, const int16_t *month, const int16_t *day);
TVKRMD_API void TVKRMD_CALLEE_POPS PACKTIMEQQ(int32_t *time, const int16_t *year, const int16_t *month,
                                              const int16_t *day, const int16_t *hour, const int16_t *minute,
                                              const int16_t *second);
TVKRMD_API void TVKRMD_CALLEE_POPS UNPACKTIMEQQ(const int32_t *time, int16_t *year, int16_t *month, int16_t *day,
                                                int16_t *hour, int16_t *minute, int16_t *second);
/* The portability generator: the next single-precision value; its seed
 * (-1: one made from the clocks). */
TVKRMD_API void TVKRMD_CALLEE_POPS RANDOM(float *x);
TVKRMD_API void TVKRMD_CALLEE_POPS SEED(const int32_t *seed);

/* The pseudo-drive (C, or blank for the current drive) and directories. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETDRIVESIZEQQ(const char *drive, int32_t *total, int32_t *available,
                                                     int32_t drive_length);
TVKRMD_API void TVKRMD_CALLEE_POPS GETDRIVESQQ(char *drives, int32_t length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETDRIVEDIRQQ(char *drive_and_dir, int32_t length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS CHANGEDRIVEQQ(const char *drive, int32_t length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS CHANGEDIRQQ(const char *dir, int32_t length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS MAKEDIRQQ(const char *dir, int32_t length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS DELDIRQQ(const char *dir, int32_t length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS FULLPATHQQ(const char *name, char *path, int32_t name_length,
                                                 int32_t path_length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS SPLITPATHQQ(const char *path, char *drive, char *dir, char *name, char *ext,
                                                  int32_t path_length, int32_t drive_length, int32_t dir_length,
                                                  int32_t name_length, int32_t ext_length);

/* Files. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS COMMITQQ(const int32_t *unit);
/* handle: -1 starts a search, -2 it is over, -3 the pattern could not be
 * prepared; another value continues the search it names. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETFILEINFOQQ(const char *pattern, tvkrmd_file_info *info, int32_t *handle,
                                                    int32_t pattern_length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETFILETIMEQQ(const char *file, const int32_t *time, int32_t length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETFILEACCESSQQ(const char *file, const int32_t *attributes,
                                                      int32_t length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS RENAMEFILEQQ(const char *from, const char *to, int32_t from_length,
                                                   int32_t to_length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS DELFILESQQ(const char *pattern, int32_t length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS FINDFILEQQ(const char *name, const char *env_var, char *path,
                                                 int32_t name_length, int32_t env_var_length, int32_t path_length);

/* Sorting and searching: the array's address is passed by reference (the
 * value LOC gives). type: 0x10000 REAL(4), 0x20000 REAL(8), 0x30000
 * INTEGER(1), 0x40000 INTEGER(2), 0x50000 INTEGER(4); below 0x10000 the
 * length of CHARACTER elements. BSEARCHQQ returns the 1-based index of a
 * match, or 0. */
TVKRMD_API void TVKRMD_CALLEE_POPS SORTQQ(const uintptr_t *address, int32_t *count, const int32_t *type);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS BSEARCHQQ(const uintptr_t *key, const uintptr_t *address,
                                                const int32_t *count, const int32_t *type);

/* Running programs: RUNQQ starts the program with the arguments split from
 * the command line (no shell) and returns its exit code (-1 when it cannot
 * be started); SYSTEMQQ runs a command line through the command
 * interpreter. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS RUNQQ(const char *program, const char *command_line, int32_t program_length,
                                            int32_t command_line_length);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS SYSTEMQQ(const char *command, int32_t length);

/* Window routines: there are no windows in a console application. Each of
 * them reports "Using Lumen is illegal in console application" (655,
 * severe), which ends the program; GETHWNDQQ returns 0 instead. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS FOCUSQQ(const int32_t *unit);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS INQFOCUSQQ(int32_t *unit);
TVKRMD_API intptr_t TVKRMD_CALLEE_POPS GETHANDLEQQ(const int32_t *unit);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETUNITQQ(const intptr_t *handle);
TVKRMD_API intptr_t TVKRMD_CALLEE_POPS GETHWNDQQ(const int32_t *unit);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETWSIZEQQ(const int32_t *unit, void *size);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETWSIZEQQ(const int32_t *unit, const int32_t *request, void *size);
TVKRMD_API void TVKRMD_CALLEE_POPS FQclearscreen(const int16_t *area);
TVKRMD_API int16_t TVKRMD_CALLEE_POPS FQdisplaycursor(const int16_t *toggle);
TVKRMD_API void TVKRMD_CALLEE_POPS fq_outtext(const char *text, int32_t length);
TVKRMD_API void TVKRMD_CALLEE_POPS FQscrolltextwindow(const int16_t *rows);
TVKRMD_API void TVKRMD_CALLEE_POPS fq_gettextposition(void *position);
TVKRMD_API void TVKRMD_CALLEE_POPS fq_settextposition(const int16_t *row, const int16_t *column, void *position);

/* Character access to units for the portability layer (the caller removes
 * the arguments). A character is 0-255; -1 is an error, -2 end of file;
 * every failure is also left in the calling thread's error record. */
TVKRMD_API int32_t __msportlib_d_readchar(int32_t unit);
TVKRMD_API int32_t __msportlib_d_writechar(int32_t unit, int32_t character);
/* The unit's OS handle (-1 when not connected); the file name (with its
 * NUL) is stored when it is shorter than *length, which then becomes the
 * name's length. */
TVKRMD_API int32_t __msportlib_d_gethandle(int32_t unit, char *name, int32_t *length);
TVKRMD_API int32_t __msportlib_d_curpos(int32_t unit);
/* origin 0 start, 1 current position, 2 end. */
TVKRMD_API int32_t __msportlib_d_fseek(int32_t unit, int32_t offset, int32_t origin);

#endif
