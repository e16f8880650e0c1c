#!/usr/bin/env python3
"""Fails when a function stores or loads a vector at a stack slot with an instruction
that needs the slot aligned, without first aligning its own stack.

32-bit Windows promises a called function only 4-byte stack alignment. A function
that keeps 16-, 32- or 64-byte values on its stack must align its frame itself (an
`and $-N, %esp` in its prologue) before it uses an access that faults when the
address is not a multiple of the vector's size: the aligned moves (movaps, movdqa,
vmovdqa64, ...), every legacy-SSE instruction with a 16-byte memory operand other
than the explicitly unaligned or narrow ones, and fxsave/xsave.

Usage: stack_alignment.py OBJDUMP OBJECT...   (prints each finding; exit 1 if any)
(an OBJECT argument may hold several paths separated by ';')
"""
import re
import sys

import disasm

# VEX/EVEX instructions fault on a misaligned operand only in these forms.
_ALIGNED_VEX = {'vmovaps', 'vmovapd', 'vmovdqa', 'vmovdqa32', 'vmovdqa64', 'vmovntdq', 'vmovntps', 'vmovntpd',
                'vmovntdqa'}
# Legacy-SSE instructions with a memory operand that need no alignment: unaligned moves,
# scalar and partial (8-byte or narrower) accesses.
_UNALIGNED_SSE = {'movups', 'movupd', 'movdqu', 'lddqu', 'movss', 'movsd', 'movd', 'movq', 'movlps', 'movhps',
                  'movlpd', 'movhpd', 'movddup', 'pinsrb', 'pinsrw', 'pinsrd', 'pinsrq', 'pextrb', 'pextrw',
                  'pextrd', 'pextrq', 'extractps', 'insertps', 'cvtps2pd', 'cvtdq2pd', 'cvtpi2ps', 'cvtpi2pd',
                  'movntss', 'movntsd', 'movntq', 'maskmovdqu', 'pmovzxbw', 'pmovzxbd', 'pmovzxbq', 'pmovzxwd',
                  'pmovzxwq', 'pmovzxdq', 'pmovsxbw', 'pmovsxbd', 'pmovsxbq', 'pmovsxwd', 'pmovsxwq', 'pmovsxdq'}
_STATE_SAVES = {'fxsave': 16, 'fxrstor': 16, 'xsave': 64, 'xrstor': 64, 'xsaveopt': 64, 'xsavec': 64, 'xsaves': 64}
_REALIGN = re.compile(r'^\$0x(ffffff[0-9a-f]0),%esp$')


def required_alignment(insn):
    """The alignment a memory operand of this instruction must have, 0 when none."""
    name = insn.mnemonic
    if name in _STATE_SAVES:
        return _STATE_SAVES[name]
    width = insn.vector_width()
    if width == 0:
        return 0
    if name.startswith('v'):
        return width if name in _ALIGNED_VEX else 0
    if name in _UNALIGNED_SSE:
        return 0
    # Scalar single/double forms (addss, ucomisd, cvtss2sd, roundsd, ...) read 4 or 8 bytes.
    if re.search(r'(ss|sd)$', name) or name.startswith(('cvtsi2', 'cvtss', 'cvtsd', 'cvttss', 'cvttsd')):
        return 0
    return 16


def findings(function):
    """(instruction, needed alignment, frame alignment) for each unsafe stack access."""
    frame = 4
    out = []
    for insn in function.instructions:
        if insn.mnemonic.startswith('and'):
            m = _REALIGN.match(insn.operands)
            if m:
                frame = max(frame, (~int(m.group(1), 16) & 0xFFFFFFFF) + 1)
                continue
        if not insn.touches_stack(('%esp', '%ebp')):
            continue
        need = required_alignment(insn)
        if need > frame:
            out.append((insn, need, frame))
    return out


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    # CMake hands over lists of objects joined by ';'.
    objdump, objects = argv[1], [p for arg in argv[2:] for p in arg.split(';') if p]
    bad = 0
    for path in objects:
        for function in disasm.disassemble(objdump, path):
            for insn, need, frame in findings(function):
                bad += 1
                print(f'{path}: {function.name}+0x{insn.address:x}: {insn.mnemonic} {insn.operands} '
                      f'needs a {need}-byte aligned stack slot; the frame is only {frame}-byte aligned')
    print(f'stack alignment: {len(objects)} objects, {bad} unaligned vector stack accesses')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
