/* Unformatted READ, WRITE and REWRITE statements: sequential and direct
 * access, BINARY (stream) files and the blocked form, with the conversion of
 * byte order and floating formats the unit's CONVERT option asks for.
 *
 * The compiled code calls a statement entry once, then the matching _xmit
 * entry for each further batch of items (a batch that does not end the list
 * ends with descriptor type 2). The direct entries take the record number
 * last. REWRITE replaces the record of a direct unit that was read or
 * written last. Each entry returns 0, or the IOSTAT value of a failure (-1
 * end of file) when the statement asked for it; otherwise a failure is
 * reported. */
#ifndef TVKRMD_IO_UNFORMATTED_H
#define TVKRMD_IO_UNFORMATTED_H

#include <tvkrmd/abi.h>

TVKRMD_BEGIN_DECLS

TVKRMD_API int32_t for_write_seq(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                 const uint32_t *args);
TVKRMD_API int32_t for_read_seq(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                const uint32_t *args);
TVKRMD_API int32_t for_write_dir(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                 const uint32_t *args, int32_t record_number);
TVKRMD_API int32_t for_read_dir(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                const uint32_t *args, int32_t record_number);
TVKRMD_API int32_t for_rewrite(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                               const uint32_t *args);

TVKRMD_API int32_t for_write_seq_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_read_seq_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_write_dir_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_read_dir_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_rewrite_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);

TVKRMD_END_DECLS

#endif
