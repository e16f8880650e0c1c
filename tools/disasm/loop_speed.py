#!/usr/bin/env python3
"""The main loop of every SIMD kernel in the 32-bit DLL objects beside the same loop in
the x86_64 objects: instructions, stack accesses and llvm-mca's estimate of cycles per
pass, and cycles per byte; then llvm-mca's estimate of one whole call at 16, 64 and 256
bytes, on the path the call takes (call_speed.py), and the 32-bit call's cost over the
x86_64 one's at the size where it is highest.

The loops are read from the built objects (kernel_loops.py says which functions and
how the main loop is found), so the figures are of the code that ships. llvm-mca gets
each pass as assembly text: objdump's instructions as they stand (AT&T syntax; an
absolute operand such as `0x80` left by an unapplied relocation is still a memory
operand, which is all the model needs), every direct branch aimed at one label.
It simulates the pass repeated, so a value carried from one pass to the next counts
with its latency; every load is taken to hit the L1 cache and not to depend on an
earlier store, which leaves out the store-to-load delay of a value spilled to the stack
and reloaded (stack traffic is slower than its estimate). Where several ways round a
loop tie as main loop, the slowest is shown.

Usage: loop_speed.py [--win32 DIR] [--native DIR] [--host32 DIR] [--dist DIR] [--mcpu CPU] [--only REGEX]
                     [--show] [--markdown] [--merge] [--no-calls]
  --win32 / --native / --host32   build folders of the presets (default build/win32, build/native,
                       build/host32; the call estimates need call_trace of native and host32)
  --dist               the DLLs the 32-bit calls run in (default dist)
  --no-calls           the main loops only
  --mcpu               one llvm-mca model for every tier instead of kernel_loops.MODELS
  --only               the kernels whose "family: name [tier]" matches REGEX
  --show               print each main loop as llvm-mca reads it, stack accesses marked
  --markdown           a Markdown table (default: aligned text)
  --merge              one row for neighbouring kernels of a family and tier whose figures
                       are all the same ("combine And, Or, Xor forward")
"""
import argparse
import glob
import os
import re
import subprocess
import sys

import call_speed
import disasm
import kernel_loops

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

BUILDS = {
    # arch: (preset folder, objdump, object suffix, llvm-mca triple)
    'i386': ('win32', 'i686-w64-mingw32-objdump', '.obj', 'i686-unknown-linux-gnu'),
    'x86_64': ('native', 'objdump', '.o', 'x86_64-unknown-linux-gnu'),
}
ITERATIONS = 500


def mca_source(loop):
    label = '.Lpass'
    lines = [f'{label}:'] + ['  ' + insn.llvm_mc(label) for insn in loop.instructions()]
    return '\n'.join(lines) + '\n'


class Estimator:
    """llvm-mca runs, remembered by their input (many loops are the same text)."""

    def __init__(self, mca='llvm-mca'):
        self.mca = mca
        self.cache = {}

    def cycles_per_pass(self, source, triple, cpu):
        key = (source, triple, cpu)
        if key not in self.cache:
            out = subprocess.run([self.mca, f'-mtriple={triple}', f'-mcpu={cpu}', f'-iterations={ITERATIONS}',
                                  '-resource-pressure=false', '-instruction-info=false'],
                                 input=source, capture_output=True, text=True)
            if out.returncode != 0:
                raise RuntimeError(f'llvm-mca failed on:\n{source}\n{out.stderr}')
            iterations = int(re.search(r'^Iterations:\s+(\d+)', out.stdout, re.M).group(1))
            cycles = int(re.search(r'^Total Cycles:\s+(\d+)', out.stdout, re.M).group(1))
            self.cache[key] = cycles / iterations
        return self.cache[key]


def show(kernel, arch, loop, cycles):
    flags = loop.function.stack_flags()
    print(f'== {kernel.label()} [{kernel.tier}] {arch}: {loop.function.name}, {cycles:.1f} cycles')
    for i in loop.indices():
        insn = loop.function.instructions[i]
        print(f'  {insn.address:6x} {"stack" if flags[i] else "     "} {insn.llvm_mc(".Lpass")}')


def measure(kernel, arch, functions, estimator, cpu, verbose=False):
    """(bytes, instructions, stack accesses, cycles) per pass of the slowest main loop."""
    triple = BUILDS[arch][3]
    rows = []
    for loop in kernel_loops.main_loops(functions, kernel):
        cycles = estimator.cycles_per_pass(mca_source(loop), triple, cpu)
        if verbose:
            show(kernel, arch, loop, cycles)
        rows.append((cycles, len(loop.instructions()), len(loop.stack_accesses())))
    cycles, insns, _ = max(rows)
    stack = max(r[2] for r in rows)
    return kernel.bytes_for(arch), insns, stack, cycles


