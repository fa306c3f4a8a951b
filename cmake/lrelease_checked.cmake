# cmake -DLRELEASE=... -DTS=... -DQM=... -P lrelease_checked.cmake
# Refuses a translation source that is not complete, then compiles it.
file(READ "${TS}" text)
foreach(bad "type=\"unfinished\"" "type=\"vanished\"" "type=\"obsolete\"" "<translation></translation>"
            "<translation/>" "<numerusform></numerusform>" "<numerusform/>")
  string(FIND "${text}" "${bad}" at)
  if(NOT at EQUAL -1)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX MATCHALL "\n" lines "${before}")
    list(LENGTH lines line)
    math(EXPR line "${line} + 1")
    message(FATAL_ERROR "${TS}:${line}: an unfinished, empty or obsolete entry (${bad}); every text needs its translation")
  endif()
endforeach()
execute_process(COMMAND "${LRELEASE}" -silent "${TS}" -qm "${QM}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lrelease failed on ${TS}")
endif()
