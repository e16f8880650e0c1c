#!/usr/bin/env python3
"""Writes a randomised set of plughost sessions (the `plughost --batch` format) over
the five DLLs, for running through both hosts and comparing their outputs line by line.

Every declaration of the golden listings can be called, with arguments drawn from
values that reach each method's edges: Integers near 0, bit and byte counts, the
32-bit limits; Doubles; Strings with every kind of byte; the session's MemoryBlocks,
surfaces, bit sets and keystrokes, or nil. Raw addresses are always inside a buffer of
the session's own (Alloc), with counts that keep the access inside it, so that a
statement can never reach memory the hosts lay out differently. Methods whose result
is an address, or that change reference counts by hand, are left out: their output
differs between hosts by nature (README, "plughost.exe"). inputtap sessions press,
release and type keys in a form with a text field and print the events.

Usage: random_sessions.py SEED SESSIONS STATEMENTS DIST GOLDEN_DIR OUTPUT
The number of statements written goes to standard output.
"""
import os
import random
import re
import sys

# Results that are addresses or depend on where the host put something, and methods
# that change reference counts or read through arbitrary addresses.
LEFT_OUT = {
    'ObjectToAddr', 'StringToAddr', 'AddrToObject', 'AddrToString', 'LockObject', 'LockString',
    'LockObjectAddr', 'LockStringAddr', 'UnlockObject', 'UnlockString', 'UnlockObjectAddr',
    'UnlockStringAddr', 'AddrRefCount', 'StringToPtr', 'StringToCStr', 'StringAddrToCStr', 'StringToPStr',
    'StringAddrToPStr', 'AddrToPtr', 'PtrToAddr', 'ObjectClass', 'ObjectAddrClass', 'ClassSuper', 'ClassName',
    'ClassPath', 'NextObject', 'NextObjectAddr', 'PrevObject', 'PrevObjectAddr', 'ClassSize', 'ObjectAddrSize',
    'ObjectData', 'ObjectAddrData', 'ObjectAddrSelf', 'RuntimeResolver', 'MakeDataExecutable',
    'GetCurrentRTOC', 'GetStackPointer', 'CastToWindow', 'MacHandleToMemoryBlock', 'CopyBytesFromMacHandle',
    'CopyBytesToMacHandle', 'Address', 'ObjectSelf', 'FSSpec', 'QorMemoryBlockInit',
}

BUFFER = 512          # bytes of the session's raw buffer `a`
RANDOM_BYTES = 256    # its first bytes are random, the rest 0 (C strings end inside it)

DECL = re.compile(r'"([^"]+)"')


def parse_listing(path):
    """[(owner, declaration, assignable)], owner None for a global method, else the
    class or extended class; properties as ('prop', name, type, assignable)."""
    members = []
    owner = None
    with open(path) as f:
        for line in f:
            line = line.split(': ', 1)[1].rstrip('\n')
            if not line.startswith('  '):
                if line.startswith('method '):
                    owner = None
                    members.append((None, DECL.search(line).group(1), line.endswith('[assignable]')))
                else:
                    owner = line.split(' ', 1)[1]
                continue
            line = line.strip()
            if line.startswith('property '):
                m = re.match(r'property (\w+) as (\w+)', line)
                members.append((owner, ('prop', m.group(1), m.group(2)), line.endswith('[assignable]')))
            elif line.startswith('method '):
                members.append((owner, DECL.search(line).group(1), line.endswith('[assignable]')))
    return members


def split_declaration(text):
    m = re.match(r'(\w+)\s*\((.*)\)\s*(?:[Aa]s (\w+))?$', text)
    name, params, result = m.group(1), m.group(2), m.group(3)
    out = []
    for p in filter(None, (x.strip() for x in params.split(','))):
        pname, ptype = re.match(r'(\w+) [Aa]s (\w+)', p).groups()
        out.append((pname, ptype.lower()))
    return name, out, (result or '').lower()


