# Windows: the panels as Win32 GUI programs (user32, gdi32, comctl32, shell32),
# built from the same handlers and templates. qai_panel links to QAI8_2k.dll
# and qao_panel to QAO4_2k.dll by name, through the import libraries of
# platform/units; the help texts go beside them in bin/ (help_files).
add_library(panels_windows STATIC
  common/dialog_look_windows.cpp
  common/help_viewer_windows.cpp
  common/panel_start_windows.cpp
  common/panel_window_windows.cpp)
target_link_libraries(panels_windows PUBLIC panels_frame user32 gdi32 comctl32 shell32)

# The help texts as Notepad on the test PC reads them: code page 932, CR LF.
function(panel_help_files program)
  set(copied)
  foreach(file IN LISTS ARGN)
    set(out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${file})
    add_custom_command(OUTPUT ${out}
      COMMAND sh -c "sed 's/$/\\r/' \"$0\" | iconv -f UTF-8 -t CP932 > \"$1\"" ${CMAKE_CURRENT_SOURCE_DIR}/help/${file}
              ${out}
      VERBATIM
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/help/${file}
      COMMENT "help file ${file} for ${program}")
    list(APPEND copied ${out})
  endforeach()
  add_custom_target(${program}_help DEPENDS ${copied})
  set_property(GLOBAL APPEND PROPERTY DAQ_PANEL_HELP_FILES ${copied})
endfunction()
panel_help_files(qai_panel QAI8_Func.txt QAI8_ErrorCode.txt)
panel_help_files(qao_panel QAI8_QAO4_Func.txt QAI8_QAO4_ErrorCode.txt)

add_library(qai_binding STATIC qai/qai8_library.cpp qai/qai_program.cpp)
target_link_libraries(qai_binding PUBLIC qai_handlers qai8_2k_import)
add_library(qao_binding STATIC qao/qao4_library.cpp qao/qao_program.cpp)
target_link_libraries(qao_binding PUBLIC qao_handlers qao4_2k_import)

foreach(panel qai qao)
  add_executable(${panel}_panel WIN32 ${panel}/main.cpp common/panel_windows.rc)
  target_link_libraries(${panel}_panel PRIVATE ${panel}_binding panels_windows)
  add_dependencies(${panel}_panel ${panel}_panel_help)
endforeach()
set_property(GLOBAL PROPERTY DAQ_PANELS qai_panel qao_panel)
