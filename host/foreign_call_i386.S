/* uint64_t host_call_foreign(uint32_t fn, const uint32_t* slots, uint32_t count,
 *                            double* st0Out, uint32_t controlWord, uint32_t misalign)
 * Copies `count` 32-bit slots onto the stack so that the stack pointer at the call
 * (the address of the first slot) is `misalign` bytes above a 16-byte boundary
 * (0, 4, 8 or 12: 32-bit Windows promises no more than 4-byte alignment), calls fn
 * with the given x87 control word loaded, restores the caller's control word and
 * stack (so cdecl and stdcall callees both work), and returns edx:eax.
 * If st0Out is not null the callee's st(0) is popped into it. */
/* C names carry a leading underscore in Windows object files, and COFF has no
 * symbol types or sizes. */
#ifdef _WIN32
#define HOST_CALL_FOREIGN _host_call_foreign
#else
#define HOST_CALL_FOREIGN host_call_foreign
#endif
        .text
        .globl  HOST_CALL_FOREIGN
#ifndef _WIN32
        .type   HOST_CALL_FOREIGN, @function
#endif
HOST_CALL_FOREIGN:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %esi
        pushl   %edi
        pushl   %ebx
        subl    $4, %esp
        fnstcw  -16(%ebp)
        movl    24(%ebp), %eax
        movw    %ax, -14(%ebp)
        movl    16(%ebp), %ecx
        movl    12(%ebp), %esi
        leal    0(,%ecx,4), %eax
        subl    %eax, %esp
        subl    $16, %esp
        andl    $-16, %esp
        movl    28(%ebp), %eax
        andl    $12, %eax
        addl    %eax, %esp
        movl    %esp, %edi
        cld
        rep movsl
        fldcw   -14(%ebp)
        call    *8(%ebp)
        fldcw   -16(%ebp)
        movl    20(%ebp), %ecx
        testl   %ecx, %ecx
        jz      1f
        fstpl   (%ecx)
1:
        leal    -12(%ebp), %esp
        popl    %ebx
        popl    %edi
        popl    %esi
        popl    %ebp
        ret
#ifndef _WIN32
        .size   HOST_CALL_FOREIGN, .-HOST_CALL_FOREIGN
        .section .note.GNU-stack,"",@progbits
#endif
