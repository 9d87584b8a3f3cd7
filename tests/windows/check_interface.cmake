# Checks what a Windows file of the build imports and exports, from the
# tables objdump shows (cmake -DOBJDUMP=... -DFILE=... -DKIND=... [-DUNIT=...] -P).
#   program: imports exactly the ten driver calls from Regio32.dll, by
#            name, and besides only libraries of the system
#   bench:   exports the ten calls and the bench's clock under their plain
#            names, and imports only libraries of the system
#   record:  the recording library: the ten calls, the tick and the call that
#            marks it as a recording library (Regio_Recording), and only
#            libraries of the system (it loads the real driver at run time)
#   panel:   (UNIT=QAI8_2k or QAO4_2k) imports exactly the unit library's
#            calls from UNIT.dll, by name, and besides only the system's
#   unit:    (UNIT=...) the simulated UNIT.dll exports exactly those calls
#            under their plain names, and imports only the system's
cmake_minimum_required(VERSION 3.25)

# clang-format off
set(driver_calls
  Close_Driver Open_Driver ReadByte ReadByteBlock ReadWord ReadWordBlock
  Start_Driver Stop_Driver WriteByte WriteWord)
set(bench_exports ${driver_calls} Regio_Clock_ns Regio_Tick_ms)
list(SORT bench_exports)
set(record_exports ${driver_calls} Regio_Tick_ms Regio_Recording)
list(SORT record_exports)
set(QAI8_2k_calls
  Qai8_CloseDriver Qai8_Get_AdValue Qai8_Get_Din Qai8_Get_DoutMon Qai8_Get_Firmver Qai8_Get_Libver
  Qai8_OpenDriver Qai8_Set_AdCode Qai8_Set_Dout Qai8_Set_MultiScan Qai8_Set_ScanSpeed)
set(QAO4_2k_calls
  Qao4_CloseDriver Qao4_Get_DaValue Qao4_Get_Din Qao4_Get_DoutMon Qao4_Get_Firmver Qao4_Get_Libver
  Qao4_OpenDriver Qao4_Set_DaCode Qao4_Set_DaValue Qao4_Set_Dout)
set(system_libraries KERNEL32.dll msvcrt.dll)
if(KIND STREQUAL "panel")
  list(APPEND system_libraries USER32.dll GDI32.dll COMCTL32.dll SHELL32.dll)
endif()
# clang-format on

execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${FILE} failed")
endif()
string(REPLACE "\n" ";" lines "${dump}")

# Imports, library by library: "DLL Name: X", then "\t<vma>\t<hint> <name>"
# (a number alone where a call is imported by ordinal). Exports: the lines
# of the "[Ordinal/Name Pointer] Table".
set(library "")
set(libraries)
set(exports)
set(in_exports FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "DLL Name: (.+)$")
    set(library ${CMAKE_MATCH_1})
    list(APPEND libraries ${library})
    set(imports_${library})
  elseif(line MATCHES "^\t[0-9a-f]+\t +([0-9]+)( +(.+))?$" AND library)
    if(CMAKE_MATCH_3)
      list(APPEND imports_${library} ${CMAKE_MATCH_3})
    else()
      list(APPEND imports_${library} "<ordinal ${CMAKE_MATCH_1}>")
    endif()
  elseif(line MATCHES "Ordinal/Name Pointer\\] Table")
    set(in_exports TRUE)
  elseif(in_exports AND line MATCHES "^\t\\[ *[0-9]+\\] (.+)$")
    list(APPEND exports ${CMAKE_MATCH_1})
  elseif(line STREQUAL "" OR line MATCHES "^[A-Z]")
    set(in_exports FALSE)
    if(line MATCHES "^[A-Z]")
      set(library "")
    endif()
  endif()
endforeach()

set(problems)
set(others ${libraries})
if(KIND STREQUAL "program" OR KIND STREQUAL "panel")
  if(KIND STREQUAL "program")
    set(dll Regio32.dll)
    set(calls ${driver_calls})
  else()
    set(dll ${UNIT}.dll)
    set(calls ${${UNIT}_calls})
  endif()
  list(REMOVE_ITEM others ${dll})
  if(NOT "${dll}" IN_LIST libraries)
    list(APPEND problems "imports nothing from ${dll}")
  else()
    set(found ${imports_${dll}})
    list(SORT found)
    if(NOT found STREQUAL calls)
      list(JOIN found " " found)
      list(JOIN calls " " expected)
      list(APPEND problems "imports from ${dll}: ${found}; expected: ${expected}")
    endif()
  endif()
else()
  if(KIND STREQUAL "unit")
    set(expected_exports ${${UNIT}_calls})
  elseif(KIND STREQUAL "record")
    set(expected_exports ${record_exports})
  else()
    set(expected_exports ${bench_exports})
  endif()
  list(SORT exports)
  if(NOT exports STREQUAL expected_exports)
    list(JOIN exports " " found)
    list(JOIN expected_exports " " expected)
    list(APPEND problems "exports: ${found}; expected: ${expected}")
  endif()
endif()
# Windows compares library names without regard to case (COMCTL32.DLL).
list(TRANSFORM others TOUPPER)
list(TRANSFORM system_libraries TOUPPER)
list(REMOVE_ITEM others ${system_libraries})
if(others)
  list(JOIN others " " others)
  list(APPEND problems "imports from libraries other than the system's: ${others}")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${FILE}:\n  ${text}")
endif()
