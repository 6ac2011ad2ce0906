// The _FI and _FII kernels on 32-bit Windows: one small assembly stub per
// exported name, generated from the tables of tvkrmd/intrinsic_families.h.
// Compiled code calls them with the operands on the x87 stack (the first
// operand deepest, a complex value as its real part below its imaginary
// part) or, for the degree functions and the integer helpers, on the
// machine stack by value, removed by the caller. A stub pushes the address
// of its adapter, a C function that reads the operands from memory, calls
// the C kernel and writes the result, and jumps to the shared body of its
// shape:
//   - x87 operands: the body pops them into memory, sets the caller's
//     registers below them aside in memory, calls the adapter, puts the
//     registers back and pushes the result (a complex result as real part,
//     then imaginary part on top);
//   - machine-stack operands with a real result: the same, the adapter
//     reading the operands where the caller put them;
//   - the integer helpers: the adapter alone, the result in EAX.
// All general registers other than a result in EAX come back unchanged,
// and so do the x87 registers below the operands.
#include <cstring>

#include "tvkrmd/intrinsic_families.h"

#if defined(_WIN32) && defined(__i386__)

namespace {

template <typename T>
inline T operand(const void *in, int k) {
    T v;
    std::memcpy(&v, static_cast<const char *>(in) + k * sizeof(T), sizeof v);
    return v;
}
inline void deliver(void *out, int k, double v) { std::memcpy(static_cast<char *>(out) + k * sizeof v, &v, sizeof v); }
inline void deliver(void *out, tvkrmd_complex16 z) {
    deliver(out, 0, z.re);
    deliver(out, 1, z.im);
}
inline void deliver_integer(void *out, int32_t v) { std::memcpy(out, &v, sizeof v); }
inline tvkrmd_complex16 complex_operand(const void *in, int k) {
    return {operand<double>(in, 2 * k), operand<double>(in, 2 * k + 1)};
}

}  // namespace

// The shared bodies. The frame, 16-byte aligned below the kept EAX, ECX and
// EDX: 0 the operand address, 4 the result address, 8 the number of x87
// registers set aside, 16..47 up to four operands, 48..63 the result,
// 64..143 the registers set aside (ten bytes each). The adapter's address
// is the word above the saved EBP (4(%ebp)), the return address the one
// above that, the caller's stack operands start at 12(%ebp).
#define TVKRMD_FI_ENTER                   \
    "  pushl %ebp\n"                      \
    "  movl %esp, %ebp\n"                 \
    "  pushl %eax\n"                      \
    "  pushl %ecx\n"                      \
    "  pushl %edx\n"                      \
    "  andl $-16, %esp\n"                 \
    "  subl $144, %esp\n"
// The caller's registers below the operands go to memory in full
// precision, top first, until FXAM finds an empty one: the kernel starts on
// an empty stack, as C code expects, under the caller's control word, and
// the exceptions it raises are flagged in the caller's status word as an
// in-line instruction's would be.
#define TVKRMD_FI_SET_ASIDE               \
    "  xorl %ecx, %ecx\n"                 \
    "1:\n"                                \
    "  fxam\n"                            \
    "  fnstsw %ax\n"                      \
    "  andw $0x4500, %ax\n"               \
    "  cmpw $0x4100, %ax\n"               \
    "  je 2f\n"                           \
    "  leal (%ecx,%ecx,4), %edx\n"        \
    "  fstpt 64(%esp,%edx,2)\n"           \
    "  incl %ecx\n"                       \
    "  cmpl $8, %ecx\n"                   \
    "  jb 1b\n"                           \
    "2:\n"                                \
    "  movl %ecx, 8(%esp)\n"
#define TVKRMD_FI_CALL(operands)          \
    "  leal " operands ", %eax\n"         \
    "  movl %eax, (%esp)\n"               \
    "  leal 48(%esp), %eax\n"             \
    "  movl %eax, 4(%esp)\n"              \
    "  call *4(%ebp)\n"
#define TVKRMD_FI_PUT_BACK                \
    "  movl 8(%esp), %ecx\n"              \
    "3:\n"                                \
    "  testl %ecx, %ecx\n"                \
    "  jz 4f\n"                           \
    "  decl %ecx\n"                       \
    "  leal (%ecx,%ecx,4), %edx\n"        \
    "  fldt 64(%esp,%edx,2)\n"            \
    "  jmp 3b\n"                          \
    "4:\n"
