# Windows: the simulated units as QAI8_2k.dll and QAO4_2k.dll in bench/ of the
# build tree, beside the bench Regio32.dll and away from the panels in bin/;
# and the import libraries through which the panels link to the two DLLs by
# name, made from our own module-definition files, so that the maker's
# libraries take the simulated ones' place unchanged.
foreach(unit qai8_2k qao4_2k)
  string(TOUPPER ${unit} dll)
  string(REPLACE "_2K" "_2k" dll ${dll})  # QAI8_2k, QAO4_2k
  set(def ${CMAKE_CURRENT_SOURCE_DIR}/${unit}.def)
  # The 64-bit compiler gives the calls plain names: the @n suffixes go.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    file(READ ${def} text)
    string(REGEX REPLACE "@[0-9]+" "" text "${text}")
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${unit}_plain.def)
    file(CONFIGURE OUTPUT ${def} CONTENT "${text}" @ONLY)
  endif()

  # The DLL exports exactly the calls of its .def file, under plain names.
  add_library(${unit} SHARED ${unit}.cpp ${def})
  target_link_libraries(${unit} PRIVATE unit_sim)
  set_target_properties(${unit} PROPERTIES
    OUTPUT_NAME ${dll}
    PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})  # its own import library: unused
  target_link_options(${unit} PRIVATE LINKER:--kill-at LINKER:--no-undefined)

  set(import_lib ${CMAKE_BINARY_DIR}/lib/lib${unit}_import.a)
  add_custom_command(OUTPUT ${import_lib}
    COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${def} --output-lib ${import_lib}
    DEPENDS ${def} ${CMAKE_CURRENT_SOURCE_DIR}/${unit}.def
    COMMENT "Import library of ${dll}.dll")
  add_custom_target(${unit}_import_lib DEPENDS ${import_lib})

  # What a panel links: the header and the import library; the simulated
  # DLL is built with it, so that a build can run the panel.
  add_library(${unit}_import INTERFACE)
  target_include_directories(${unit}_import INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${unit}_import INTERFACE ${import_lib})
  add_dependencies(${unit}_import ${unit}_import_lib ${unit})
endforeach()
