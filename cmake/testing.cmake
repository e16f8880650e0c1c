# Helpers for declaring tests; the host32 ones link the stand-in host fixture.

# add_host32_test(<name> <sources...>): a gtest program run under qemu-i386.
function(add_host32_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE host_test_support)
  add_test(NAME ${name} COMMAND ${name})
  uses_current_dlls(${name})
endfunction()

# add_unit_test(<name> SOURCES <sources...> LIBS <libs...>): a gtest program of kernels,
# built for x86_64 in native and for i386 in host32 (run there under qemu-i386).
function(add_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# add_fuzz_target(<name> SOURCES <files...> LIBS <libs...>): a libFuzzer program with
# ASan/UBSan, run by ctest for $FUZZ_SECONDS seconds (30 when unset).
function(add_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_test(NAME ${name}
    COMMAND sh -c "exec \"$0\" -max_total_time=\${FUZZ_SECONDS:-30} -print_final_stats=1 -rss_limit_mb=4096"
            $<TARGET_FILE:${name}>)
endfunction()

# The qemu processor models that together reach every tier of the kernels, lowest
# first. qemu's cpuid answers as the model does, so each run of a DLL test picks the
# paths a user's processor of that kind would (README, "Processors"):
#   pentium2  i686 without SSE: CRC slicing-by-8, 64-bit-word bit fields, reference pixel rows
#   pentium3  SSE but not SSE2: the same paths, on a processor whose SSE state must be kept
#   core2duo  SSE2 and SSSE3: SSE2 bit fields and combine rows, SSSE3 pixel conversions
#   Westmere  SSE4.1 and PCLMULQDQ: 128-bit CRC folding
#   Haswell   AVX2: AVX2 bit fields and pixel rows (no VPCLMULQDQ: CRCs stay 128-bit)
# The run without a model is qemu's best ("max", the same tiers as Haswell); AVX-512
# and VPCLMULQDQ are beyond qemu (see tests/baremetal).
set(PLUG_CPU_MODELS pentium2 pentium3 core2duo Westmere Haswell)

# add_cpu_model_runs(<test> [MODELS <model>...]): the test once more under each model
# (all of PLUG_CPU_MODELS by default), as <test>_<model>.
function(add_cpu_model_runs test)
  cmake_parse_arguments(M "" "" "MODELS" ${ARGN})
  if(NOT M_MODELS)
    set(M_MODELS ${PLUG_CPU_MODELS})
  endif()
  foreach(model IN LISTS M_MODELS)
    add_test(NAME ${test}_${model} COMMAND ${test})
    set_tests_properties(${test}_${model} PROPERTIES ENVIRONMENT QEMU_CPU=${model})
    get_test_property(${test} FIXTURES_REQUIRED fixtures)
    if(fixtures)
      uses_current_dlls(${test}_${model})
    endif()
  endforeach()
endfunction()

# The DLLs that tests read from dist/ (and build/test-dlls/) built from the current
# sources: a setup test builds the win32 preset (quick when nothing changed), and ctest
# runs it before every test marked with uses_current_dlls, also under -R, so that an
# edit is never tested against a stale DLL.
function(add_current_dlls_setup)
  add_test(NAME dlls_built_from_current_sources
    COMMAND sh -c "cmake --preset win32 >/dev/null && cmake --build --preset win32 >/dev/null"
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(dlls_built_from_current_sources PROPERTIES FIXTURES_SETUP current_dlls)
endfunction()

function(uses_current_dlls)
  set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED current_dlls)
endfunction()
