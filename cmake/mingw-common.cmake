# Shared by the Windows toolchains: the mingw-w64 cross compiler named by
# LMX_MINGW_TRIPLET (posix threads), linked statically so a program needs no
# DLL of the compiler's beside it.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${LMX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LMX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LMX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LMX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
