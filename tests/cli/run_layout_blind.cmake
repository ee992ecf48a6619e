# Runs morwick-fix on one input and compares its standard output with a
# published statement, blind to layout (see layout_blind.cpp), and its exit
# status with what the statement's header lines call for.
#
#   cmake -DFILTER=<exe> -DCOMPARE=<exe> [-DEMULATOR=<runner>] -DINPUT=<file> -DWANT=<file> -DWORK=<dir>
#         [-DMODE=--tokens] -P run_layout_blind.cmake
#
# MODE, when given, is handed to the comparison before the files.

foreach(var FILTER COMPARE INPUT WANT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_layout_blind.cmake needs -D${var}=")
  endif()
endforeach()

get_filename_component(name "${WANT}" NAME_WE)
set(out "${WORK}/${name}.blind-stdout")
execute_process(
  COMMAND ${EMULATOR} "${FILTER}"
  INPUT_FILE "${INPUT}"
  OUTPUT_FILE "${out}"
  ERROR_QUIET
  RESULT_VARIABLE code)

execute_process(
  COMMAND ${EMULATOR} "${COMPARE}" ${MODE} "${out}" "${WANT}" "${code}"
  OUTPUT_VARIABLE said
  ERROR_VARIABLE said
  RESULT_VARIABLE compared)
if(NOT compared EQUAL 0)
  message(FATAL_ERROR "${name}:\n${said}")
endif()
