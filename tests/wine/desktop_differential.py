#!/usr/bin/env python3
"""The simulated desktop against a real one: a set of plughost sessions that make
windows, move the focus, press keys and translate them, and report what the runner's
thread is told (window styles, parents, Z order, focus, active and foreground window,
key state, characters). Every check prints a label line ("== what") before what it
reports, so an output reads on its own and two outputs compare check by check.

  desktop_differential.py write BATCH
      writes the sessions (the plughost --batch format)
  desktop_differential.py compare STANDIN WINE DIFFERENCES
      compares the two hosts' outputs check by check: every check that differs must be
      recorded in DIFFERENCES with these two answers, and every entry there must still
      be matched. Prints what is new or gone; exit status 1 if anything is.

DIFFERENCES records each known difference with the reason it is left as it is:
    # why (comment lines, for the entries that follow)
    == the check's label, or a pattern of labels (fnmatch: *, ?, [...])
      stand-in: a line the stand-in printed
      Wine: a line Wine printed
A side given as "*" stands for any answer: a check whose answer on Wine depends on
timing is recorded that way, and such an entry is never "no longer seen".
"""
import fnmatch
import itertools
import sys

# The style bits the runner offers, each once: WS_CAPTION is WS_BORDER + WS_DLGFRAME.
STYLE_BITS = ['WS_CHILD', 'WS_POPUP', 'WS_VISIBLE', 'WS_DLGFRAME', 'WS_BORDER', 'WS_SYSMENU']

# Keyboard states a key is translated in: the keys held down (the toggle keys: on).
TRANSLATION_STATES = ['', 'Shift', 'CapsLock', 'NumLock', 'Shift+CapsLock', 'Shift+NumLock', 'CapsLock+NumLock',
                      'Shift+CapsLock+NumLock', 'Ctrl', 'Ctrl+Shift', 'Alt', 'Ctrl+Alt']


class Batch:
    def __init__(self):
        self.lines = []

    def session(self, name):
        self.lines.append('#session desktop.' + name)

    def do(self, *statements):
        self.lines += list(statements)

    def check(self, label, *statements):
        self.lines.append('"== %s"' % label)
        self.lines += list(statements)


def style_text(bits):
    """A combination as a script adds it up (Integers add: each bit once)."""
    bits = list(bits)
    if 'WS_DLGFRAME' in bits and 'WS_BORDER' in bits:
        bits[bits.index('WS_DLGFRAME')] = 'WS_CAPTION'
        bits.remove('WS_BORDER')
    return ' + '.join(bits) or '0'


def styles(b):
    """Every combination of the offered style bits: a top-level window (refused with
    WS_CHILD), and a window with a parent (a child with WS_CHILD, else owned by it).
    A top-level window is shown with WS_VISIBLE in one combination of each kind only:
    Wine, without a window manager on its display, spends 2 s taking each shown one
    down at the end, and showing adds WS_VISIBLE and nothing else."""
    b.session('styles')
    b.do('f = NewWindow("Owner", 0)')
    for n in range(len(STYLE_BITS) + 1):
        for bits in itertools.combinations(STYLE_BITS, n):
            style = style_text(bits)
            frames = any(x in bits for x in ('WS_DLGFRAME', 'WS_BORDER', 'WS_SYSMENU'))
            top_level_shown = 'WS_VISIBLE' in bits and not ('WS_CHILD' in bits and 'WS_POPUP' not in bits)
            if top_level_shown and frames:
                continue
            if 'WS_CHILD' in bits:
                b.check('no parent, ' + style, 'NewWindow("Styled", %s)' % style)
            else:
                b.check('no parent, ' + style, 'w = NewWindow("Styled", %s)' % style, 'WindowStyle(w)',
                        'ParentWindow(w)')
            b.check('parent, ' + style, 'w = NewWindow("Styled", %s, f)' % style, 'WindowStyle(w)',
                    'ParentWindow(w)')


