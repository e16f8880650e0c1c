# Sources of rtaccess/runtime/: method layer (linked into the DLL) and pure kernels
# (also built natively for unit tests and benchmarks).
list(APPEND RTACCESS_DLL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/registration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/addresses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raw_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_buffers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/classes_and_objects.cpp)
list(APPEND RTACCESS_KERNEL_SOURCES)
