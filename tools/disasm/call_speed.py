"""Estimated cycles of one call of each kernel at a few sizes, 32-bit beside x86_64.

A call's path is taken from running it: call_trace (tools/disasm/call_trace.cpp)
single-steps the kernel's entry function with the processor's trap flag, in the x86_64
build of the kernels and in the shipped 32-bit DLL, and lists every instruction run.
The instructions are looked up in the disassembly (x86_64: the call_trace program
itself, which links the kernel objects; 32-bit: the DLL's objects, placed by the DLL's
link map), cut to the entry function's call (what it calls included, up to its return)
and handed to llvm-mca as one straight run, repeated, so that the estimate is the
cost of one call among many, as a benchmark loop makes them. Each call runs twice and
the second is used, so that work done on first use does not count.

What a call gets as arguments comes from kernel_loops.CALLS, by kernel; the entry
function is the kernel's first entry expression.
"""
import os
import re
import subprocess

import disasm
import kernel_loops

SIZES = (16, 64, 256)


class TraceError(Exception):
    """A kernel could not be called or its trace not read."""


class _Listing:
    """Instructions by address, each with the address of the one after it."""

    def __init__(self):
        self.at = {}

    def add(self, functions, offset=0):
        for f in functions:
            insns = f.instructions
            for i, insn in enumerate(insns):
                following = insns[i + 1].address + offset if i + 1 < len(insns) else None
                self.at[insn.address + offset] = (insn, following)


def _cut(addresses, entry, listing):
    """The instructions of the call of `entry` in a trace: from its first instruction to
    the return that leaves it. Addresses that no listing holds (code outside the kernel
    objects, such as an import thunk) are left out."""
    try:
        start = addresses.index(entry)
    except ValueError:
        raise TraceError(f'the trace never reaches 0x{entry:x}')
    out = []
    depth = 0
    for i in range(start, len(addresses)):
        found = listing.at.get(addresses[i])
        if found is None:
            continue
        insn, following = found
        out.append(insn)
        if insn.is_call():
            nxt = addresses[i + 1] if i + 1 < len(addresses) else None
            if nxt != following:  # the callee's instructions are in the trace
                depth += 1
        elif insn.base_mnemonic().startswith('ret'):
            if depth == 0:
                return out
            depth -= 1
    raise TraceError(f'the call of 0x{entry:x} does not return within the trace')


class _X86_64:
    """The x86_64 kernels, linked into the call_trace program of the native build."""

    triple = 'x86_64-unknown-linux-gnu'

    def __init__(self, native):
        self.program = os.path.join(native, 'tools', 'disasm', 'call_trace')
        if not os.path.exists(self.program):
            raise TraceError(f'{self.program} is not built')
        self.functions = disasm.disassemble('objdump', self.program, demangle=True)
        self.listing = _Listing()
        self.listing.add(self.functions)
        out = subprocess.run(['nm', '-C', '--defined-only', self.program], check=True, capture_output=True, text=True).stdout
        self.symbols = {}
        for line in out.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3:
                self.symbols.setdefault(parts[2], int(parts[0], 16))

    def entry(self, kernel):
        for f in self.functions:
            if re.search(kernel.entries[0], f.name):
                return f.start()
        raise TraceError(f'no function matches {kernel.entries[0]}')

    def symbol(self, name):
        if name not in self.symbols:
            raise TraceError(f'no symbol {name}')
        return self.symbols[name]

    def run(self, lines, dll):
        return subprocess.run([self.program], input=lines, capture_output=True, text=True)


