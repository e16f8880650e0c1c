"""Functions and their instructions, read from objdump's disassembly of an object.

objdump prints each symbol as `<name>:` followed by lines `addr:<tab>mnemonic operands`
(AT&T syntax, no raw bytes with --no-show-raw-insn). This module turns that into
Function records; the checks and reports in this folder work on those.
"""
import re
import subprocess
from dataclasses import dataclass, field

_SYMBOL = re.compile(r'^[0-9a-f]+ <(?P<name>[^>]+)>:$')
_INSN = re.compile(r'^\s*(?P<addr>[0-9a-f]+):\s+(?P<text>.*)$')
# A memory operand: optional displacement, then (base[,index[,scale]]).
_MEMORY = re.compile(r'(?P<disp>-?(?:0x)?[0-9a-f]*)\((?P<base>%\w+)?(?:,(?P<index>%\w+)(?:,(?P<scale>\d))?)?\)')
_VECTOR_REG = re.compile(r'%([xyz])mm\d+')


@dataclass
class Instruction:
    address: int
    mnemonic: str
    operands: str

    def memory_bases(self):
        """The base registers of the memory operands ('%esp', '%rbp', ...)."""
        return [m.group('base') for m in _MEMORY.finditer(self.operands) if m.group('base')]

    def touches_stack(self, stack_regs=('%esp', '%ebp', '%rsp', '%rbp')):
        return any(b in stack_regs for b in self.memory_bases())

    def has_memory_operand(self):
        return bool(_MEMORY.search(self.operands)) or self.absolute_memory()

    def absolute_memory(self):
        """An operand that is a bare address (a relocated constant): `0x80,%zmm1`."""
        first = self.operands.split(',')[0].strip() if self.operands else ''
        return bool(re.fullmatch(r'(?:0x)?[0-9a-f]+', first)) and not first.startswith('$')

    def vector_width(self):
        """The widest vector register named: 16, 32 or 64 bytes, 0 when none."""
        widths = {'x': 16, 'y': 32, 'z': 64}
        return max((widths[m.group(1)] for m in _VECTOR_REG.finditer(self.operands)), default=0)

    def branch_target(self):
        """The target address of a direct jump or call, else None."""
        if not (self.mnemonic.startswith('j') or self.mnemonic.startswith('call') or self.mnemonic.startswith('loop')):
            return None
        m = re.match(r'([0-9a-f]+)\s*<', self.operands)
        return int(m.group(1), 16) if m else None


@dataclass
class Function:
    name: str
    instructions: list = field(default_factory=list)


def parse(text):
    """Functions in the order objdump printed them."""
    functions = []
    current = None
    for line in text.splitlines():
        m = _SYMBOL.match(line)
        if m:
            current = Function(m.group('name'))
            functions.append(current)
            continue
        m = _INSN.match(line)
        if m and current is not None:
            body = m.group('text').strip()
            if not body or body.startswith('(bad)') or body == '...':
                continue
            parts = body.split(None, 1)
            mnemonic = parts[0]
            operands = parts[1] if len(parts) > 1 else ''
            # Prefixes objdump prints as part of the mnemonic column ("rep stos", "lock add", "notrack jmp").
            while mnemonic in ('rep', 'repz', 'repnz', 'repe', 'repne', 'lock', 'notrack', 'bnd', 'data16', 'addr32', 'ds', 'cs') and operands:
                sub = operands.split(None, 1)
                mnemonic, operands = mnemonic + ' ' + sub[0], (sub[1] if len(sub) > 1 else '')
            operands = operands.split('#')[0].strip()
            current.instructions.append(Instruction(int(m.group('addr'), 16), mnemonic, operands))
    return functions


def disassemble(objdump, path):
    """Functions of one object or image file."""
    out = subprocess.run([objdump, '-d', '--no-show-raw-insn', '-w', path], check=True, capture_output=True, text=True)
    return parse(out.stdout)