class Session:
    def __init__(self, rng, dll):
        self.rng = rng
        self.dll = dll
        self.lines = []
        self.statements = 0

    def integer(self, name, raw=False):
        """An Integer for parameter `name`; `raw` for a method that takes addresses, whose
        offsets and counts must keep it inside the session's buffer."""
        r = self.rng
        lname = name.lower()
        if any(k in lname for k in ('addr', 'ptr', 'address')):
            return 'a + %d' % r.randrange(0, 64)
        if raw and ('bitofs' in lname or 'bitnum' in lname or 'startbit' in lname):
            return str(r.randrange(-64, 300))
        if raw or lname in ('sizeofbitfield', 'length', 'len', 'numbytes', 'bits', 'bitstocopy', 'x') \
                or 'count' in lname:
            return str(r.choice([0, 1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 33, 48, 63, 64, -1, r.randrange(0, 65)]))
        return str(r.choice([0, 1, -1, 2, 3, 5, 7, 8, 15, 16, 17, 24, 31, 32, 33, 63, 64, 65, 100, 255, 256, 4095,
                             65535, 65536, 2147483647, -2147483648, -2147483647, 0x55AA55AA, -0x55AA55AA,
                             r.randrange(-300, 300), r.randrange(-2**31, 2**31)]))

    def double(self):
        return self.rng.choice(['0.0', '1.5', '-2.25', '1e300', '-1e-300', '3.141592653589793', '0.1', '-0.0',
                                str(self.rng.randrange(-1000, 1000))])

    def string(self):
        r = self.rng
        choice = r.randrange(6)
        if choice == 0:
            return 'nil'
        if choice == 1:
            return '""'
        n = r.choice([1, 2, 3, 4, 5, 8, 9, 16, 33])
        raw = bytes(r.randrange(256) if choice == 5 else r.randrange(0x20, 0x7F) for _ in range(n))
        return '"' + ''.join(chr(b) if 0x20 <= b < 0x7F and b not in (0x22, 0x5C) else '\\x%02x' % b
                             for b in raw) + '"'

    def value(self, name, type_, raw=False):
        r = self.rng
        if type_ == 'integer':
            return self.integer(name, raw)
        if type_ == 'double':
            return self.double()
        if type_ == 'boolean':
            return r.choice(['True', 'False'])
        if type_ == 'string':
            return self.string()
        if type_ == 'memoryblock':
            # Not a block of size 0, nor nil where nil makes the offset an address: the
            # memory there would be no one's.
            return r.choice(['mb', 'mb', 'small', 'NewMemoryBlock(%d)' % r.choice([1, 8, 33])] + ([] if raw else ['nil']))
        if type_ == 'rgbsurface':
            return r.choice(['s', 's', 't', 'u', 'nil'])
        if type_ == 'qorbitset':
            return r.choice(['q', 'q', 'p', 'nil'])
        if type_ == 'keystroke':
            return r.choice(['k', 'nil'])
        return r.choice(['mb', 's', 'q', 'k', 'nil', 'New Window'])

    def emit(self, line, counted=True):
        self.lines.append(line)
        self.statements += counted


def owner_variables(owner):
    return {'MemoryBlock': ['mb', 'small'], 'RGBSurface': ['s', 't', 'u'], 'QorBitSet': ['q', 'p'],
            'Keystroke': ['k'], 'Callback': ['cb'], 'Window': ['w']}.get(owner, [])


def preamble(s):
    r = s.rng
    data = ''.join('\\x%02x' % r.randrange(256) for _ in range(RANDOM_BYTES))
    s.emit('a = Alloc(%d)' % BUFFER, False)
    s.emit('Poke(a, "%s")' % data, False)
    s.emit('mb = NewMemoryBlock(64)', False)
    s.emit('small = NewMemoryBlock(5)', False)
    s.emit('Poke(a + 300, "%s")' % data[:4 * 64], False)
    if s.dll == 'rtaccess':
        s.emit('s = NewSurface(6, 4, 32)', False)
        s.emit('t = NewSurface(5, 3, 32)', False)
        s.emit('u = NewSurface(4, 4, 24)', False)
        s.emit('s.RGBData = "%s"' % ''.join('\\x%02x' % r.randrange(256) for _ in range(6 * 4 * 3)), False)
        s.emit('cb = New Callback', False)
        s.emit('w = New Window', False)
    if s.dll == 'plugin':
        s.emit('q = New QorBitSet', False)
        s.emit('q.QorBitSet(%d)' % r.choice([0, 1, 7, 8, 33, 64, 100]), False)
        s.emit('p = New QorBitSet', False)
        s.emit('p.QorBitSet(%d)' % r.choice([0, 9, 32, 64, 130]), False)
    if s.dll == 'inputtap':
        s.emit('k = New Keystroke', False)