def collect(folders, cpu_override=None, only=None, verbose=False, estimator=None):
    """One result per kernel: (kernel, model, {arch: (bytes, insns, stack, cycles)})."""
    estimator = estimator or Estimator()
    objects = {arch: glob.glob(os.path.join(folders[arch], '**', '*' + BUILDS[arch][2]), recursive=True)
               for arch in BUILDS}
    listings = {}
    results = []
    for kernel in kernel_loops.KERNELS:
        if only and not re.search(only, f'{kernel.label()} [{kernel.tier}]'):
            continue
        cpu = cpu_override or kernel_loops.MODELS[kernel.tier]
        per_arch = {}
        for arch, (_, objdump, _, _) in BUILDS.items():
            path = kernel_loops.object_for(kernel, objects[arch])
            if path is None:
                raise kernel_loops.TableError(f'{kernel.source}: no object under {folders[arch]}')
            if path not in listings:
                listings[path] = disasm.disassemble(objdump, path, demangle=True)
            per_arch[arch] = measure(kernel, arch, listings[path], estimator, cpu, verbose)
        results.append((kernel, cpu, per_arch))
    return results


HEADER = ('kernel', 'tier', 'model', 'bytes/pass', 'instructions/pass', 'stack accesses/pass', 'cycles/pass',
          'cycles/byte', '32-bit ÷ x86_64')
CALL_HEADER = tuple(f'cycles/call {n} B' for n in call_speed.SIZES) + ('call: 32-bit ÷ x86_64 (most)',)


def rows(results, calls=None):
    for kernel, cpu, m in results:
        a, b = m['i386'], m['x86_64']
        cpb32, cpb64 = a[3] / a[0], b[3] / b[0]
        row = (kernel.label(), kernel.tier, cpu, f'{a[0]} / {b[0]}', f'{a[1]} / {b[1]}', f'{a[2]} / {b[2]}',
               f'{a[3]:.1f} / {b[3]:.1f}', f'{cpb32:.3f} / {cpb64:.3f}', f'{cpb32 / cpb64:.2f}')
        if calls is not None:
            per = [calls[(kernel.label(), kernel.tier, n)] for n in call_speed.SIZES]
            row += tuple(f'{c["i386"]:.0f} / {c["x86_64"]:.0f}' for c in per)
            row += (f'{max(c["i386"] / c["x86_64"] for c in per):.2f}',)
        yield row


def merge_rows(table):
    """Neighbouring rows of one family and tier with the same figures, as one row whose name
    keeps the words the names share and lists the ones they do not."""
    out = []
    for row in table:
        prev = out[-1] if out else None
        if prev and prev[1:] == row[1:] and prev[0][0].split(':')[0] == row[0].split(':')[0]:
            prev[0].append(row[0])
        else:
            out.append(([row[0]],) + tuple(row[1:]))
    merged = []
    for names, *rest in out:
        if len(names) == 1:
            merged.append((names[0], *rest))
            continue
        words = [n.split() for n in names]
        head = 0
        while all(len(w) > head and w[head] == words[0][head] for w in words):
            head += 1
        tail = 0
        while all(len(w) - head > tail and w[-1 - tail] == words[0][-1 - tail] for w in words):
            tail += 1
        middles = [' '.join(w[head:len(w) - tail]) for w in words]
        label = ' '.join(words[0][:head] + [', '.join(middles)] + (words[0][len(words[0]) - tail:] if tail else []))
        merged.append((label, *rest))
    return merged


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--win32', default=os.path.join(ROOT, 'build', 'win32'))
    parser.add_argument('--native', default=os.path.join(ROOT, 'build', 'native'))
    parser.add_argument('--mcpu')
    parser.add_argument('--only')
    parser.add_argument('--show', action='store_true')
    parser.add_argument('--markdown', action='store_true')
    parser.add_argument('--merge', action='store_true')
    parser.add_argument('--host32', default=os.path.join(ROOT, 'build', 'host32'))
    parser.add_argument('--dist', default=os.path.join(ROOT, 'dist'))
    parser.add_argument('--no-calls', action='store_true')
    args = parser.parse_args(argv[1:])
    estimator = Estimator()
    results = collect({'i386': args.win32, 'x86_64': args.native}, args.mcpu, args.only, args.show, estimator)
    calls = None
    if not args.no_calls:
        folders = {'win32': args.win32, 'native': args.native, 'host32': args.host32, 'dist': args.dist}
        calls = call_speed.collect([r[0] for r in results], folders, estimator,
                                   lambda k: args.mcpu or kernel_loops.MODELS[k.tier])
    body = list(rows(results, calls))
    table = [HEADER + (CALL_HEADER if calls is not None else ())] + (merge_rows(body) if args.merge else body)
    print('Figures are 32-bit / x86_64.')
    if args.markdown:
        for n, row in enumerate(table):
            print('| ' + ' | '.join(row) + ' |')
            if n == 0:
                print('|' + '---|' * len(row))
    else:
        widths = [max(len(r[i]) for r in table) for i in range(len(table[0]))]
        for row in table:
            print('  '.join(c.ljust(w) for c, w in zip(row, widths)).rstrip())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
