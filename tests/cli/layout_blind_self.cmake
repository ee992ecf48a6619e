# The layout-blind comparison judged on small pairs of texts, so that a
# comparison that let everything pass would not go unseen.
#
#   cmake -DCOMPARE=<exe> [-DEMULATOR=<runner>] -DWORK=<dir> -P layout_blind_self.cmake

foreach(var COMPARE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "layout_blind_self.cmake needs -D${var}=")
  endif()
endforeach()

set(failures "")
set(case_number 0)
# got, want, the filter's exit status, and whether they must agree; a fifth
# argument is the comparison's mode.
function(judge got want status agree)
  math(EXPR n "${case_number} + 1")
  set(case_number ${n} PARENT_SCOPE)
  file(WRITE "${WORK}/blind-self-${n}.got" "${got}")
  file(WRITE "${WORK}/blind-self-${n}.want" "${want}")
  execute_process(
    COMMAND ${EMULATOR} "${COMPARE}" ${ARGN} "${WORK}/blind-self-${n}.got" "${WORK}/blind-self-${n}.want" "${status}"
    OUTPUT_QUIET ERROR_QUIET
    RESULT_VARIABLE result)
  if(agree AND NOT result EQUAL 0)
    set(failures "${failures}case ${n}: '${got}' and '${want}' should agree, got ${result}\n" PARENT_SCOPE)
  elseif(NOT agree AND NOT result EQUAL 1)
    set(failures "${failures}case ${n}: '${got}' and '${want}' should differ, got ${result}\n" PARENT_SCOPE)
  endif()
endfunction()

judge("SELECT a\nFROM [t]\n\tWHERE b = N'x y';" "select a from t where b='x y'" 0 TRUE)
judge("SELECT `a` FROM t WHERE b = 'it''s'" "select a from t where b = 'it''s';" 0 TRUE)
judge("WHERE b = 'X'" "WHERE b = 'x'" 0 FALSE)
judge("WHERE b = '[x]'" "WHERE b = 'x'" 0 FALSE)
judge("WHERE b = @b" "WHERE b = 5" 0 FALSE)
judge("WHERE b = IN'x'" "WHERE b = I'x'" 0 FALSE)
judge("SELECT @a" "-- MISSING @a\n-- MISSING @b\nSELECT @a" 1 TRUE)
judge("SELECT @a" "-- MISSING @a\nSELECT @a" 0 FALSE)
judge("SELECT @a" "SELECT @a" 1 FALSE)
# The output must be tidy whatever it is compared with.
judge("SELECT a \nFROM t" "SELECT a FROM t" 0 FALSE)
judge("SELECT a\n  \nFROM t" "SELECT a FROM t" 0 FALSE)
judge("\nSELECT a" "SELECT a" 0 FALSE)
judge("SELECT a\n" "SELECT a" 0 FALSE)
judge("SELECT 'a \nb'\nFROM [c \nd]" "SELECT 'a \nb' FROM [c \nd]" 0 TRUE)
judge("SELECT a -- note \nFROM t" "SELECT a -- note\nFROM t" 0 FALSE --tokens)
judge("SELECT @p0" "-- VALUES NOT SHOWN\nSELECT @p0" 1 TRUE)
judge("SELECT 1 -- MISSING @a" "SELECT 1 -- MISSING @a" 0 TRUE)

# Token by token.
judge("SELECT a -- c  d\nFROM [t]\n\tWHERE b = 'x y';" "select a -- c d\nfrom [t] where b='x y'" 0 TRUE --tokens)
judge("-- c\nd FROM t" "-- c d\nFROM t" 0 FALSE --tokens)
judge("SELECT a /* x */ FROM t" "SELECT a /* x FROM t */" 0 FALSE --tokens)
judge("SELECT a /* x\n y */ FROM t" "SELECT a /* x y */ FROM t" 0 TRUE --tokens)
judge("WHERE b = N'x'" "WHERE b = 'x'" 0 FALSE --tokens)
judge("SELECT [a]" "SELECT a" 0 FALSE --tokens)
judge("SELECT \"A\"" "SELECT \"a\"" 0 FALSE --tokens)
judge("WHERE b = 'X'" "WHERE b = 'x'" 0 FALSE --tokens)
judge("SELECT x - -7" "SELECT x --7" 0 FALSE --tokens)
judge("SELECT ab" "SELECT a b" 0 FALSE --tokens)
judge("WHERE n = E'it\\'s' AND id = 5" "where n = E'it\\'s' and id = 5" 0 TRUE --tokens)
judge("SELECT ?" "-- VALUES NOT SHOWN\nSELECT ?" 1 TRUE --tokens)
judge("SELECT ?" "-- VALUES NOT SHOWN\nSELECT ?" 0 FALSE --tokens)

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