def z_order(b):
    """The order of children and of top-level windows as they are made and activated."""
    b.session('z-order')
    b.do('f = NewWindow("Form", WS_VISIBLE)',
         'c1 = NewWindow("Pane", WS_CHILD + WS_VISIBLE, f)',
         'c2 = NewWindow("Pane", WS_CHILD + WS_VISIBLE + WS_DLGFRAME, f)',
         'c3 = NewWindow("Pane", WS_CHILD, f)',
         'd1 = NewWindow("Inner", WS_CHILD + WS_VISIBLE, c2)',
         'd2 = NewWindow("Inner", WS_CHILD + WS_VISIBLE, c2)')
    b.check('children as made', 'ZOrder(f)', 'ZOrder(c2)', 'ZOrder(c1)')
    b.do('p = NewWindow("Popup", WS_POPUP + WS_VISIBLE, f)',
         'o = NewWindow("Owned", WS_VISIBLE, f)',
         'h = NewWindow("Hidden", WS_POPUP, f)',
         'g = NewWindow("Form", WS_VISIBLE)',
         'pc = NewWindow("Pane", WS_CHILD + WS_VISIBLE, p)')
    b.check('top-level windows as made', 'ZOrder(0)')
    for target in ['c2', 'g', 'd1', 'p', 'f', 'h', 'pc', '0']:
        b.do('Focus(%s)' % target)
        b.check('children after Focus(%s)' % target, 'ZOrder(f)', 'ZOrder(c2)')
        b.check('top-level windows after Focus(%s)' % target, 'ZOrder(0)')
    b.do('other = NewOtherWindow("Notepad", WS_CAPTION)')
    b.check('another application\'s window made', 'ZOrder(0)')
    for target in ['other', 'c1']:
        b.do('Focus(%s)' % target)
        b.check('top-level windows after Focus(%s)' % target, 'ZOrder(0)')


def focus(b):
    """The runner's focus and active window, and the foreground window, after Focus."""
    b.session('focus')
    b.do('f = NewWindow("Form", WS_VISIBLE)',
         'e = NewWindow("Edit", WS_CHILD + WS_VISIBLE, f)',
         'd = NewWindow("Inner", WS_CHILD + WS_VISIBLE + WS_DLGFRAME, e)',
         'hc = NewWindow("Hidden", WS_CHILD, f)',
         'p = NewWindow("Popup", WS_POPUP + WS_VISIBLE, f)',
         'pc = NewWindow("Pane", WS_CHILD + WS_VISIBLE, p)',
         'o = NewWindow("Owned", WS_VISIBLE, f)',
         'h = NewWindow("Hidden", 0)',
         'other = NewOtherWindow("Notepad", WS_CAPTION)')
    b.check('before any Focus', 'FocusWindow()', 'ActiveWindow()')
    b.do('r1 = NewWindow("RBWindow", WS_VISIBLE)', 'r2 = NewWindow("rbwindow", WS_POPUP)',
         'r3 = NewWindow("RbWindow", WS_CHILD, r1)')
    b.check('class names, any spelling of one', 'WindowClass(r1)', 'WindowClass(r2)', 'WindowClass(r3)',
            'WindowClass(e)')
    b.check('parents', 'ParentWindow(e)', 'ParentWindow(d)', 'ParentWindow(p)', 'ParentWindow(pc)',
            'ParentWindow(o)', 'ParentWindow(f)')
    for target in ['f', 'e', 'd', 'hc', 'p', 'pc', 'o', 'h', '0', 'other', 'e', 'other', '0', 'd']:
        b.do('Focus(%s)' % target)
        b.check('after Focus(%s)' % target, 'FocusWindow()', 'ActiveWindow()', 'ForegroundWindow()')
    b.check('a hidden window the focus went to', 'WindowStyle(h)', 'WindowStyle(hc)')


def key_state(b):
    """The thread's key state after presses, releases, toggles and focus changes."""
    b.session('key-state')
    b.do('f = NewWindow("Form", WS_VISIBLE)',
         'e = NewWindow("Edit", WS_CHILD + WS_VISIBLE, f)',
         'g = NewWindow("Form", WS_VISIBLE)',
         'other = NewOtherWindow("Notepad", WS_CAPTION)',
         'Focus(e)')
    b.check('nothing pressed', 'KeyboardState()')
    b.do('Press("A")')
    b.check('A down', 'KeyState("A")', 'KeyboardState()')
    b.do('Press("A")')
    b.check('A repeated', 'KeyState("A")', 'KeyboardState()')
    b.do('Release("A")')
    b.check('A up', 'KeyState("A")', 'KeyboardState()')
    b.do('Tap("A")')
    b.check('A tapped again', 'KeyState("A")')
    for key in ['Shift', 'Ctrl', 'Alt']:
        b.do('Press("%s")' % key)
        b.check(key + ' down', 'KeyState("%s")' % key, 'KeyState("L%s")' % key, 'KeyState("R%s")' % key,
                'KeyboardState()')
        b.do('Release("%s")' % key)
        b.check(key + ' up', 'KeyState("%s")' % key, 'KeyState("L%s")' % key, 'KeyboardState()')
    for key in ['CapsLock', 'NumLock', 'ScrollLock']:
        for on in ['True', 'False']:
            b.do('SetToggle("%s", %s)' % (key, on))
            b.check('%s set %s' % (key, on), 'KeyState("%s")' % key, 'KeyboardState()', 'Received(e)')
    b.do('SetToggle("NumLock", True)', 'Received(e)', 'Press("Num5")')
    b.check('keypad 5 down with Num Lock', 'KeyState("Num5")', 'KeyState("Clear")', 'Received(e)')
    b.do('Release("Num5")', 'SetToggle("NumLock", False)', 'Received(e)', 'Press("Num5")')
    b.check('keypad 5 down without Num Lock', 'KeyState("Num5")', 'KeyState("Clear")', 'Received(e)')
    b.do('Release("Num5")')
    # A key held while the focus moves to another window of the same thread.
    b.do('Press("D")', 'Focus(g)')
    b.check('D held, the focus moved to another form', 'KeyState("D")', 'KeyboardState()')
    b.do('Release("D")')
    b.check('D let go in the other form', 'KeyState("D")', 'Received(e)', 'Received(g)')
    # A key held while another application takes the keyboard, let go there.
    b.do('Focus(e)', 'Press("D")', 'Focus(other)')
    b.check('D held, another application in front', 'KeyState("D")')
    b.do('Release("D")')
    b.check('D let go in the other application', 'KeyState("D")')
    b.do('Focus(e)')
    b.check('back in front', 'KeyState("D")', 'KeyboardState()')
    b.do('Tap("F12")')
    b.check('after F12', 'KeyState("D")', 'Received(e)')