class _I386:
    """The shipped DLLs: their objects placed by the link map, called in call_trace of the
    host32 build (directly where this machine runs i386 programs, else under qemu-i386)."""

    triple = 'i686-unknown-linux-gnu'

    def __init__(self, win32, host32, dist, objects):
        self.win32, self.dist, self.objects = win32, dist, objects
        self.program = os.path.join(host32, 'tools', 'disasm', 'call_trace')
        if not os.path.exists(self.program):
            raise TraceError(f'{self.program} is not built')
        self.maps = {}
        self.listings = {}
        self.functions = {}

    def _map(self, dll):
        """(image base, {(object file name, section): address}, {symbol: address}) of a DLL."""
        if dll not in self.maps:
            path = os.path.join(self.win32, 'link-maps', f'{dll}.map')
            if not os.path.exists(path):
                raise TraceError(f'{path} is missing (the win32 build writes it)')
            base, sections, symbols = None, {}, {}
            pending = None
            for line in open(path, encoding='utf-8', errors='replace'):
                m = re.match(r'\s+0x([0-9a-f]+)\s+__image_base__ = 0x([0-9a-f]+)', line)
                if m:
                    base = int(m.group(2), 16)
                m = re.match(r'^ (\.\S+)\s*$', line)
                if m:
                    pending = m.group(1)
                    continue
                m = re.match(r'^ (\.\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)\s*$', line)
                if m and (m.group(1) or pending):
                    section = m.group(1) or pending
                    name = re.sub(r'^.*\(|\)$', '', m.group(4))
                    sections.setdefault((os.path.basename(name), section), int(m.group(2), 16))
                else:
                    m = re.match(r'^\s+0x([0-9a-f]+)\s+(\S+)\s*$', line)
                    if m:
                        symbols.setdefault(m.group(2), int(m.group(1), 16))
                pending = None
            if base is None:
                raise TraceError(f'{path}: no __image_base__')
            self.maps[dll] = (base, sections, symbols)
        return self.maps[dll]

    def _listing(self, dll):
        """Every instruction of the DLL's kernel objects, by address relative to the image."""
        if dll not in self.listings:
            base, sections, _ = self._map(dll)
            listing = _Listing()
            for path in self.objects:
                name = os.path.basename(path)
                if not any(key[0] == name for key in sections):
                    continue
                functions = disasm.disassemble('i686-w64-mingw32-objdump', path, demangle=True)
                self.functions[path] = functions
                by_section = {}
                for f in functions:
                    by_section.setdefault(f.section, []).append(f)
                for section, fs in by_section.items():
                    where = sections.get((name, section))
                    if where is not None:
                        listing.add(fs, where - base)
            self.listings[dll] = listing
        return self.listings[dll]

    def entry(self, kernel):
        base, sections, _ = self._map(kernel.dll)
        self._listing(kernel.dll)
        path = kernel_loops.object_for(kernel, self.objects)
        for f in self.functions.get(path, []):
            if re.search(kernel.entries[0], f.name):
                where = sections.get((os.path.basename(path), f.section))
                if where is None:
                    raise TraceError(f'{f.name}: section {f.section} not in the map of {kernel.dll}')
                return where - base + f.start()
        raise TraceError(f'no function matches {kernel.entries[0]}')

    def symbol(self, name, dll):
        base, _, symbols = self._map(dll)
        for candidate in (name, '_' + name):
            if candidate in symbols:
                return symbols[candidate] - base
        raise TraceError(f'no symbol {name} in the map of {dll}')

    @property
    def listing_for(self):
        return self._listing

    def run(self, lines, dll):
        # Every instruction of the DLL's kernels with the one after it, for stepping over
        # those the processor refuses (call_trace.cpp).
        skips = os.path.join(self.win32, dll, f'{dll}.skips')
        with open(skips, 'w') as f:
            for address, (_, following) in sorted(self._listing(dll).at.items()):
                if following is not None:
                    f.write(f'{address:x} {following:x}\n')
        command = [self.program, os.path.join(self.dist, f'{dll}.dll'), skips]
        # Where this machine runs i386 programs only through qemu (binfmt), its best
        # model; where it cannot start them at all, through qemu-i386 by name.
        env = dict(os.environ, QEMU_CPU=os.environ.get('QEMU_CPU', 'max'))
        try:
            return subprocess.run(command, input=lines, capture_output=True, text=True, env=env)
        except OSError:
            return subprocess.run(['qemu-i386'] + command, input=lines, capture_output=True, text=True, env=env)


def _arguments(kernel, size, resolve):
    """The call_trace argument tokens of one call, symbols resolved to addresses."""
    spec = kernel_loops.call_for(kernel)
    tokens = []
    for token in spec(size):
        kind, _, value = token.partition(':')
        tokens.append(f'sym:{resolve(value):x}' if kind == 'sym' else token)
    return tokens


