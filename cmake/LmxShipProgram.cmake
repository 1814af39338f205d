# lmx_ship_program(<target>)
# Makes <target> the program a user downloads: unused code and data dropped
# at link time, no time stamp in its PE header, its symbols moved into
# <name>.debug beside it (found again through a debug link), and its SHA-256
# printed and written beside it as <file>.sha256, which `sha256sum -c` reads.
# The linker map, <name>.map beside it, says what each part of the runtime
# costs and which reference pulled it in.
function(lmx_ship_program target)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  target_link_options(${target} PRIVATE -Wl,--gc-sections -Wl,--no-insert-timestamp
    -Wl,-Map=$<TARGET_FILE_DIR:${target}>/${name}.map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${CMAKE_OBJCOPY} -DPROGRAM=$<TARGET_FILE:${target}>
            -DDEBUG_NAME=${name}.debug
            -P ${PROJECT_SOURCE_DIR}/cmake/split_debug_and_hash.cmake
    VERBATIM)
endfunction()
