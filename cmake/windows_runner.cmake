# plughost.exe, the runner as a 32-bit Windows console program: host/ and
# tools/plughost/ built with mingw-w64 in the win32 preset. Included by those two
# folders. Their code is ordinary C++ (exceptions, RTTI, the C++ library, linked in
# statically), so the plug-in DLLs' code options inherited from the top are dropped
# here; like the host32 build it is plain i686 code that realigns its stack wherever
# a plug-in may call it. The bytes depend on the sources alone (no time stamp, no
# build path).
set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "")
add_compile_options(-O2 -march=i686 -mtune=generic -mstackrealign -Wall -Wextra -fno-ident
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
add_compile_definitions(WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
