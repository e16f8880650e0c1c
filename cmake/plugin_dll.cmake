# add_plugin_dll(<name> DESCRIPTION <text> SOURCES <files...> [LIBS <kernel libraries...>])
#
# Builds dist/<name>.dll: the frame plus the deliverable's sources and a version
# resource (the version in VERSION, DESCRIPTION as its file description), linked without the
# C runtime start-up or libstdc++; the only export is REALPluginMain, imports come from
# msvcrt, kernel32 and user32 alone, and libgcc's helpers are linked in statically.
# The bytes depend only on the sources: no time stamp, and the linker's default image
# base rather than one it would derive from the output path (the DLLs are
# relocatable, so the loader moves them wherever it likes anyway). The linker's map goes
# to PLUG_LINK_MAP_DIR: the bundle's notices and the per-call estimates of ./build.sh loops
# read where each object's sections went.
function(add_plugin_dll name)
  cmake_parse_arguments(P "TEST_ONLY" "DESCRIPTION" "SOURCES;LIBS" ${ARGN})
  set(PLUG_RC_NAME ${name})
  set(PLUG_RC_DESCRIPTION "${P_DESCRIPTION}")
  set(PLUG_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
  set(PLUG_VERSION_MINOR ${PROJECT_VERSION_MINOR})
  set(PLUG_VERSION_PATCH ${PROJECT_VERSION_PATCH})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc @ONLY)
  add_library(${name} SHARED ${P_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc $<TARGET_OBJECTS:plug_frame>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  file(MAKE_DIRECTORY ${PLUG_LINK_MAP_DIR})
  target_link_options(${name} PRIVATE -nostdlib -Wl,-e,_DllEntry@12 -Wl,-Map=${PLUG_LINK_MAP_DIR}/${name}.map
    -Wl,--no-insert-timestamp -Wl,--disable-auto-image-base -Wl,--exclude-all-symbols -Wl,--dynamicbase
    $<$<BOOL:${PLUG_STRIP_DLLS}>:-s>)
  target_link_libraries(${name} PRIVATE msvcrt kernel32 user32 gcc)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".dll" OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${PLUG_DIST_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

  # Every object linked into the DLL, checked against the 4-byte stack rule: no
  # aligned vector access to a stack slot in a function that did not align its frame.
  set(objects $<TARGET_OBJECTS:${name}>)
  foreach(lib IN LISTS P_LIBS)
    list(APPEND objects $<TARGET_OBJECTS:${lib}>)
  endforeach()
  add_test(NAME ${name}_stack_alignment
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/disasm/stack_alignment.py ${CMAKE_OBJDUMP} ${objects})
  if(P_TEST_ONLY)
    return()
  endif()
  # The main loop of every SIMD kernel in the DLL keeps its values in the eight vector
  # registers: no stack slot is stored or reloaded on each pass.
  add_test(NAME ${name}_main_loops
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/disasm/main_loop_stack.py ${CMAKE_OBJDUMP} ${name} ${objects})
endfunction()

# add_test_dll(<name> SOURCES ...): a DLL built like a plug-in but used only by tests
# (it stays in the build tree, never in dist/).
function(add_test_dll name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_plugin_dll(${name} TEST_ONLY DESCRIPTION "${name}: used only by the tests" SOURCES ${P_SOURCES} LIBS ${P_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PLUG_TEST_DLL_DIR})
endfunction()

# add_kernel_library_settings(<library>): what every DLL's kernel library shares: the
# tree's root on the include path, the CPU features of common/, and (fuzz flavour)
# coverage feedback from inside the kernels, not just the fuzz target's own file.
function(add_kernel_library_settings library)
  target_include_directories(${library} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${library} PUBLIC plug_common)
  if(PLUG_FLAVOR STREQUAL "fuzz")
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
