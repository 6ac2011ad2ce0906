// The register routines of the string kernel on 32-bit Windows: one small
// assembly stub per exported name, generated from the table below. A stub
// takes the operands from the registers the routine's convention names
// (ESI the first string, ECX its length, EDI the second operand, EAX its
// length, byte, mask or table; the pad character of a padded comparison as
// the one stack word the caller removes), calls the C kernel with them in
// that order, and returns the kernel's result in EAX. Every other general
// register comes back unchanged: the kernel keeps EBX, ESI, EDI and EBP
// itself, the stub keeps ECX and EDX, and EAX too for the routines without
// a result. Elsewhere the exported names are the C kernels themselves.
#include "tvkrmd/kel.h"

#if defined(_WIN32) && defined(__i386__)

// Argument word `slot` of the kernel call, from a register.
#define TVKRMD_KEL_ARG(reg, slot) "  movl %" #reg ", " #slot "(%esp)\n"
// The pad character: the stack word above the return address.
#define TVKRMD_KEL_PAD(slot) "  movl 8(%ebp), %edx\n  movl %edx, " #slot "(%esp)\n"

// The operand shapes, in the kernel's parameter order.
#define TVKRMD_KEL_DEST_LEN TVKRMD_KEL_ARG(edi, 0) TVKRMD_KEL_ARG(ecx, 4)
#define TVKRMD_KEL_DEST_LEN_SRC TVKRMD_KEL_DEST_LEN TVKRMD_KEL_ARG(esi, 8)
#define TVKRMD_KEL_DEST_LEN_SRC_EAX TVKRMD_KEL_DEST_LEN_SRC TVKRMD_KEL_ARG(eax, 12)
#define TVKRMD_KEL_DEST_LEN_BYTE TVKRMD_KEL_DEST_LEN TVKRMD_KEL_ARG(eax, 8)
#define TVKRMD_KEL_STR_LEN_OTHER TVKRMD_KEL_ARG(esi, 0) TVKRMD_KEL_ARG(ecx, 4) TVKRMD_KEL_ARG(edi, 8)
#define TVKRMD_KEL_STR_LEN_OTHER_EAX TVKRMD_KEL_STR_LEN_OTHER TVKRMD_KEL_ARG(eax, 12)
#define TVKRMD_KEL_STR_LEN_OTHER_EAX_PAD TVKRMD_KEL_STR_LEN_OTHER_EAX TVKRMD_KEL_PAD(16)
#define TVKRMD_KEL_FIELD TVKRMD_KEL_ARG(eax, 0) TVKRMD_KEL_ARG(ecx, 4) TVKRMD_KEL_ARG(esi, 8)

// The registers a stub keeps around the call: ECX and EDX, and EAX as well
// where the routine returns nothing.
#define TVKRMD_KEL_SAVE_RESULT "  pushl %ecx\n  pushl %edx\n"
#define TVKRMD_KEL_RESTORE_RESULT "  leal -8(%ebp), %esp\n  popl %edx\n  popl %ecx\n"
#define TVKRMD_KEL_SAVE_NONE "  pushl %eax\n" TVKRMD_KEL_SAVE_RESULT
#define TVKRMD_KEL_RESTORE_NONE "  leal -12(%ebp), %esp\n  popl %edx\n  popl %ecx\n  popl %eax\n"

// Routine, RESULT or NONE, operand shape.
#define TVKRMD_KEL_REGISTER_ROUTINES(X)                                                                      \
    X(_KelMove, RESULT, TVKRMD_KEL_DEST_LEN_SRC)                                                             \
    X(_KelMoveMinimum, RESULT, TVKRMD_KEL_DEST_LEN_SRC_EAX)                                                  \
    X(_KelFill, NONE, TVKRMD_KEL_DEST_LEN_BYTE)                                                              \
    X(_KelZero, NONE, TVKRMD_KEL_DEST_LEN)                                                                   \
    X(_KelStringCompareEql, RESULT, TVKRMD_KEL_STR_LEN_OTHER_EAX)                                            \
    X(_KelStringCompareEqlSameLen, RESULT, TVKRMD_KEL_STR_LEN_OTHER)                                         \
    X(_KelStringCompareEqlPadded, RESULT, TVKRMD_KEL_STR_LEN_OTHER_EAX_PAD)                                  \
    X(_KelStringCompareLss, RESULT, TVKRMD_KEL_STR_LEN_OTHER_EAX)                                            \
    X(_KelStringCompareLeq, RESULT, TVKRMD_KEL_STR_LEN_OTHER_EAX)                                            \
    X(_KelStringCompareLssSameLen, RESULT, TVKRMD_KEL_STR_LEN_OTHER)                                         \
    X(_KelStringCompareLeqSameLen, RESULT, TVKRMD_KEL_STR_LEN_OTHER)                                         \
    X(_KelStringCompareLssPadded, RESULT, TVKRMD_KEL_STR_LEN_OTHER_EAX_PAD)                                  \
    X(_KelStringCompareLeqPadded, RESULT, TVKRMD_KEL_STR_LEN_OTHER_EAX_PAD)                                  \
    X(_KelStringIndex, RESULT, TVKRMD_KEL_STR_LEN_OTHER_EAX)                                                 \
    X(_KelStringIndexChar, RESULT, TVKRMD_KEL_STR_LEN_OTHER)                                                 \
    X(_KelStringSearch, RESULT, TVKRMD_KEL_STR_LEN_OTHER_EAX)                                                \
    X(_KelStringSearchChar, RESULT, TVKRMD_KEL_STR_LEN_OTHER)                                                \
    X(_KelStringSearchMask, RESULT, TVKRMD_KEL_STR_LEN_OTHER_EAX)                                            \
    X(_KelStringVerify, RESULT, TVKRMD_KEL_STR_LEN_OTHER_EAX)                                                \
    X(_KelStringVerifyChar, RESULT, TVKRMD_KEL_STR_LEN_OTHER)                                                \
    X(_KelStringVerifyMask, RESULT, TVKRMD_KEL_STR_LEN_OTHER_EAX)                                            \
    X(_KelStringTranslate, RESULT, TVKRMD_KEL_DEST_LEN_SRC_EAX)                                              \
    X(_KelFieldExtractSigned, RESULT, TVKRMD_KEL_FIELD)                                                      \
    X(_KelFieldExtractUnsigned, RESULT, TVKRMD_KEL_FIELD)

// The stub: a frame aligned to 16 bytes for the kernel, the argument words,
// the call, the kept registers back. The export directive is the one the
// compiler writes for an exported C function.
#define TVKRMD_KEL_STUB(name, result, operands)                               \
    __asm__(".text\n"                                                        \
            ".globl _" #name "\n"                                            \
            ".def _" #name "; .scl 2; .type 32; .endef\n"                    \
            "_" #name ":\n"                                                  \
            "  pushl %ebp\n"                                                 \
            "  movl %esp, %ebp\n" TVKRMD_KEL_SAVE_##result                   \
            "  andl $-16, %esp\n"                                            \
            "  subl $32, %esp\n" operands "  call _tvkrmd_kernel" #name "\n" \
            TVKRMD_KEL_RESTORE_##result "  popl %ebp\n"                      \
            "  ret\n"                                                        \
            ".section .drectve\n"                                            \
            ".ascii \" -export:\\\"" #name "\\\"\"\n"                        \
            ".text\n");
TVKRMD_KEL_REGISTER_ROUTINES(TVKRMD_KEL_STUB)

#endif
