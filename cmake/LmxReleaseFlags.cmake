# Compiler settings of the Windows flavours that make the shipped program
# small and the same bytes from every checkout: included by LmxFlavour.cmake
# for every Windows toolchain, so all of them build it alike.

# -Os gives the smallest program, and the benchmarks show no cost over -O2
# (docs/performance.md; bench/optimisation_levels.sh compares the levels).
set(LMX_OPTIMISATION -Os CACHE STRING "Optimisation level of the Windows Release build")
set(CMAKE_C_FLAGS_RELEASE "${LMX_OPTIMISATION} -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "${LMX_OPTIMISATION} -DNDEBUG")

# One section per function and datum, so the linker can drop what nothing
# calls (lmx_ship_program links with --gc-sections).
add_compile_options(-ffunction-sections -fdata-sections)

# Debug information goes into the separate debug file, never into the
# shipped program; -g does not change the generated code.
add_compile_options(-g)

# No checkout or build folder in the output: both are written as fixed
# names. The build folder is listed last so that it wins where it lies
# inside the checkout.
add_compile_options(
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=/lmx
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=/lmx-build)
