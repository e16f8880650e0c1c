"""The SIMD kernels of the DLLs, and how to find the main loop of each in an object.

Each kernel is named by the functions the dispatch tables point at (demangled names,
matched as regular expressions) in the object of one source file. The main loop is
found, not named, by one rule that holds for every kernel below:

  take the innermost loops of those functions and of the functions they call directly
  in the same object (what the compiler did not inline); the main loop is the one whose
  vector instructions work on the most register bytes (a 512-bit instruction counting
  four 128-bit ones), so that a wide tier's main loop wins over the narrower loops it
  keeps for shorter inputs. Loops that tie are copies of one loop that the compiler
  made for different cases (forward and backward runs, shifts up and down, searches for
  a 0 or a 1 bit): each is a main loop.

A scalar kernel (no vector instructions) has as its main loop the innermost loop with
the most instructions. The tool fails where an expression matches no function or the
functions have no loop, so the table cannot go stale quietly.

`bytes` is what one pass of the main loop consumes (the benchmark's byte count): for
the CRCs the message, for the bit fields and the combining rows the destination, for
the pixel conversions the depth-32 side. It can differ between the two builds where
the source unrolls by the register count.
"""
import re
from dataclasses import dataclass, field

# The processor model llvm-mca estimates each tier on: a current core that the
# dispatchers send to that tier, and that LLVM models.
#   skylake: the client core (Skylake to Comet Lake) that most machines without AVX-512
#     ran for years; it takes every tier up to AVX2 and 128-bit PCLMULQDQ.
#   znver3: VPCLMULQDQ on 256-bit registers without AVX-512 is Zen 3 (and Intel's client
#     cores from Alder Lake on, which LLVM 14 does not model apart from Skylake).
#   icelake-server: the first AVX-512 core with VPCLMULQDQ and 512-bit byte operations.
MODELS = {
    'i686': 'skylake',
    'SSE2': 'skylake',
    'SSSE3': 'skylake',
    'PCLMUL': 'skylake',
    'AVX2': 'skylake',
    'VPCLMUL-256': 'znver3',
    'AVX-512': 'icelake-server',
}


@dataclass
class Kernel:
    family: str
    name: str
    tier: str
    dll: str
    source: str          # file name of the source; its object is <source>.o / .obj
    entries: list        # regular expressions, searched in the demangled function names
    bytes: object        # bytes per pass of the main loop: an int, or {arch: int}
    simd: bool = True

    def label(self):
        return f'{self.family}: {self.name}'

    def bytes_for(self, arch):
        return self.bytes[arch] if isinstance(self.bytes, dict) else self.bytes


KERNELS = []


def _add(*args, **kwargs):
    KERNELS.append(Kernel(*args, **kwargs))


# Checksums: one kernel per engine and tier; each step reaches its fold (crc_fold.h,
# instantiated with the tier's registers).
for engine, stem in (('CRC-16', 'CrcCcitt'), ('CRC-32', 'Crc32'), ('variable-width CRC', 'CrcVantor')):
    _add('CRC', f'{engine} eight tables', 'i686', 'checksums', 'crc_scalar.cpp', [rf'^{stem}UpdateScalar\('], 8,
         simd=False)
    # The Pclmul tier runs eight blocks side by side on x86_64, four in 32-bit code.
    for tier, registers, source, step in (('PCLMUL', 'TierPclmul', 'crc_fold_pclmul.cpp', {'i386': 64, 'x86_64': 128}),
                                      ('VPCLMUL-256', 'TierVpclmulAvx2', 'crc_fold_vpclmul_avx2.cpp', 128),
                                      ('AVX-512', 'TierVpclmulAvx512', 'crc_fold_vpclmul_avx512.cpp', 256)):
        _add('CRC', f'{engine} fold', tier, 'checksums', source,
             [rf'::{stem}UpdateFold<\(anonymous namespace\)::{registers}>\('], step)

# Bit fields: the primitives of the SSE2 and AVX2 tables: each tier's searches, and the
# loops of bit_fields_loops.h at its width.
_OPS = ('And', 'Or', 'XOr', 'NOr', 'NAnd', 'Diff', 'Copy', 'Not')  # bitfield::Op, in order
for tier, suffix, width, vector in (('SSE2', 'Sse2', 'Vec128', 16), ('AVX2', 'Avx2', 'Vec256', 32)):
    source = f'bit_fields_{suffix.lower()}.cpp'
    loops = rf'::BitFieldLoops<\(anonymous namespace\)::{width}, [^>]*>::'
    _add('bit fields', 'first bit not equal', tier, 'plugin', source, [rf'::FirstBitNotEqual{suffix}\('], 8 * vector)
    _add('bit fields', 'first difference', tier, 'plugin', source, [rf'::FirstDifference{suffix}\('],
         vector if tier == 'SSE2' else 8 * vector)
    for number, op in enumerate(_OPS):
        _add('bit fields', f'combine {op}', tier, 'plugin', source,
             [rf'{loops}Combine<\(bitfield::Op\){number}>\('], vector if tier == 'SSE2' else 2 * vector)
    _add('bit fields', 'shifted copy', tier, 'plugin', source, [rf'{loops}CopyShifted\('],
         vector if tier == 'SSE2' else 2 * vector)

# Pixel rows: the combining operators (combine_rows.h, instantiated per width; Subtract
# and SubtractReverse each fill two slots of the operator table), then the conversions.
_COMBINE_OPS = (('Copy', '0'), ('Invert', '1'), ('And', '2'), ('Or', '3'), ('Xor', '4'), ('Add', '5'),
                ('AddSaturate', '6'), ('Subtract', '7|8'), ('SubtractReverse', '9|10'), ('Min', '11'), ('Max', '12'),
                ('Multiply', '13'), ('Screen', '14'))
