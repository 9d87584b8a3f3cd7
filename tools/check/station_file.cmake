# daq_check's station-file reader and the table of the suite's programs it
# checks models against: a library of its own, for daq_check and for the
# station file's fuzz target (the fuzz build has no tools/).
include(${PROJECT_SOURCE_DIR}/cmake/programs.cmake)
daq_program_table(${CMAKE_CURRENT_BINARY_DIR}/generated/program_list.inc)
if(WIN32)
  set(encoding_side ${CMAKE_CURRENT_LIST_DIR}/encoding_windows.cpp)
else()
  set(encoding_side ${CMAKE_CURRENT_LIST_DIR}/encoding_posix.cpp)
endif()
add_library(station_file STATIC ${CMAKE_CURRENT_LIST_DIR}/station.cpp ${CMAKE_CURRENT_LIST_DIR}/programs.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/encoding.cpp ${encoding_side})
target_include_directories(station_file PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                                        PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(station_file PUBLIC config_file)
