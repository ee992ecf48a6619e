# Checks that a kept filter output is the statement its .want gives, up to
# blanks and line breaks, N'...' read as '...': a regenerated .out that
# lost a value fails here even though it is what the filter now prints.
#
#   cmake -DOUT=<file> -DWANT=<file> -P same_statement.cmake
foreach(file OUT WANT)
  file(READ "${${file}}" text)
  string(REGEX REPLACE "[ \t\r\n]+" "" text "${text}")
  string(REPLACE "N'" "'" text "${text}")
  set(${file}_text "${text}")
endforeach()
if(NOT OUT_text STREQUAL WANT_text)
  message(FATAL_ERROR "${OUT} is not the statement of ${WANT}:\n${OUT_text}\n${WANT_text}")
endif()
