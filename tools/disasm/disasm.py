"""Functions and their instructions, read from objdump's disassembly of an object.

objdump prints each symbol as `<name>:` followed by lines `addr:<tab>mnemonic operands`
(AT&T syntax, no raw bytes with --no-show-raw-insn). This module turns that into
Function records; the checks and reports in this folder work on those.

Loops are the natural loops of each function's flow graph: basic blocks split at
every branch and branch target, an edge from a block to one that dominates it (every
path from the entry passes it) closes a loop, and the body is the header and every
block on a path from the header to the back edge, wherever the compiler placed it. A
loop is reported as each way round it: a step with an if/else inside (or copied by the
compiler for two cases) gives one Loop record per arm, its blocks in the order they
run. Jumps through registers are not followed.

Stack accesses are the memory operands based on the stack pointer, on the frame
pointer once a function has made one (`mov %esp,%ebp`), or on a register the function
pointed into its frame (`lea 0x4(%esp),%ecx`), followed along the flow graph; push,
pop, call, ret and leave count too.
"""
import re
import subprocess
from dataclasses import dataclass, field

_SECTION = re.compile(r'^Disassembly of section (?P<name>\S+):$')
_SYMBOL = re.compile(r'^[0-9a-f]+ <(?P<name>.+)>:$')
_INSN = re.compile(r'^\s*(?P<addr>[0-9a-f]+):\s+(?P<text>.*)$')
# A relocation objdump -r -w appends to the instruction it applies to: `\t7: R_X86_64_PC32\t.LC0-0x4`.
_RELOCATION = re.compile(r'\t[0-9a-f]+: (?P<type>\S+)\t(?P<symbol>.*)$')
# A memory operand: optional displacement, then (base[,index[,scale]]).
_MEMORY = re.compile(r'(?P<disp>-?(?:0x)?[0-9a-f]*)\((?P<base>%\w+)?(?:,(?P<index>%\w+)(?:,(?P<scale>\d))?)?\)')
_VECTOR_REG = re.compile(r'%([xyz])mm\d+')
_MASK_REG = re.compile(r'%k[0-7]\b')
_PREFIXES = ('rep', 'repz', 'repnz', 'repe', 'repne', 'lock', 'notrack', 'bnd', 'data16', 'addr32', 'ds', 'cs')
# Instructions that use the stack without naming it.
_IMPLICIT_STACK = re.compile(r'^((push|pop)([lwq]|f[lwq]?|a|ad)?|call\w*|ret\w*|leave\w*|enter\w*)$')
# Instructions whose last register operand is read, not written.
_NO_WRITE = re.compile(r'^(cmp\w*|test\w*|bt[lwq]?|v?u?comis[sd]|v?ptest|vtestp[sd]|kortest\w|ktest\w|push\w*|j\w+|'
                       r'call\w*|ret\w*|nop\w*)$')


def _family(reg):
    """The general register a name belongs to ('%cl', '%ecx', '%rcx' -> 'c'; '%r9d' -> 'r9'),
    or None for other registers."""
    name = reg.lstrip('%')
    m = re.fullmatch(r'[re]?([abcd])x|([abcd])[lh]', name)
    if m:
        return m.group(1) or m.group(2)
    m = re.fullmatch(r'[re]?(si|di|bp|sp)l?', name)
    if m:
        return m.group(1)
    m = re.fullmatch(r'(r\d+)[dwb]?', name)
    return m.group(1) if m else None


def split_operands(operands):
    """The operands, split at the commas that are not inside parentheses or braces."""
    out, depth, start = [], 0, 0
    for i, ch in enumerate(operands):
        if ch in '({':
            depth += 1
        elif ch in ')}':
            depth -= 1
        elif ch == ',' and depth == 0:
            out.append(operands[start:i].strip())
            start = i + 1
    if operands.strip():
        out.append(operands[start:].strip())
    return out


@dataclass
class Instruction:
    address: int
    mnemonic: str
    operands: str
    relocation: str = None  # the symbol a relocation of the instruction names, if any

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

    def is_vector(self):
        """Names a vector or mask register."""
        return bool(_VECTOR_REG.search(self.operands) or _MASK_REG.search(self.operands))

    def base_mnemonic(self):
        """The mnemonic without prefixes ('notrack jmp' -> 'jmp')."""
        return self.mnemonic.split()[-1]

    def is_call(self):
        return self.base_mnemonic().startswith('call')

    def is_jump(self):
        name = self.base_mnemonic()
        return name.startswith('j') or name.startswith('loop')

    def branch_target(self):
        """The target address of a direct jump or call, else None (also when a relocation
        still has to fill it in: the address objdump shows is then a placeholder)."""
        if not (self.is_jump() or self.is_call()) or self.relocation is not None:
            return None
        m = re.match(r'([0-9a-f]+)\s*<', self.operands)
        return int(m.group(1), 16) if m else None

    def implicit_stack(self):
        return bool(_IMPLICIT_STACK.match(self.base_mnemonic()))

    def written_register(self):
        """The general register family the instruction writes as its last operand, or None."""
        ops = split_operands(self.operands)
        if not ops or _NO_WRITE.match(self.base_mnemonic()):
            return None
        last = ops[-1]
        return _family(last) if re.fullmatch(r'%\w+', last) else None

    def llvm_mc(self, label):
        """The instruction as llvm-mc reads it, direct branches and calls aimed at `label`."""
        if (self.is_jump() or self.is_call()) and re.match(r'[0-9a-f]+\s*<', self.operands):
            return f'{self.mnemonic} {label}'
        return f'{self.mnemonic} {self.operands}'.strip()


