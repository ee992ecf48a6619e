# morwick-fix on a generated capture of about 1 MB: a select list of 40000
# columns and 99 values of 5000 characters each. The result must be the
# statement with every value in its place and nothing lost (compared without
# blanks, which the layout may move), and the select list must be wrapped to
# its very end.
#
#   cmake -DFILTER=<exe> [-DEMULATOR=<runner>] -DWORK=<dir> -P large_capture.cmake

foreach(var FILTER WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "large_capture.cmake needs -D${var}=")
  endif()
endforeach()

set(columns 40000)
set(values 99)
string(REPEAT "abcdefghi" 555 filler)

set(select "column1")
foreach(k RANGE 2 ${columns})
  string(APPEND select ", column${k}")
endforeach()
set(in_list "@P1")
set(declared "@P1 nvarchar(max)")
set(arguments "N'value1-${filler}'")
set(in_values "N'value1-${filler}'")
foreach(k RANGE 2 ${values})
  string(APPEND in_list ", @P${k}")
  string(APPEND declared ",@P${k} nvarchar(max)")
  string(APPEND arguments ",N'value${k}-${filler}'")
  string(APPEND in_values ",N'value${k}-${filler}'")
endforeach()

set(statement "SELECT ${select} FROM t WHERE name IN (${in_list})")
set(input "exec sp_executesql N'${statement}',N'${declared}',${arguments}")
set(expected "SELECT ${select} FROM t WHERE name IN (${in_values})")

set(in_file "${WORK}/large-capture.in")
set(out_file "${WORK}/large-capture.stdout")
set(err_file "${WORK}/large-capture.stderr")
file(WRITE "${in_file}" "${input}")
execute_process(
  COMMAND ${EMULATOR} "${FILTER}"
  INPUT_FILE "${in_file}"
  OUTPUT_FILE "${out_file}"
  ERROR_FILE "${err_file}"
  RESULT_VARIABLE code)

set(failures "")
if(NOT code STREQUAL "0")
  string(APPEND failures "exit status ${code}, expected 0\n")
endif()
file(READ "${err_file}" err)
if(NOT err STREQUAL "")
  string(APPEND failures "standard error should be empty; got:\n${err}\n")
endif()

file(READ "${out_file}" result)
string(REGEX REPLACE "[ \t\r\n]" "" result_text "${result}")
string(REGEX REPLACE "[ \t\r\n]" "" expected_text "${expected}")
if(NOT result_text STREQUAL expected_text)
  string(LENGTH "${result_text}" got)
  string(LENGTH "${expected_text}" want)
  string(APPEND failures "blanks aside, the result differs from the statement with its values in place "
                         "(${got} characters, expected ${want})\n")
endif()

# Every line of the select list stays short: the wrapping went on to the end.
string(FIND "${result}" "\nFROM t" from_at)
if(from_at EQUAL -1)
  string(APPEND failures "no line begins with FROM t\n")
else()
  string(SUBSTRING "${result}" 0 ${from_at} select_lines)
  string(REPLACE "\n" ";" select_lines "${select_lines}")
  foreach(line IN LISTS select_lines)
    string(LENGTH "${line}" line_length)
    if(line_length GREATER 200)
      string(APPEND failures "a line of the select list holds ${line_length} characters: the wrapping stopped short\n")
      break()
    endif()
  endforeach()
endif()

if(failures)
  message(FATAL_ERROR "large-capture:\n${failures}")
endif()
