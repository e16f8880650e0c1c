#!/usr/bin/env python3
"""The release bundle as someone who has only the zip sees it, and the reading of link
maps behind its notices.

  bundle_test.py SOURCE_DIR BUNDLE.zip
"""
import hashlib
import os
import re
import sys
import unittest
import zipfile

SOURCE, BUNDLE = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, 'tools', 'release'))
import bundle  # noqa: E402


class Bundle(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(SOURCE, 'VERSION')) as f:
            cls.version = f.read().split()[0]
        with zipfile.ZipFile(BUNDLE) as z:
            folder = f'plugins-{cls.version}-win32/'
            cls.files = {n[len(folder):]: z.read(n) for n in z.namelist() if n.startswith(folder)}
            cls.outside = [n for n in z.namelist() if not n.startswith(folder)]

    def test_everything_inside_one_versioned_folder(self):
        self.assertEqual(self.outside, [])
        for name in ('README.md', 'RELEASE-NOTES.md', 'NOTICES.txt', 'SHA256SUMS', 'plughost.exe'):
            self.assertIn(name, self.files)

    def test_every_file_has_its_sum_twice(self):
        sums = dict(reversed(line.split('  ', 1)) for line in self.files['SHA256SUMS'].decode().splitlines())
        self.assertEqual(set(sums), set(self.files) - {'SHA256SUMS'})
        notes = dict(re.findall(r'^\| `([^`]+)` \| `([0-9a-f]{64})` \|$', self.files['RELEASE-NOTES.md'].decode(), re.M))
        self.assertEqual(set(notes), set(self.files) - {'SHA256SUMS', 'RELEASE-NOTES.md'})
        for name, data in self.files.items():
            digest = hashlib.sha256(data).hexdigest()
            if name in sums:
                self.assertEqual(sums[name], digest, name)
            if name in notes:
                self.assertEqual(notes[name], digest, name)

    def test_release_notes_are_this_versions_section(self):
        notes = self.files['RELEASE-NOTES.md'].decode()
        self.assertRegex(notes, r'\n## \[' + re.escape(self.version) + r'\] - \d{4}-\d{2}-\d{2}\n')
        self.assertNotIn('## [Unreleased]', notes)

    def test_every_dll_has_its_page_and_the_readme_names_it(self):
        readme = self.files['README.md'].decode()
        self.assertNotIn('{', readme.split('```')[0], 'a placeholder of the template was left')
        dlls = [n for n in self.files if n.endswith('.dll')]
        self.assertEqual(len(dlls), 5)
        for dll in dlls:
            self.assertIn('docs/' + dll[:-4] + '.md', self.files)
            self.assertIn(f'`{dll}`', readme)

    def test_links_of_readme_and_pages_stay_inside_the_bundle(self):
        for name, data in self.files.items():
            if not name.endswith('.md'):
                continue
            for target in re.findall(r'\]\(([^)#]+)\)', data.decode()):
                if re.match(r'[a-z]+:', target):
                    continue
                path = os.path.normpath(os.path.join(os.path.dirname(name), target))
                self.assertIn(path, self.files, f'{name} links to {target}, which the bundle lacks')

    def test_notices_name_the_pieces_of_each_program(self):
        notices = self.files['NOTICES.txt'].decode()
        self.assertIn('plughost.exe:\n  GCC\'s runtime libraries: ', notices)
        self.assertIn('libstdc++.a', notices)
        self.assertIn('the mingw-w64 runtime: crt2.o', notices)
        self.assertIn('stb_image_write', notices)
        self.assertIn('GCC RUNTIME LIBRARY EXCEPTION', notices)
        self.assertIn('Lucent Technologies', notices)


class LinkMaps(unittest.TestCase):
    MAP = ('Archive member included to satisfy reference by file (symbol)\n\n'
           '/usr/lib/gcc/i686-w64-mingw32/12-win32/libgcc.a(_udivdi3.o)\n'
           '                              plugin.obj (__udivdi3)\n'
           '/usr/i686-w64-mingw32/lib/libkernel32.a(libkernel32s00547.o)\n'
           '                              plugin.obj (GetTickCount@0)\n'
           '/usr/i686-w64-mingw32/lib/libmsvcrt.a(libmsvcrt_defs01002.o)\n'
           '                              plugin.obj (memcpy)\n'
           'plugin/libplugin_kernels.a(bit_fields.cpp.obj)\n'
           '                              plugin.obj (Combine)\n\n'
           'LOAD plugin/CMakeFiles/plugin.dir/registration.cpp.obj\n'
           'LOAD /usr/i686-w64-mingw32/lib/libmsvcrt.a\n')

    def test_runtime_members_count_and_import_stubs_and_own_code_do_not(self):
        self.assertEqual(bundle.linked_components(self.MAP), {'gcc-runtime': {'libgcc.a'}})

    def test_code_of_the_runtime_from_an_import_library_counts(self):
        text = self.MAP + '/usr/i686-w64-mingw32/lib/libmsvcrt.a(lib32_libmsvcrt_common_a-mbrtowc.o)\n'
        self.assertIn('mingw-w64-runtime', bundle.linked_components(text))

    def test_a_library_without_a_notice_stops_the_bundle(self):
        text = self.MAP + '/usr/i686-w64-mingw32/lib/libwinpthread.a(libwinpthread_la-thread.o)\n'
        with self.assertRaises(SystemExit):
            bundle.linked_components(text)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1])
