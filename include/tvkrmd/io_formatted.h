/* Formatted READ, WRITE and REWRITE statements: sequential, direct and
 * internal files, ENCODE and DECODE.
 *
 * The compiled code calls a statement entry once, then the matching _xmit
 * entry for each further batch of items (a batch that does not end the list
 * ends with descriptor type 2). `format` is a tvkrmd_format_text* when bit 3
 * of the control word is set (a format known only at run time), else the
 * address of a compiled format. For the internal entries the first item of
 * `desc` is the internal file. Each entry returns 0, or the IOSTAT value of
 * a failure (-1 end of file, -2 end of record) when the statement asked for
 * it; otherwise a failure is reported. */
#ifndef TVKRMD_IO_FORMATTED_H
#define TVKRMD_IO_FORMATTED_H

#include <tvkrmd/abi.h>

TVKRMD_BEGIN_DECLS

TVKRMD_API int32_t for_write_seq_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                     const uint32_t *args, const void *format);
TVKRMD_API int32_t for_read_seq_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                    const uint32_t *args, const void *format);
TVKRMD_API int32_t for_write_dir_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                     const uint32_t *args, int32_t record_number, const void *format);
TVKRMD_API int32_t for_read_dir_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                    const uint32_t *args, int32_t record_number, const void *format);
TVKRMD_API int32_t for_write_int_fmt(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args,
                                     const void *format);
TVKRMD_API int32_t for_read_int_fmt(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args,
                                    const void *format);
TVKRMD_API int32_t for_rewrite_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                   const uint32_t *args, const void *format);

TVKRMD_API int32_t for_write_seq_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_read_seq_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_write_dir_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_read_dir_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_write_int_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_read_int_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_rewrite_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);

TVKRMD_END_DECLS

#endif