def translation(b):
    """ToAscii of every key in every state: the character a key types."""
    b.session('to-ascii')
    b.do('f = NewWindow("Form", WS_VISIBLE)', 'Focus(f)')
    for vk in range(1, 255):
        for state in TRANSLATION_STATES:
            b.check('&h%02X with %s' % (vk, state or 'nothing'), 'ToAscii(&h%02X, "%s")' % (vk, state))


def write(path):
    b = Batch()
    for part in (styles, z_order, focus, key_state, translation):
        part(b)
    with open(path, 'w') as out:
        out.write('\n'.join(b.lines) + '\n')


def checks(path):
    """{(session, label): [lines]} of an output, and the checks in order; what a session
    printed before its first check, to standard error, and its exit status count as
    checks of their own."""
    found, order = {}, []
    session = None

    def start(label, lines=()):
        key = (session, label)
        found[key] = list(lines)
        order.append(key)
        return key

    key = None
    with open(path, encoding='latin-1') as f:
        for line in f:
            line = line.rstrip('\n')
            if line.startswith('#session '):
                session = line[9:]
                key = start('(start)')
            elif line.startswith('"== ') and line.endswith('"'):
                key = start(line[4:-1])
            elif line == '#stderr':
                key = start('(standard error)')
            elif line.startswith('#status '):
                start('(status)', [line])
            else:
                found[key].append(line)
    return found, order


def recorded(path):
    """The entries of a DIFFERENCES file: [label pattern, stand-in lines, Wine lines,
    times used]; a side of "*" stands for any answer."""
    entries = []
    with open(path, encoding='latin-1') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            if line.startswith('== '):
                entries.append([line[3:], [], [], 0])
            elif line.startswith('  stand-in: ') and entries:
                entries[-1][1].append(line[12:])
            elif line.startswith('  Wine: ') and entries:
                entries[-1][2].append(line[8:])
            else:
                raise SystemExit('%s: cannot read the line %r' % (path, line))
    return entries


def same(recorded_lines, seen):
    return recorded_lines == ['*'] or recorded_lines == seen


def compare(standin, wine, differences):
    a, order = checks(standin)
    w, _ = checks(wine)
    known = recorded(differences)
    status = 0
    differing = 0
    for key in order + [k for k in w if k not in a]:
        mine, theirs = a.get(key, []), w.get(key, [])
        allowed = [e for e in known
                   if fnmatch.fnmatchcase(key[1], e[0]) and same(e[1], mine) and same(e[2], theirs)]
        for e in allowed:
            e[3] += 1
        if mine == theirs:
            continue
        differing += 1
        if allowed:
            continue
        status = 1
        print('== %s  (session %s): a difference that is not recorded' % (key[1], key[0]))
        for line in mine:
            print('  stand-in: ' + line)
        for line in theirs:
            print('  Wine: ' + line)
    for label, mine, theirs, used in known:
        if used == 0 and '*' not in mine + theirs:
            status = 1
            print('== %s: recorded as a difference, but no check shows it' % label)
    if status == 0:
        print('desktop differential: %d checks, %d of them differ, each as recorded with its reason'
              % (len(order), differing))
    return status


def main(argv):
    if len(argv) == 3 and argv[1] == 'write':
        write(argv[2])
        return 0
    if len(argv) == 5 and argv[1] == 'compare':
        return compare(argv[2], argv[3], argv[4])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