for tier, vector, unroll, source, step in (('SSE2', 'Vec128', 1, 'combine_rows_sse2.cpp', 16),
                                           ('AVX2', 'Vec256', 2, 'combine_rows_avx2.cpp', 64),
                                           ('AVX-512', 'Vec512', 2, 'combine_rows_avx512.cpp', 128)):
    for direction in ('Forward', 'Backward'):
        for op, index in _COMBINE_OPS:
            _add('pixel rows', f'combine {op} {direction.lower()}', tier, 'rtaccess', source,
                 [rf'::Combine{direction}<({index}), \(anonymous namespace\)::{vector}, {unroll}>\('], step)

for name, function, ssse3, avx2 in (('pixels to triples', 'PixelsToTriples32Row', 64, 128),
                                    ('depth 32 to 24', 'Pixels32ToPixels24Row', 64, 128),
                                    ('triples to pixels', 'TriplesToPixels32Row', 64, 64),
                                    ('depth 24 to 32', 'Pixels24ToPixels32Row', 64, 64)):
    _add('pixel rows', name, 'SSSE3', 'rtaccess', 'pixel_rows_ssse3.cpp', [rf'^{function}Ssse3\('], ssse3)
    _add('pixel rows', name, 'AVX2', 'rtaccess', 'pixel_rows_avx2.cpp', [rf'^{function}Avx2\('], avx2)
_add('pixel rows', 'swap triples', 'SSSE3', 'rtaccess', 'pixel_rows_ssse3.cpp', [r'^SwapTriplesRowSsse3\('], 48)


class TableError(Exception):
    """The table does not fit the object: a function or a loop is missing."""


def object_for(kernel, objects):
    """The object built from the kernel's source among `objects` (paths), or None."""
    found = [p for p in objects if re.search(rf'(^|[/\\]){re.escape(kernel.source)}\.(o|obj)$', p)]
    if len(found) > 1:
        raise TableError(f'{kernel.source}: several objects: {", ".join(found)}')
    return found[0] if found else None


def reached_functions(functions, kernel):
    """The kernel's entry functions and every function of the object they call, directly
    or through one another."""
    reached = []
    for pattern in kernel.entries:
        hits = [f for f in functions if re.search(pattern, f.name)]
        if not hits:
            raise TableError(f'{kernel.label()} [{kernel.tier}]: no function matches {pattern}')
        reached.extend(h for h in hits if h not in reached)
    by_start = {(f.section, f.start()): f for f in functions if f.instructions}
    todo = list(reached)
    while todo:
        f = todo.pop()
        for target in f.local_callees():
            callee = by_start.get((f.section, target))
            if callee is not None and callee not in reached:
                reached.append(callee)
                todo.append(callee)
    return reached


def main_loops(functions, kernel):
    """The main loops of the kernel (see the module's notes); raises TableError if none."""
    loops = [loop for f in reached_functions(functions, kernel) for loop in f.innermost_loops()]
    if kernel.simd:
        loops = [loop for loop in loops if loop.vector_instructions() > 0]

        def weight(loop):
            return loop.vector_bytes()
    else:
        def weight(loop):
            return len(loop.instructions())
    if not loops:
        raise TableError(f'{kernel.label()} [{kernel.tier}]: no loop found')
    best = max(weight(loop) for loop in loops)
    return [loop for loop in loops if weight(loop) == best]


# How one call of a kernel of `bytes` bytes is made, for the per-call estimates
# (call_speed.py): the first entry that matches "family: name [tier]" gives the
# arguments, as call_trace tokens (src:N random bytes, zeros:N, dst:N, int:V, u64:V, sym:NAME
# an address in the image). `bytes` counts what the benchmarks count (see `bytes` above).
CALLS = (
    # CRCs: (register, data, n); the variable width (its constants, register, data, n),
    # width 16's constants.
    (r'^CRC: CRC-16 ', lambda n: ['int:0', f'src:{n}', f'int:{n}']),
    (r'^CRC: CRC-32 ', lambda n: ['int:0xFFFFFFFF', f'src:{n}', f'int:{n}']),
    (r'^CRC: variable-width CRC ', lambda n: ['sym:kVantorTables', 'u64:0xE44A', f'src:{n}', f'int:{n}']),
    # Bit fields: searches through n bytes without a hit, combinations and shifted copies
    # of n destination bytes.
    (r'^bit fields: first bit not equal ', lambda n: [f'zeros:{n}', 'int:0', f'int:{n}']),
    (r'^bit fields: first difference ', lambda n: [f'zeros:{n}', f'zeros:{n}', f'int:{n}']),
    (r'^bit fields: combine ', lambda n: [f'dst:{n}', f'src:{n}', f'src:{n}', f'int:{n}']),
    (r'^bit fields: shifted copy ', lambda n: [f'dst:{n + 1}', f'src:{n + 1}', 'int:3', 'int:0', 'int:1', f'int:{n}']),
    # Pixel rows: (source, destination, count): combining rows count bytes, conversions
    # pixels of the depth-32 side, the triple swap triples.
    (r'^pixel rows: combine ', lambda n: [f'src:{n}', f'dst:{n}', f'int:{n}']),
    (r'^pixel rows: swap triples ', lambda n: [f'src:{n}', f'dst:{n}', f'int:{n // 3}']),
    (r'^pixel rows: ', lambda n: [f'src:{n}', f'dst:{n}', f'int:{n // 4}']),
)


def call_for(kernel):
    """The argument maker of kernel's calls (CALLS); raises TableError if none fits."""
    for pattern, make in CALLS:
        if re.search(pattern, f'{kernel.label()} [{kernel.tier}]'):
            return make
    raise TableError(f'{kernel.label()} [{kernel.tier}]: no entry of CALLS says how to call it')