def _traces(tracer, kernels, dll):
    """For each (kernel, size) of `kernels`: the instruction list of a warm call."""
    lines, keys = [], []
    entries = {}
    for kernel in kernels:
        entries[kernel.label() + kernel.tier] = tracer.entry(kernel)
        for size in SIZES:
            if isinstance(tracer, _I386):
                args = _arguments(kernel, size, lambda name: tracer.symbol(name, dll))
            else:
                args = _arguments(kernel, size, tracer.symbol)
            line = f'{entries[kernel.label() + kernel.tier]:x} ' + ' '.join(args)
            lines += [line, line]  # the second call is the one measured
            keys.append((kernel, size))
    out = tracer.run('\n'.join(lines) + '\n', dll)
    if out.returncode != 0:
        raise TraceError(f'call_trace failed ({out.returncode}): {out.stderr.strip()[-500:]}')
    calls, current = [], None
    for line in out.stdout.splitlines():
        if line.startswith('call '):
            current = []
        elif line == 'end':
            calls.append(current)
        else:
            current.append(int(line, 16))
    listing = tracer.listing_for(dll) if isinstance(tracer, _I386) else tracer.listing
    result = {}
    for i, (kernel, size) in enumerate(keys):
        result[(kernel.label(), kernel.tier, size)] = _cut(calls[2 * i + 1], entries[kernel.label() + kernel.tier],
                                                           listing)
    return result


def _as_modelled(insn, label):
    """One instruction as llvm-mca should see it, or None. Calls and returns are left out:
    llvm-mca does not model them (it charges a call 100 cycles), and the run is already
    the path they lead along. A push or pop of a register becomes the store or load it
    makes, without the stack pointer's update: the processor's stack engine makes those
    updates at no cost, but llvm-mca would chain every push and pop of a call, and of the
    calls that follow it, through the stack pointer."""
    name = insn.base_mnemonic()
    if insn.is_call() or name.startswith('ret'):
        return None
    m = re.fullmatch(r'(push|pop)([lq]?)', name)
    if m and re.fullmatch(r'%\w+', insn.operands.strip()):
        sp = '%rsp' if insn.operands.strip().startswith('%r') else '%esp'
        suffix = 'q' if sp == '%rsp' else 'l'
        if m.group(1) == 'push':
            return f'mov{suffix} {insn.operands.strip()},-8({sp})'
        return f'mov{suffix} ({sp}),{insn.operands.strip()}'
    return insn.llvm_mc(label)


def mca_source(insns):
    """The run as llvm-mca reads it (_as_modelled)."""
    label = '.Lcall'
    lines = [line for line in (_as_modelled(i, label) for i in insns) if line is not None]
    return '\n'.join([f'{label}:'] + ['  ' + line for line in lines]) + '\n'


def collect(kernels, folders, estimator, cpu_for):
    """{(label, tier, size): {arch: cycles per call}} for `kernels`; `folders` names the
    win32, host32, native and dist folders; `cpu_for(kernel)` the llvm-mca model."""
    objects = sorted(disasm_objects(folders['win32']))
    tracers = {'x86_64': _X86_64(folders['native']),
               'i386': _I386(folders['win32'], folders['host32'], folders['dist'], objects)}
    result = {}
    for arch, tracer in tracers.items():
        by_dll = {}
        for kernel in kernels:
            by_dll.setdefault(kernel.dll, []).append(kernel)
        for dll, group in by_dll.items():
            traces = _traces(tracer, group, dll)
            for kernel in group:
                for size in SIZES:
                    insns = traces[(kernel.label(), kernel.tier, size)]
                    cycles = estimator.cycles_per_pass(mca_source(insns), tracer.triple, cpu_for(kernel))
                    result.setdefault((kernel.label(), kernel.tier, size), {})[arch] = cycles
    return result


def disasm_objects(win32):
    for root, _, files in os.walk(win32):
        for name in files:
            if name.endswith('.obj'):
                yield os.path.join(root, name)
