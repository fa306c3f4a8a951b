# cmake -DLRELEASE=... -DTS=a.ts[|b.ts...] -DQM=... -P lrelease_checked.cmake
# Refuses a translation source that is not complete, then compiles the
# sources into one catalogue.
string(REPLACE "|" ";" sources "${TS}")
foreach(ts IN LISTS sources)
  file(READ "${ts}" text)
  foreach(bad "type=\"unfinished\"" "type=\"vanished\"" "type=\"obsolete\"" "<translation></translation>"
              "<translation/>" "<numerusform></numerusform>" "<numerusform/>")
    string(FIND "${text}" "${bad}" at)
    if(NOT at EQUAL -1)
      string(SUBSTRING "${text}" 0 ${at} before)
      string(REGEX MATCHALL "\n" lines "${before}")
      list(LENGTH lines line)
      math(EXPR line "${line} + 1")
      message(FATAL_ERROR "${ts}:${line}: an unfinished, empty or obsolete entry (${bad}); every text needs its translation")
    endif()
  endforeach()
endforeach()
execute_process(COMMAND "${LRELEASE}" -silent ${sources} -qm "${QM}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lrelease failed on ${TS}")
endif()
