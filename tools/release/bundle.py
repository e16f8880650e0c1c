#!/usr/bin/env python3
"""Writes the release bundle: one zip holding a folder plugins-<version>-win32/ with

  the DLLs and the programs (*.dll, *.exe of BINARIES_DIR: signed copies, or the build's)
  docs/<dll>.md and docs/images/   each DLL's reference page and the pictures pages show
  README.md          tools/release/README.bundle.md, with the part of the tree's README.md
                     between its bundle marks
  RELEASE-NOTES.md   the section of CHANGELOG.md for VERSION, and the SHA-256 of every file
  NOTICES.txt        the third-party code each program contains, read from its link map
                     (MAPS_DIR/<name>.map), with the notices of tools/release/notices/
  SHA256SUMS         over all of them (the format that `sha256sum -c` reads)

Entries are written in a fixed order with a fixed time and no extra fields, so the same
inputs give the same archive bytes on any machine. The version is the one in VERSION.

Usage: bundle.py SOURCE_DIR BINARIES_DIR MAPS_DIR OUTPUT
"""
import hashlib
import os
import re
import sys
import zipfile

FIXED_TIME = (2000, 1, 1, 0, 0, 0)

# Third-party code that a link map can show, by the file it comes from: an archive or
# object of the toolchain, or a file of ours that compiles a third-party header in.
# Each names its notice in tools/release/notices/. A piece of the toolchain not listed
# here stops the bundle, so that no notice goes missing.
COMPONENTS = {
    'gcc-runtime': ('GCC\'s runtime libraries',
                    ['libgcc.a', 'libgcc_eh.a', 'libstdc++.a', 'libsupc++.a', 'crtbegin.o', 'crtend.o']),
    'mingw-w64-runtime': ('the mingw-w64 runtime',
                          ['crt2.o', 'dllcrt2.o', 'libmingw32.a', 'libmingwex.a', 'libmsvcrt.a', 'libmoldname.a']),
    'stb': ('stb_image_write (PNG encoder)', ['png_file.cpp.obj']),
}

# Members of an import library: the stubs that name a system DLL's function (libkernel32s00020.o,
# libmsvcrt_defh.o); they hold no code of the library's own.
IMPORT_STUB = re.compile(r'^lib[a-z0-9_]+?(?:_def)?(?:h|t|s\d+)\.o$')


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def linked_components(map_text):
    """{component: the files of it that the link map shows linked in}."""
    pieces = []  # (file, archive member or None)
    # The archive members linked in start their lines in the map's first section
    # ("Archive member included..."); the objects named on the command line are LOADed.
    for m in re.finditer(r'^(\S+?\.a)\((\S+)\)$', map_text, re.M):
        pieces.append((m.group(1), m.group(2)))
    for m in re.finditer(r'^LOAD (\S+\.o(?:bj)?)$', map_text, re.M):
        pieces.append((m.group(1), None))
    found = {}
    for path, member in pieces:
        name = os.path.basename(path)
        if member is not None and IMPORT_STUB.match(member):
            continue
        owner = [key for key, (_, files) in COMPONENTS.items() if name in files or member in files]
        for key in owner:
            found.setdefault(key, set()).add(member if member in COMPONENTS[key][1] else name)
        if not owner and os.path.isabs(path):
            raise SystemExit(f'bundle.py: {path} is linked in and has no notice (tools/release/bundle.py, COMPONENTS)')
    return found


def notices(source, maps, binaries):
    """NOTICES.txt: which program holds what, then each notice once."""
    holds = {}
    for name in binaries:
        stem = os.path.splitext(name)[0]
        with open(os.path.join(maps, stem + '.map'), encoding='utf-8', errors='replace') as f:
            holds[name] = linked_components(f.read())
    used = sorted({c for found in holds.values() for c in found})
    text = ('Third-party code in the programs of this bundle\n\n'
            'Besides their own code, the DLLs and plughost.exe contain code of the libraries below,\n'
            'linked in when they were built; each program\'s link map names the files it came from.\n'
            'The licences and notices of those libraries follow the list.\n\n')
    for name in binaries:
        found = holds[name]
        text += f'{name}:\n'
        for c in sorted(found):
            text += f'  {COMPONENTS[c][0]}: {", ".join(sorted(found[c]))}\n'
        if not found:
            text += '  nothing but its own code\n'
    for c in used:
        text += '\n\n' + '=' * 78 + '\n' + read(os.path.join(source, 'tools', 'release', 'notices', c + '.txt')).decode()
    return text.encode()


def changelog_section(changelog, version):
    """The heading and text of VERSION's section of CHANGELOG.md."""
    sections = re.split(r'^## ', changelog, flags=re.M)
    for s in sections[1:]:
        if s.startswith(f'[{version}]'):
            return '## ' + s.rstrip() + '\n'
    raise SystemExit(f'bundle.py: CHANGELOG.md has no section "## [{version}] - DATE"')


def bundle_readme(source, version):
    """tools/release/README.bundle.md with the version and README.md's bundle part."""
    readme = read(os.path.join(source, 'README.md')).decode()
    m = re.search(r'<!-- The text from here.*?-->\n(.*?)<!-- End of the release bundle\'s part\. -->', readme, re.S)
    if not m:
        raise SystemExit('bundle.py: README.md lost the marks around the release bundle\'s part')
    template = read(os.path.join(source, 'tools', 'release', 'README.bundle.md')).decode()
    return template.replace('{version}', version).replace('{using}', m.group(1).strip()).encode()


def entry(archive, name, data, executable=False):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so that the permission bits below are read
    info.external_attr = (0o755 if executable else 0o644) << 16
    archive.writestr(info, data, compresslevel=9)


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    source, binaries_dir, maps, output = argv[1:]
    version = read(os.path.join(source, 'VERSION')).decode().split()[0]
    folder = f'plugins-{version}-win32'
    dlls = sorted(n for n in os.listdir(binaries_dir) if n.endswith('.dll'))
    programs = sorted(n for n in os.listdir(binaries_dir) if n.endswith('.exe'))
    images = os.path.join(source, 'docs', 'images')

    files = []  # (name inside the folder, bytes)
    for name in dlls:
        files.append((name, read(os.path.join(binaries_dir, name))))
        files.append(('docs/' + name[:-4] + '.md', read(os.path.join(source, 'docs', name[:-4] + '.md'))))
    for name in sorted(os.listdir(images)) if os.path.isdir(images) else []:
        files.append(('docs/images/' + name, read(os.path.join(images, name))))
    for name in programs:
        files.append((name, read(os.path.join(binaries_dir, name))))
    files.append(('README.md', bundle_readme(source, version)))
    files.append(('NOTICES.txt', notices(source, maps, dlls + programs)))

    changes = changelog_section(read(os.path.join(source, 'CHANGELOG.md')).decode(), version)
    sums = ''.join(f'| `{name}` | `{hashlib.sha256(data).hexdigest()}` |\n' for name, data in files)
    notes = (f'# Release notes: plug-ins {version}\n\n{changes}\n## SHA-256 of the files\n\n'
             f'| file | SHA-256 |\n|---|---|\n{sums}')
    files.append(('RELEASE-NOTES.md', notes.encode()))

    checksums = ''.join(f'{hashlib.sha256(data).hexdigest()}  {name}\n' for name, data in files)
    temporary = output + '.partial'
    with zipfile.ZipFile(temporary, 'w') as archive:
        entry(archive, f'{folder}/SHA256SUMS', checksums.encode())
        for name, data in files:
            entry(archive, f'{folder}/{name}', data, executable=name.endswith(('.dll', '.exe')))
    os.replace(temporary, output)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
