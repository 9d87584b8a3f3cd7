# Windows: the recording library as Regio32.dll, in record/ of the build tree
# (and of the zip), exporting the calls of the same module-definition file
# as the programs import. Debian has no zstd for MinGW-w64: the DLL writes
# its chunks as zlib streams (libz-mingw-w64-dev), linked in.
# The static zlib, so that the DLL needs no other DLL than the system's.
find_library(DAQ_ZLIB_STATIC NAMES libz.a REQUIRED)
target_sources(recording PRIVATE codecs_windows.cpp input_windows.cpp)
target_link_libraries(recording PUBLIC ${DAQ_ZLIB_STATIC})
add_library(regio32_record SHARED record_driver.cpp record_windows.cpp)
target_include_directories(regio32_record PRIVATE ${PROJECT_SOURCE_DIR}/platform/regio)
target_link_libraries(regio32_record PRIVATE recording)
set_target_properties(regio32_record PROPERTIES
  OUTPUT_NAME Regio32
  PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/record
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})  # its own import library: unused
# Exported are the calls marked for export, under their plain names.
target_link_options(regio32_record PRIVATE LINKER:--kill-at LINKER:--no-undefined)
