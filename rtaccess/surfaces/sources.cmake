# Sources of rtaccess/surfaces/: method layer (linked into the DLL) and pure kernels
# (also built natively for unit tests and benchmarks).
list(APPEND RTACCESS_DLL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/registration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/surface_transfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/surface_copies.cpp)
list(APPEND RTACCESS_KERNEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pixel_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combine_rows_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_rows_ssse3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combine_rows_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combine_rows_avx512.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_rows_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_rows_select.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_rects.cpp)
