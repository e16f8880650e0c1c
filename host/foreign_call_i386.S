/* uint64_t host_call_foreign(uint32_t fn, const uint32_t* slots, uint32_t count,
 *                            double* st0Out, uint32_t controlWord)
 * Copies `count` 32-bit slots onto a stack that is 4-byte but not 16-byte aligned,
 * calls fn with the given x87 control word loaded, restores the caller's control
 * word and stack (so cdecl and stdcall callees both work), and returns edx:eax.
 * If st0Out is not null the callee's st(0) is popped into it. */
        .text
        .globl  host_call_foreign
        .type   host_call_foreign, @function
host_call_foreign:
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
        andl    $-16, %esp
        subl    $4, %esp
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
        .size   host_call_foreign, .-host_call_foreign
        .section .note.GNU-stack,"",@progbits
