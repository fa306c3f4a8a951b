# The program's own translations: one source per language in
# resources/translations/quorvex_<ts code>.ts. Each entry is
#   <ts code>:<folder>:<ui code>
# the .ts suffix, the folder of Translation/<folder>/Marlune_<folder>.qm that
# start-up loads, and the code the compiled-in copy is named by
# (":/translations/quorvex_<ui code>.qm").
set(QDR_TRANSLATIONS de:DE:de fr:FR:fr it:IT:it es:ES:es ja:JA:ja zh_CN:CN:zh)
set(QDR_TRANSLATION_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources/translations)
set(QDR_LRELEASE_CHECKED ${CMAKE_CURRENT_LIST_DIR}/lrelease_checked.cmake)

# The sources of one language (its <ts code>): quorvex_<code>.ts, and
# workers_<code>.ts with the texts of the scan engines and other workers.
function(qdr_translation_sources code out)
  set(${out} ${QDR_TRANSLATION_SOURCE_DIR}/quorvex_${code}.ts ${QDR_TRANSLATION_SOURCE_DIR}/workers_${code}.ts
      PARENT_SCOPE)
endfunction()

# Compiles the .ts files of the list `ts` into one OUTPUT with lrelease; the
# build fails while a source holds an unfinished, empty or obsolete entry.
function(qdr_compile_translation ts output)
  get_filename_component(dir ${output} DIRECTORY)
  string(REPLACE ";" "|" ts_arg "${ts}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -DLRELEASE=$<TARGET_FILE:Qt6::lrelease> -DTS=${ts_arg} -DQM=${output}
            -P ${QDR_LRELEASE_CHECKED}
    DEPENDS ${ts} ${QDR_LRELEASE_CHECKED}
    VERBATIM)
endfunction()
