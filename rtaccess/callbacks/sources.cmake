# Sources of rtaccess/callbacks/: method layer (linked into the DLL) and pure kernels
# (also built natively for unit tests and benchmarks).
list(APPEND RTACCESS_DLL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/registration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/callback.cpp)
list(APPEND RTACCESS_KERNEL_SOURCES)
