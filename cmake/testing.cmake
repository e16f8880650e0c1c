# Helpers for declaring tests; the host32 ones link the stand-in host fixture.

# add_host32_test(<name> <sources...>): a gtest program run under qemu-i386.
function(add_host32_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE host_test_support)
  add_test(NAME ${name} COMMAND ${name})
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