@dataclass
class Block:
    first: int  # index of the first instruction
    last: int   # index of the last one
    successors: list = field(default_factory=list)  # indices of blocks


@dataclass
class Loop:
    """One way round a loop: the blocks from the header to a back edge, in the order
    they run."""
    function: 'Function'
    header: int  # block index
    path: list   # block indices, header first

    def indices(self):
        """Instruction indices of one pass, in the order they run."""
        blocks = self.function.blocks()
        return [i for b in self.path for i in range(blocks[b].first, blocks[b].last + 1)]

    def instructions(self):
        return [self.function.instructions[i] for i in self.indices()]

    def vector_instructions(self):
        return sum(1 for insn in self.instructions() if insn.is_vector())

    def vector_bytes(self):
        """The register bytes the pass's vector instructions work on (16 for each on
        128-bit registers, 64 on 512-bit ones; mask-register instructions count 0)."""
        return sum(insn.vector_width() for insn in self.instructions() if insn.is_vector())

    def stack_accesses(self):
        """The instructions of the pass that read or write the stack."""
        flags = self.function.stack_flags()
        return [self.function.instructions[i] for i in self.indices() if flags[i]]

    def start(self):
        """Address of the header."""
        return self.function.instructions[self.function.blocks()[self.header].first].address


@dataclass
class Function:
    name: str
    section: str = ''
    instructions: list = field(default_factory=list)
    _stack_flags: list = None
    _blocks: list = None

    def start(self):
        return self.instructions[0].address if self.instructions else None

    def _successor_addresses(self, insn):
        """Where control goes after insn, within or outside the function; None for the
        next instruction."""
        name = insn.base_mnemonic()
        if name.startswith('ret') or name in ('ud2', 'hlt'):
            return []
        target = insn.branch_target()
        if insn.is_jump():
            if target is None:
                # through a register or a table, or to another object: not followed
                return [] if name.startswith('jmp') else [None]
            return [target] if name.startswith('jmp') else [target, None]
        return [None]

    def blocks(self):
        """Basic blocks in address order; block 0 is the entry."""
        if self._blocks is None:
            index = {insn.address: i for i, insn in enumerate(self.instructions)}
            leaders = {0} if self.instructions else set()
            for i, insn in enumerate(self.instructions):
                succ = self._successor_addresses(insn)
                if succ != [None]:
                    leaders.add(i + 1)
                    leaders.update(index[a] for a in succ if a is not None and a in index)
            leaders = sorted(l for l in leaders if l < len(self.instructions))
            block_of = {}
            blocks = []
            for n, first in enumerate(leaders):
                last = (leaders[n + 1] if n + 1 < len(leaders) else len(self.instructions)) - 1
                blocks.append(Block(first, last))
                block_of[first] = n
            for n, block in enumerate(blocks):
                for a in self._successor_addresses(self.instructions[block.last]):
                    if a is None:
                        if n + 1 < len(blocks):
                            block.successors.append(n + 1)
                    elif a in index and index[a] in block_of:
                        block.successors.append(block_of[index[a]])
            self._blocks = blocks
        return self._blocks

    def _dominators(self):
        """For each block reachable from the entry, the set of blocks that dominate it."""
        blocks = self.blocks()
        if not blocks:
            return {}
        reach, todo = {0}, [0]
        while todo:
            for s in blocks[todo.pop()].successors:
                if s not in reach:
                    reach.add(s)
                    todo.append(s)
        preds = {b: [] for b in reach}
        for b in reach:
            for s in blocks[b].successors:
                preds[s].append(b)
        dom = {b: set(reach) for b in reach}
        dom[0] = {0}
        changed = True
        while changed:
            changed = False
            for b in sorted(reach - {0}):
                new = set.intersection(*(dom[p] for p in preds[b])) | {b} if preds[b] else {b}
                if new != dom[b]:
                    dom[b], changed = new, True
        return dom

    def natural_loops(self):
        """{header block: body blocks}: every block on a path from the header to a block
        that jumps (or falls) back to it, the header dominating that block."""
        blocks = self.blocks()
        dom = self._dominators()
        preds = {}
        for b in dom:
            for s in blocks[b].successors:
                preds.setdefault(s, []).append(b)
        bodies = {}
        for b in sorted(dom):
            for h in blocks[b].successors:
                if h in dom[b]:  # b -> h is a back edge
                    body = bodies.setdefault(h, {h})
                    todo = [b]
                    while todo:
                        x = todo.pop()
                        if x not in body:
                            body.add(x)
                            todo.extend(preds.get(x, []))
        return bodies

    def innermost_loops(self, max_paths=256):
        """Every way round every innermost loop (one that holds no other loop's header), as
        Loop records. A step the compiler wrote as two arms (an if/else inside the loop,
        or copies of the step for two cases) is two ways round."""
        blocks = self.blocks()
        bodies = self.natural_loops()
        out = []
        for h, body in sorted(bodies.items()):
            if any(other != h and other in body for other in bodies):
                continue
            paths = []
            stack = [[h]]
            while stack and len(paths) <= max_paths:
                path = stack.pop()
                for s in blocks[path[-1]].successors:
                    if s == h:
                        paths.append(path)
                    elif s in body and s not in path:
                        stack.append(path + [s])
            if len(paths) > max_paths:  # too many ways round: the whole body in address order
                paths = [sorted(body)]
            out.extend(Loop(self, h, path) for path in sorted(paths))
        return out

    def local_callees(self):
        """Addresses this function calls or tail-jumps to outside itself, in its own section."""
        own = {insn.address for insn in self.instructions}
        out = []
        for insn in self.instructions:
            target = insn.branch_target()
            if target is None:
                continue
            if insn.is_call() or (insn.base_mnemonic().startswith('jmp') and target not in own):
                if target != self.start():
                    out.append(target)
        return out

    def stack_flags(self):
        """For each instruction, whether it accesses the stack (see the module's notes)."""
        if self._stack_flags is None:
            blocks = self.blocks()
            # Which registers may point into the frame on entry to each block: the union
            # over the blocks that lead there, until nothing changes.
            entry = [{'sp'} for _ in blocks]
            changed = True
            while changed:
                changed = False
                for n, block in enumerate(blocks):
                    stack = set(entry[n])
                    for insn in self.instructions[block.first:block.last + 1]:
                        self._track(insn, stack)
                    for s in block.successors:
                        if not stack <= entry[s]:
                            entry[s] |= stack
                            changed = True
            flags = [False] * len(self.instructions)
            for n, block in enumerate(blocks):
                stack = set(entry[n])
                for i in range(block.first, block.last + 1):
                    insn = self.instructions[i]
                    bases = {_family(b) for b in insn.memory_bases()}
                    flags[i] = insn.implicit_stack() or bool(bases & stack)
                    self._track(insn, stack)
            self._stack_flags = flags
        return self._stack_flags

    @staticmethod
    def _track(insn, stack):
        name = insn.base_mnemonic()
        if insn.is_call():
            stack -= {'a', 'c', 'd'}
            return
        if name in ('cltd', 'cqto', 'cdq', 'cqo'):
            stack.discard('d')
            return
        reg = insn.written_register()
        if reg is None or reg == 'sp':
            return
        ops = split_operands(insn.operands)
        source = ops[0] if ops else ''
        if name.startswith('lea'):
            m = _MEMORY.search(source)
            points_in = bool(m and m.group('base') and _family(m.group('base')) in stack and not m.group('index'))
        elif name.startswith('mov') and re.fullmatch(r'%\w+', source):
            points_in = _family(source) in stack
        elif name.startswith(('add', 'sub', 'and')) and source.startswith('$'):
            points_in = reg in stack  # still a pointer into the frame
        else:
            points_in = False
        if points_in:
            stack.add(reg)
        else:
            stack.discard(reg)


