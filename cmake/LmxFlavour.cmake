# Compiler settings shared by every target of one build flavour: native,
# native with sanitizers, Windows x86 (the shipped program, tests under
# 32-bit Wine) or Windows x64 (the same sources, tests under 64-bit Wine).
add_compile_options(-Wall -Wextra)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(LMX_FLAVOUR wine64)
    set(LMX_WINE_ARCH win64)
    set(LMX_MANIFEST_ARCH amd64)
    # The entry point's linker name: x64 has no stdcall decoration.
    set(LMX_WINMAIN_SYMBOL WinMain)
  else()
    set(LMX_FLAVOUR wine)
    set(LMX_WINE_ARCH win32)
    set(LMX_MANIFEST_ARCH x86)
    set(LMX_WINMAIN_SYMBOL _WinMain@16)
  endif()
  add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
  # Scripts that run this build's programs (tests, demo, screenshots) read
  # which Wine they need from here.
  file(WRITE ${CMAKE_BINARY_DIR}/wine-arch "${LMX_WINE_ARCH}\n")
elseif(EMSCRIPTEN)
  # The page's build: its tests run the module under Node. The link's
  # errors are C++ exceptions, which Emscripten drops unless told.
  set(LMX_FLAVOUR node)
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
elseif(LMX_SANITIZE)
  set(LMX_FLAVOUR asan)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
else()
  set(LMX_FLAVOUR native)
endif()

# The shipped program: lean, the same bytes from every checkout, its
# symbols in a file of their own.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/LmxReleaseFlags.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/LmxShipProgram.cmake)
endif()
