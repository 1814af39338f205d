# Run after linking PROGRAM: moves its symbols and debug information into
# DEBUG_NAME beside it, leaves PROGRAM without them but with a debug link
# naming that file (with its CRC, so a debugger takes only the matching one),
# then prints PROGRAM's SHA-256 and writes it to PROGRAM.sha256.
# Usage: cmake -DOBJCOPY=... -DPROGRAM=... -DDEBUG_NAME=... -P this file
foreach(var OBJCOPY PROGRAM DEBUG_NAME)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

get_filename_component(folder ${PROGRAM} DIRECTORY)
get_filename_component(program_name ${PROGRAM} NAME)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${folder} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()

# objcopy writes the time of day into the PE header unless this says
# otherwise; 0 is what the linker wrote there (--no-insert-timestamp).
set(ENV{SOURCE_DATE_EPOCH} 0)

# The link holds the bare file name, so the program and its debug file can
# move together; the relative paths keep the build folder out of it.
run(${OBJCOPY} --only-keep-debug ${program_name} ${DEBUG_NAME})
run(${OBJCOPY} --strip-all --add-gnu-debuglink=${DEBUG_NAME} ${program_name})

file(SHA256 ${PROGRAM} hash)
file(WRITE ${PROGRAM}.sha256 "${hash}  ${program_name}\n")
message("SHA-256 ${hash}  ${PROGRAM}")