def parse(text):
    """Functions in the order objdump printed them."""
    functions = []
    current = None
    section = ''
    for line in text.splitlines():
        m = _SECTION.match(line)
        if m:
            section, current = m.group('name'), None
            continue
        m = _SYMBOL.match(line)
        if m:
            current = Function(m.group('name'), section)
            functions.append(current)
            continue
        m = _INSN.match(line)
        if m and current is not None:
            body = m.group('text')
            relocation = _RELOCATION.search(body)
            if relocation:
                body = body[:relocation.start()]
            body = body.strip()
            if not body or body.startswith('(bad)') or body == '...':
                continue
            parts = body.split(None, 1)
            mnemonic = parts[0]
            operands = parts[1] if len(parts) > 1 else ''
            # Prefixes objdump prints as part of the mnemonic column ("rep stos", "lock add", "notrack jmp").
            while mnemonic.split()[-1] in _PREFIXES and operands:
                sub = operands.split(None, 1)
                mnemonic, operands = mnemonic + ' ' + sub[0], (sub[1] if len(sub) > 1 else '')
            operands = operands.split('#')[0].strip()
            current.instructions.append(Instruction(int(m.group('addr'), 16), mnemonic, operands,
                                                    relocation.group('symbol') if relocation else None))
    return functions


def disassemble(objdump, path, demangle=False):
    """Functions of one object or image file (with C++ names demangled if asked)."""
    args = [objdump, '-d', '-r', '--no-show-raw-insn', '-w'] + (['-C'] if demangle else []) + [path]
    out = subprocess.run(args, check=True, capture_output=True, text=True)
    return parse(out.stdout)
