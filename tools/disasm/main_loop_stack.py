#!/usr/bin/env python3
"""Fails when the main loop of a SIMD kernel of one DLL reads or writes the stack.

32-bit code has eight vector registers; where a kernel's main loop needs more, the
compiler keeps values in stack slots and every pass stores and reloads them. The
kernels are written so that their main loops fit the register file: this check holds
them to it, on the objects that are linked into the DLL. Which kernels belong to which
DLL, and how their main loops are found, is in kernel_loops.py; a kernel whose object,
function or loop cannot be found fails too, so the table cannot go stale quietly.

What counts as the stack is what the function's own stack and frame pointers (and
registers it points into its frame) address; memory reached through a pointer it was
given, such as a caller's variable passed by reference, is not recognised. The kernels
keep such variables in local copies for their loops.

Usage: main_loop_stack.py OBJDUMP DLL OBJECT...   (prints each finding; exit 1 if any)
(an OBJECT argument may hold several paths separated by ';')
"""
import sys

import disasm
import kernel_loops


def findings(objdump, dll, objects):
    """(kernel, problem) pairs, and the number of kernels checked."""
    problems = []
    checked = 0
    listings = {}
    for kernel in kernel_loops.KERNELS:
        if kernel.dll != dll or not kernel.simd:
            continue
        checked += 1
        try:
            path = kernel_loops.object_for(kernel, objects)
            if path is None:
                problems.append((kernel, f'no object built from {kernel.source} is linked into {dll}'))
                continue
            if path not in listings:
                listings[path] = disasm.disassemble(objdump, path, demangle=True)
            seen = set()
            for loop in kernel_loops.main_loops(listings[path], kernel):
                for insn in loop.stack_accesses():
                    if (loop.function.name, insn.address) in seen:
                        continue  # on more than one way round the loop
                    seen.add((loop.function.name, insn.address))
                    problems.append((kernel, f'{loop.function.name}+0x{insn.address - loop.function.start():x}: '
                                             f'{insn.mnemonic} {insn.operands}'))
        except kernel_loops.TableError as e:
            problems.append((kernel, str(e)))
    return problems, checked


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    objdump, dll = argv[1], argv[2]
    objects = [p for arg in argv[3:] for p in arg.split(';') if p]
    problems, checked = findings(objdump, dll, objects)
    for kernel, problem in problems:
        print(f'{kernel.label()} [{kernel.tier}]: {problem}')
    print(f'main loops of {dll}: {checked} SIMD kernels, {len(problems)} stack accesses or missing loops')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
