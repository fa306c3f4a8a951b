# The program's own translations: one source per language in
# resources/translations/quorvex_<ts code>.ts. Each entry is
#   <ts code>:<folder>:<ui code>
# the .ts suffix, the folder of Translation/<folder>/Marlune_<folder>.qm that
# start-up loads, and the code the compiled-in copy is named by
# (":/translations/quorvex_<ui code>.qm").
set(QDR_TRANSLATIONS de:DE:de fr:FR:fr it:IT:it es:ES:es ja:JA:ja zh_CN:CN:zh)
set(QDR_TRANSLATION_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources/translations)
set(QDR_LRELEASE_CHECKED ${CMAKE_CURRENT_LIST_DIR}/lrelease_checked.cmake)

# Compiles one .ts to OUTPUT with lrelease; the build fails while the source
# holds an unfinished, empty or obsolete entry.
function(qdr_compile_translation ts output)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -DLRELEASE=$<TARGET_FILE:Qt6::lrelease> -DTS=${ts} -DQM=${output}
            -P ${QDR_LRELEASE_CHECKED}
    DEPENDS ${ts} ${QDR_LRELEASE_CHECKED}
    VERBATIM)
endfunction()