#define TVKRMD_FI_LEAVE                   \
    "  leal -12(%ebp), %esp\n"            \
    "  popl %edx\n"                       \
    "  popl %ecx\n"                       \
    "  popl %eax\n"                       \
    "  popl %ebp\n"                       \
    "  leal 4(%esp), %esp\n"              \
    "  ret\n"
#define TVKRMD_FI_POP(slot) "  fstpl " #slot "(%esp)\n"
#define TVKRMD_FI_PUSH(slot) "  fldl " #slot "(%esp)\n"
#define TVKRMD_FI_X87_BODY(label, pops, pushes)                                                        \
    __asm__(".text\n" label ":\n" TVKRMD_FI_ENTER pops TVKRMD_FI_SET_ASIDE TVKRMD_FI_CALL("16(%esp)") \
                TVKRMD_FI_PUT_BACK pushes TVKRMD_FI_LEAVE);

TVKRMD_FI_X87_BODY("tvkrmd_fi_x87_1_1", TVKRMD_FI_POP(16), TVKRMD_FI_PUSH(48))
TVKRMD_FI_X87_BODY("tvkrmd_fi_x87_2_1", TVKRMD_FI_POP(24) TVKRMD_FI_POP(16), TVKRMD_FI_PUSH(48))
TVKRMD_FI_X87_BODY("tvkrmd_fi_x87_2_2", TVKRMD_FI_POP(24) TVKRMD_FI_POP(16), TVKRMD_FI_PUSH(48) TVKRMD_FI_PUSH(56))
TVKRMD_FI_X87_BODY("tvkrmd_fi_x87_4_2", TVKRMD_FI_POP(40) TVKRMD_FI_POP(32) TVKRMD_FI_POP(24) TVKRMD_FI_POP(16),
                   TVKRMD_FI_PUSH(48) TVKRMD_FI_PUSH(56))
__asm__(".text\ntvkrmd_fi_stack_x87:\n" TVKRMD_FI_ENTER TVKRMD_FI_SET_ASIDE TVKRMD_FI_CALL("12(%ebp)")
            TVKRMD_FI_PUT_BACK TVKRMD_FI_PUSH(48) TVKRMD_FI_LEAVE);
// The integer helpers touch no x87 register; the result replaces the kept EAX.
__asm__(".text\ntvkrmd_fi_stack_eax:\n" TVKRMD_FI_ENTER TVKRMD_FI_CALL("12(%ebp)")
        "  movl 48(%esp), %eax\n"
        "  movl %eax, -4(%ebp)\n" TVKRMD_FI_LEAVE);

// One exported stub and its adapter: the entry, the body of its shape, the
// adapter's statement (reading `in`, writing `out`).
#define TVKRMD_FI_STUB(entry, body, ...)                                                                      \
    extern "C" void tvkrmd_fi_adapt##entry(const void *in, void *out) __asm__("tvkrmd_fi_adapt" #entry);    \
    extern "C" [[gnu::used]] void tvkrmd_fi_adapt##entry(const void *in, void *out) {                       \
        (void)in;                                                                                             \
        __VA_ARGS__;                                                                                          \
    }                                                                                                         \
    __asm__(".text\n"                                                                                         \
            ".globl _" #entry "\n"                                                                            \
            ".def _" #entry "; .scl 2; .type 32; .endef\n"                                                    \
            "_" #entry ":\n"                                                                                  \
            "  pushl $tvkrmd_fi_adapt" #entry "\n"                                                            \
            "  jmp " body "\n"                                                                                \
            ".section .drectve\n"                                                                             \
            ".ascii \" -export:\\\"" #entry "\\\"\"\n"                                                        \
            ".text\n");