def call(s, members):
    r = s.rng
    owner, decl, assignable = r.choice(members)
    if owner is not None and not owner_variables(owner):
        return
    target = r.choice(owner_variables(owner)) if owner else None
    if isinstance(decl, tuple):
        _, name, type_ = decl
        if name in LEFT_OUT:
            return
        if assignable and r.random() < 0.4:
            s.emit('%s.%s = %s' % (target, name, s.value(name, type_.lower())))
        else:
            s.emit('%s.%s' % (target, name))
        return
    name, params, result = split_declaration(decl)
    if name in LEFT_OUT:
        return
    raw = any(any(k in p.lower() for k in ('addr', 'ptr', 'address')) for p, _ in params) or owner == 'RGBSurface'
    args = [s.value(pname, ptype, raw) for pname, ptype in params]
    if name == 'StringAlloc':
        args = [str(r.randrange(0, 300))]
    text = '%s(%s)' % (name, ', '.join(args))
    if target:
        text = target + '.' + text
    if assignable and r.random() < 0.4:
        value = s.value('value', result)
        s.emit('%s = %s' % (text, value))
    else:
        s.emit(text)


KEYS = ['Shift', 'Ctrl', 'Alt', 'A', 'S', 'E', '1', 'Space', 'F5', 'Enter', '`', 'Num5', 'Left', 'Tab', ';']


def keyboard(s):
    """A form with a text field, handlers that show what a user would look at, and
    random presses, releases, chords, typed text and focus changes."""
    r = s.rng
    answer = r.choice(['False', 'True', 'key.ShiftKey', 'key.ControlKey', 'key.NoModifiers'])
    s.emit('On KeyManager.KeyDown Show key.Label, key.Char, key.Count, key.Key(0), ModifierState() Return %s'
           % answer, False)
    s.emit('On KeyManager.KeyUp Show key.Label, key.StillDown', False)
    s.emit('On KeyManager.FindWindow Return form', False)
    s.emit('km = New KeyManager', False)
    s.emit('form = New Window', False)
    s.emit('field = New Object', False)
    s.emit('f = NewWindow("RBWindow", WS_DLGFRAME + WS_VISIBLE)', False)
    s.emit('t = NewWindow("Edit", WS_CHILD + WS_VISIBLE, f)', False)
    s.emit('SetWindowObject(t, field)', False)
    s.emit('Focus(t)', False)
    down = []
    for _ in range(r.randrange(8, 20)):
        choice = r.random()
        if choice < 0.35:
            key = r.choice(KEYS)
            s.emit('Press("%s")' % key)
            down.append(key)
        elif choice < 0.6 and down:
            key = r.choice(down)
            down.remove(key)
            s.emit('Release("%s")' % key)
        elif choice < 0.75:
            s.emit('Tap("%s")' % r.choice(KEYS))
        elif choice < 0.85:
            s.emit('TypeText("%s")' % r.choice(['ab', 'Hi!', 'x y', 'Q1', '~', 'e`e']))
        elif choice < 0.92:
            s.emit('Received(t)')
        else:
            s.emit('Focus(%s)' % r.choice(['t', 'f', '0']))
    for key in reversed(down):
        s.emit('Release("%s")' % key)
    s.emit('Received(t)')
    s.emit('Received(f)')


def main(argv):
    if len(argv) != 7:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    seed, sessions, statements, dist, golden, output = int(argv[1]), int(argv[2]), int(argv[3]), argv[4], argv[5], argv[6]
    rng = random.Random(seed)
    dlls = ['rtaccess', 'checksums', 'blockext', 'plugin', 'inputtap']
    members = {d: parse_listing(os.path.join(golden, d + '.list')) for d in dlls}
    total = 0
    with open(output, 'w') as out:
        for i in range(sessions):
            dll = dlls[i % len(dlls)]
            s = Session(random.Random(rng.randrange(2**32)), dll)
            preamble(s)
            if dll == 'inputtap' and i % 2 == 1:
                keyboard(s)
            else:
                while s.statements < statements:
                    call(s, members[dll])
            out.write('#session random.%d.%s\n#dll %s\n' % (i, dll, os.path.join(dist, dll + '.dll')))
            out.write('\n'.join(s.lines) + '\n')
            total += s.statements
    print(total)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
