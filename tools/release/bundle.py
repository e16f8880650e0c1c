#!/usr/bin/env python3
"""Writes the release bundle: one zip holding a folder plugins-<version>-win32/ with each
DLL, its reference page under docs/, the programs named (plughost.exe, the runner for
trying the DLLs on Windows) and a SHA256SUMS file over all of them (the format that
`sha256sum -c` reads).

Entries are written in a fixed order with a fixed time and no extra fields, so the same
inputs give the same archive bytes on any machine.

Usage: bundle.py VERSION DIST_DIR DOCS_DIR OUTPUT NAME... [PROGRAM.exe...]
"""
import hashlib
import os
import sys
import zipfile

FIXED_TIME = (2000, 1, 1, 0, 0, 0)


def entry(archive, name, data, executable=False):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so that the permission bits below are read
    info.external_attr = (0o755 if executable else 0o644) << 16
    archive.writestr(info, data, compresslevel=9)


def main(argv):
    if len(argv) < 6:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    version, dist, docs, output, names = argv[1], argv[2], argv[3], argv[4], argv[5:]
    folder = f'plugins-{version}-win32'
    files = []  # (name inside the folder, bytes)
    for name in names:
        if name.endswith('.exe'):
            with open(os.path.join(dist, name), 'rb') as f:
                files.append((name, f.read()))
            continue
        with open(os.path.join(dist, name + '.dll'), 'rb') as f:
            files.append((name + '.dll', f.read()))
        with open(os.path.join(docs, name + '.md'), 'rb') as f:
            files.append(('docs/' + name + '.md', f.read()))
    sums = ''.join(f'{hashlib.sha256(data).hexdigest()}  {name}\n' for name, data in files)
    temporary = output + '.partial'
    with zipfile.ZipFile(temporary, 'w') as archive:
        entry(archive, f'{folder}/SHA256SUMS', sums.encode())
        for name, data in files:
            entry(archive, f'{folder}/{name}', data, executable=name.endswith(('.dll', '.exe')))
    os.replace(temporary, output)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