#define TVKRMD_FI_STUB_PAIR(name, body, ...)                                    \
    TVKRMD_FI_STUB(_FI##name, body, deliver(out, _FI##name(__VA_ARGS__)))       \
    TVKRMD_FI_STUB(_FII##name, body, deliver(out, _FII##name(__VA_ARGS__)))
#define TVKRMD_FI_REAL_PAIR(name, body, ...)                                    \
    TVKRMD_FI_STUB(_FI##name, body, deliver(out, 0, _FI##name(__VA_ARGS__)))    \
    TVKRMD_FI_STUB(_FII##name, body, deliver(out, 0, _FII##name(__VA_ARGS__)))

#define TVKRMD_FI_X87_1 operand<double>(in, 0)
#define TVKRMD_FI_X87_2 operand<double>(in, 0), operand<double>(in, 1)

#define TVKRMD_FI_STUB_REAL_UNARY(name, ...) TVKRMD_FI_REAL_PAIR(name, "tvkrmd_fi_x87_1_1", TVKRMD_FI_X87_1)
TVKRMD_FI_LIBRARY_UNARY(TVKRMD_FI_STUB_REAL_UNARY)
TVKRMD_FI_REAL_UNARY(TVKRMD_FI_STUB_REAL_UNARY)
#define TVKRMD_FI_STUB_REAL_BINARY(name) TVKRMD_FI_REAL_PAIR(name, "tvkrmd_fi_x87_2_1", TVKRMD_FI_X87_2)
TVKRMD_FI_REAL_BINARY(TVKRMD_FI_STUB_REAL_BINARY)
#define TVKRMD_FI_STUB_COMPLEX_UNARY(name) TVKRMD_FI_STUB_PAIR(name, "tvkrmd_fi_x87_2_2", complex_operand(in, 0))
TVKRMD_FI_COMPLEX_UNARY(TVKRMD_FI_STUB_COMPLEX_UNARY)
#define TVKRMD_FI_STUB_COMPLEX_BINARY(name) \
    TVKRMD_FI_STUB_PAIR(name, "tvkrmd_fi_x87_4_2", complex_operand(in, 0), complex_operand(in, 1))
TVKRMD_FI_COMPLEX_BINARY(TVKRMD_FI_STUB_COMPLEX_BINARY)
TVKRMD_FI_REAL_PAIR(cabs, "tvkrmd_fi_x87_2_1", complex_operand(in, 0))

// The degree functions read their operands from the machine stack, in
// single or double precision.
#define TVKRMD_FI_STUB_DEGREE_UNARY(single, dbl)                                     \
    TVKRMD_FI_REAL_PAIR(single, "tvkrmd_fi_stack_x87", operand<float>(in, 0))        \
    TVKRMD_FI_REAL_PAIR(dbl, "tvkrmd_fi_stack_x87", operand<double>(in, 0))
TVKRMD_FI_DEGREE_UNARY(TVKRMD_FI_STUB_DEGREE_UNARY)
#define TVKRMD_FI_STUB_DEGREE_BINARY(single, dbl)                                                        \
    TVKRMD_FI_REAL_PAIR(single, "tvkrmd_fi_stack_x87", operand<float>(in, 0), operand<float>(in, 1))     \
    TVKRMD_FI_REAL_PAIR(dbl, "tvkrmd_fi_stack_x87", operand<double>(in, 0), operand<double>(in, 1))
TVKRMD_FI_DEGREE_BINARY(TVKRMD_FI_STUB_DEGREE_BINARY)

TVKRMD_FI_STUB(_FIdprod, "tvkrmd_fi_x87_2_1", deliver(out, 0, _FIdprod(TVKRMD_FI_X87_2)))
#define TVKRMD_FI_INT(k) operand<int32_t>(in, k)
TVKRMD_FI_STUB(_FIibits1, "tvkrmd_fi_stack_eax",
               deliver_integer(out, _FIibits1(TVKRMD_FI_INT(0), TVKRMD_FI_INT(1), TVKRMD_FI_INT(2))))
TVKRMD_FI_STUB(_FIibits2, "tvkrmd_fi_stack_eax",
               deliver_integer(out, _FIibits2(TVKRMD_FI_INT(0), TVKRMD_FI_INT(1), TVKRMD_FI_INT(2))))
TVKRMD_FI_STUB(_FIibits4, "tvkrmd_fi_stack_eax",
               deliver_integer(out, _FIibits4(TVKRMD_FI_INT(0), TVKRMD_FI_INT(1), TVKRMD_FI_INT(2))))
TVKRMD_FI_STUB(_FIizext, "tvkrmd_fi_stack_eax", deliver_integer(out, _FIizext(TVKRMD_FI_INT(0), TVKRMD_FI_INT(1))))
TVKRMD_FI_STUB(_FIjzext, "tvkrmd_fi_stack_eax", deliver_integer(out, _FIjzext(TVKRMD_FI_INT(0), TVKRMD_FI_INT(1))))

#endif
