#!/usr/bin/env python3
"""Tests of the listing reader: loops, stack accesses, the text handed to llvm-mca and
the choice of main loop, on small listings written the way objdump prints them."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import disasm  # noqa: E402
import kernel_loops  # noqa: E402


def listing(name, body, address=0):
    """An objdump listing of one function: `body` holds 'mnemonic operands' lines, with
    {label} for the address of the line marked `label:`."""
    lines = [line.strip() for line in body.strip().splitlines()]
    labels, addr = {}, address
    for line in lines:
        if line.endswith(':'):
            labels[line[:-1]] = addr
        else:
            addr += 4
    out, addr = [f'{address:08x} <{name}>:'], address
    for line in lines:
        if line.endswith(':'):
            continue
        text = line.format(**{k: f'{v:x} <{name}+0x{v - address:x}>' for k, v in labels.items()})
        out.append(f' {addr:x}:\t{text}')
        addr += 4
    return '\n'.join(out) + '\n'


def function(body, name='f'):
    return disasm.parse(listing(name, body))[0]


def loop_text(loop):
    return [f'{i.mnemonic} {i.operands}'.strip() for i in loop.instructions()]


class LoopTest(unittest.TestCase):
    CASES = [
        # (what, listing, each way round each innermost loop: its instructions other than
        # jumps, in the order they run)
        ('a loop entered in the middle (rotated by the compiler)', '''
            xor %edx,%edx
            jmp {test}
          top:
            movdqu (%esi),%xmm0
            add $0x10,%esi
          test:
            cmp %edx,%edi
            jae {top}
            ret
        ''', [['cmp %edx,%edi', 'movdqu (%esi),%xmm0', 'add $0x10,%esi']]),
        ('a jump back from a block after the return is no loop', '''
            cmp $0x7f,%edx
            jbe {late}
          again:
            vmovdqu64 (%edi),%zmm0
            vmovdqu64 %zmm0,(%esi)
            ret
          late:
            mov $0x40,%eax
            jmp {again}
        ''', []),
        ('an if/else inside the step is two ways round', '''
          top:
            movdqu (%ecx),%xmm0
            test %ebx,%ebx
            jg {up}
            psrlq %xmm2,%xmm0
            jmp {join}
          up:
            psllq %xmm2,%xmm0
          join:
            movups %xmm0,(%esi)
            add $0x10,%ecx
            cmp %ecx,%eax
            jne {top}
            ret
        ''', [['movdqu (%ecx),%xmm0', 'test %ebx,%ebx', 'psrlq %xmm2,%xmm0', 'movups %xmm0,(%esi)',
               'add $0x10,%ecx', 'cmp %ecx,%eax'],
              ['movdqu (%ecx),%xmm0', 'test %ebx,%ebx', 'psllq %xmm2,%xmm0', 'movups %xmm0,(%esi)',
               'add $0x10,%ecx', 'cmp %ecx,%eax']]),
        ('only the inner of two nested loops', '''
          outer:
            mov %esi,%eax
          inner:
            pxor (%eax),%xmm0
            add $0x10,%eax
            cmp %eax,%edx
            jne {inner}
            add $0x40,%esi
            cmp %esi,%edi
            jne {outer}
            ret
        ''', [['pxor (%eax),%xmm0', 'add $0x10,%eax', 'cmp %eax,%edx']]),
        ('an early exit leaves the loop', '''
          top:
            movdqu (%esi),%xmm0
            ptest %xmm0,%xmm0
            jne {found}
            add $0x10,%esi
            cmp %esi,%edi
            jne {top}
            xor %eax,%eax
            ret
          found:
            mov $0x1,%eax
            ret
        ''', [['movdqu (%esi),%xmm0', 'ptest %xmm0,%xmm0', 'add $0x10,%esi', 'cmp %esi,%edi']]),
    ]

    def test_ways_round(self):
        for what, body, expected in self.CASES:
            with self.subTest(what):
                ways = [[t for t, i in zip(loop_text(loop), loop.instructions()) if not i.is_jump()]
                        for loop in function(body).innermost_loops()]
                self.assertEqual(sorted(ways), sorted(expected))


class StackTest(unittest.TestCase):
    CASES = [
        # (what, prologue, loop body, how many loop instructions touch the stack)
        ('spill slots at the stack pointer', 'sub $0x20,%esp',
         'movups %xmm3,0x10(%esp)\nmovdqu 0x10(%esp),%xmm3\npxor (%edx),%xmm0', 2),
        ('arguments through the frame pointer', 'push %ebp\nmov %esp,%ebp',
         'mov 0xc(%ebp),%ebx\nmovdqu (%ebx),%xmm0', 1),
        ('%ebp as a plain register when no frame was made', 'push %ebp\nmov 0x8(%esp),%ebp',
         'movdqu (%ebp),%xmm0\nmovdqu 0x10(%ebp),%xmm1', 0),
        ('a register pointed into the frame', 'lea 0x4(%esp),%ecx\nand $0xfffffff0,%esp',
         'mov (%ecx),%eax\nmovdqu (%eax),%xmm0', 1),
        ('a frame pointer register reused for data', 'lea 0x10(%esp),%ecx\nmov 0x4(%ecx),%ecx',
         'movdqu (%ecx),%xmm0', 0),
        ('push and pop in the loop', '', 'push %esi\npop %esi', 2),
        ('popcnt is no pop', '', 'popcnt %eax,%edx\ntzcnt %eax,%ecx', 0),
        ('the red zone on x86_64', '', 'movaps %xmm3,-0x18(%rsp)\nmovdqu (%rdi),%xmm0', 1),
    ]

    def test_frame_pointer_after_an_early_return(self):
        # The epilogue of one path comes before the loop in the listing; the loop is
        # reached only from the code that made the frame.
        f = function('''
            push %ebp
            mov %esp,%ebp
            cmpl $0xff,0xc(%ebp)
            ja {big}
            pop %ebp
            ret
          big:
            mov 0x8(%ebp),%edx
          top:
            vpor (%edx),%ymm0,%ymm0
            add $0x20,%edx
            cmp %edx,0xc(%ebp)
            jae {top}
            pop %ebp
            ret
        ''')
        (loop,) = f.innermost_loops()
        self.assertEqual([i.operands for i in loop.stack_accesses()], ['%edx,0xc(%ebp)'])

    def test_stack_accesses(self):
        for what, prologue, body, expected in self.CASES:
            with self.subTest(what):
                f = function(f'{prologue}\ntop:\n{body}\ncmp %eax,%edx\njne {{top}}\nret')
                (loop,) = f.innermost_loops()
                self.assertEqual(len(loop.stack_accesses()), expected)


class LlvmMcTextTest(unittest.TestCase):
    CASES = [
        ('jne 3b0 <f+0x60>', 'jne .L'),
        ('jmp 3b0 <f+0x60>', 'jmp .L'),
        ('call 5 <f+0x5>', 'call .L'),
        ('vmovdqu 0x70,%xmm1', 'vmovdqu 0x70,%xmm1'),
        ('vpshufb 0x0(%rip),%xmm0,%xmm0        # 252 <f+0x42>', 'vpshufb 0x0(%rip),%xmm0,%xmm0'),
        ('vmovdqu8 (%eax),%zmm0{%k1}{z}', 'vmovdqu8 (%eax),%zmm0{%k1}{z}'),
        ('ret', 'ret'),
    ]

    def test_text(self):
        # The same with a relocation objdump -r appends to the line.
        for line, expected in self.CASES:
            for suffix in ('', '\t4: R_X86_64_PC32\t.LC0-0x4'):
                with self.subTest(line=line, suffix=suffix):
                    f = disasm.parse(f'00000000 <f>:\n   0:\t{line}{suffix}\n')[0]
                    self.assertEqual(f.instructions[0].llvm_mc('.L'), expected)


class MainLoopTest(unittest.TestCase):
    KERNEL = kernel_loops.Kernel('test', 'k', 'SSE2', 'test', 'k.cpp', [r'^entry\('], 16)

    def test_follows_calls_and_tail_jumps_into_the_object(self):
        entry = listing('entry(int)', '''
            cmp $0x40,%edx
            ja {fold}
            call 0xc <entry(int)+0xc>\t9: DISP32\t_other
          fold:
            jmp 40 <helper(int)>
        ''')
        helper = listing('helper(int)', '''
          top:
            movdqu (%esi),%xmm0
            pxor %xmm0,%xmm1
            add $0x10,%esi
            cmp %esi,%edi
            jne {top}
          small:
            movdqu (%esi),%xmm0
            add $0x10,%esi
            cmp %esi,%edi
            jne {small}
            ret
        ''', address=0x40)
        functions = disasm.parse(entry + helper)
        (loop,) = kernel_loops.main_loops(functions, self.KERNEL)
        self.assertEqual(loop.function.name, 'helper(int)')
        self.assertEqual(loop_text(loop)[:2], ['movdqu (%esi),%xmm0', 'pxor %xmm0,%xmm1'])

    def test_a_missing_function_or_loop_is_an_error(self):
        with self.assertRaises(kernel_loops.TableError):
            kernel_loops.main_loops(disasm.parse(listing('other(int)', 'ret')), self.KERNEL)
        with self.assertRaises(kernel_loops.TableError):
            kernel_loops.main_loops(disasm.parse(listing('entry(int)', 'pxor %xmm0,%xmm0\nret')), self.KERNEL)


if __name__ == '__main__':
    unittest.main()
