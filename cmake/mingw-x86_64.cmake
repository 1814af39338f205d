# Windows x64: the same sources built for 64-bit Wine, which proves them on
# hosts whose kernel cannot execute 32-bit code. Not a second product.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(LMX_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
