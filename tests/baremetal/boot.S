// Entry of the test image: GRUB starts it in 32-bit protected mode with paging off
// (multiboot). The stub sets up its own segments and stack and hands over to C++;
// everything else (vector state, traps, paging) is done from there. It also holds
// the trap entry points, the way back from a trap to a recoverable call, and the
// thunk that calls DLL code with a given stack misalignment.
        .set MULTIBOOT_MAGIC, 0x1BADB002
        .set MULTIBOOT_FLAGS, 0x3               // modules page aligned, memory map wanted
        .set STACK_BYTES, 0x40000

        .section .multiboot, "a"
        .align 4
        .long MULTIBOOT_MAGIC, MULTIBOOT_FLAGS, -(MULTIBOOT_MAGIC + MULTIBOOT_FLAGS)

        .section .rodata
        .align 8
gdt:    .quad 0                                 // null
        .quad 0x00CF9A000000FFFF                // 0x08: flat 32-bit code, ring 0
        .quad 0x00CF92000000FFFF                // 0x10: flat data
gdt_end:
gdt_pointer:
        .word gdt_end - gdt - 1
        .long gdt

        .text
        .globl _start
_start:
        cli
        cld
        mov $stack_top, %esp
        lgdt gdt_pointer                        // GRUB's GDT may lie anywhere
        ljmp $0x08, $1f
1:      mov $0x10, %ecx
        mov %ecx, %ds
        mov %ecx, %es
        mov %ecx, %fs
        mov %ecx, %gs
        mov %ecx, %ss
        push %ebx                               // multiboot information
        push %eax                               // multiboot magic
        call ImageMain
2:      hlt
        jmp 2b

// Traps 0..31: each pushes an error code (0 where the CPU pushes none) and its vector,
// then the common part saves the registers and calls HandleTrap(TrapFrame*).
        .macro TRAP vector, cpu_pushes_code
trap_\vector:
        .if \cpu_pushes_code == 0
        push $0
        .endif
        push $\vector
        jmp trap_common
        .endm
        TRAP 0,0
        TRAP 1,0
        TRAP 2,0
        TRAP 3,0
        TRAP 4,0
        TRAP 5,0
        TRAP 6,0
        TRAP 7,0
        TRAP 8,1
        TRAP 9,0
        TRAP 10,1
        TRAP 11,1
        TRAP 12,1
        TRAP 13,1
        TRAP 14,1
        TRAP 15,0
        TRAP 16,0
        TRAP 17,1
        TRAP 18,0
        TRAP 19,0
        TRAP 20,0
        TRAP 21,1
        TRAP 22,0
        TRAP 23,0
        TRAP 24,0
        TRAP 25,0
        TRAP 26,0
        TRAP 27,0
        TRAP 28,0
        TRAP 29,0
        TRAP 30,0
        TRAP 31,0

trap_common:
        pusha
        cld
        mov %esp, %eax
        push %eax
        call HandleTrap                         // returns only for a trap nobody expected
3:      hlt
        jmp 3b

        .section .rodata
        .globl kTrapEntries
        .align 4
kTrapEntries:
        .irp v,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
        .long trap_\v
        .endr

// uint32_t RecoverableCall(void (*fn)(void*), void* arg): runs fn(arg); returns 0 when
// it returns, or 1 + the vector of a trap taken inside it (ResumeAfterTrap). Calls nest:
// each keeps the enclosing call's resume point on its stack and puts it back on return.
        .text
        .globl RecoverableCall
RecoverableCall:
        push %ebp
        push %ebx
        push %esi
        push %edi
        pushl recover_esp
        mov %esp, recover_esp
        mov 28(%esp), %edx
        mov 24(%esp), %eax
        push %edx
        call *%eax
        add $4, %esp
        xor %eax, %eax
recover_return:
        popl recover_esp
        pop %edi
        pop %esi
        pop %ebx
        pop %ebp
        ret

// bool TrapIsRecoverable(): whether a RecoverableCall is running.
        .globl TrapIsRecoverable
TrapIsRecoverable:
        xor %eax, %eax
        cmpl $0, recover_esp
        setne %al
        ret

// [[noreturn]] void ResumeAfterTrap(uint32_t vector): leaves the trap frame behind and
// returns 1 + vector from the innermost running RecoverableCall.
        .globl ResumeAfterTrap
ResumeAfterTrap:
        mov 4(%esp), %eax
        inc %eax
        mov recover_esp, %esp
        cld
        jmp recover_return

// uint32_t CallForeign(uintptr_t fn, const uint32_t* args, uint32_t count, uint32_t misalign):
// calls fn with the C calling convention and `count` 32-bit arguments, the stack
// pointer at the call lowered by `misalign` bytes from 16-byte alignment (0, 4, 8, 12),
// as a caller that promises only 4-byte alignment would. Returns EAX.
        .globl CallForeign
CallForeign:
        push %ebp
        mov %esp, %ebp
        push %esi
        push %edi
        mov 12(%ebp), %esi                      // args
        mov 16(%ebp), %ecx                      // count
        lea (,%ecx,4), %eax
        mov %esp, %edx
        sub %eax, %edx
        and $-16, %edx                          // where the first argument goes, aligned
        sub 20(%ebp), %edx                      // then misaligned on purpose
        mov %edx, %esp
        mov %edx, %edi
        rep movsl
        call *8(%ebp)
        lea -8(%ebp), %esp
        pop %edi
        pop %esi
        pop %ebp
        ret

        .bss
        .align 4
recover_esp:
        .long 0
        .align 16
stack_bottom:
        .skip STACK_BYTES
stack_top:

        .section .note.GNU-stack, "", @progbits
