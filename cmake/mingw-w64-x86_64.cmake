# Cross-compiles for 64-bit Windows with Debian's mingw-w64 and runs the results under Wine.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_qp_triple x86_64-w64-mingw32)
# The POSIX thread model gives the full <thread> and <mutex>; -static folds its runtime in.
find_program(CMAKE_C_COMPILER NAMES ${_qp_triple}-gcc-posix ${_qp_triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_qp_triple}-g++-posix ${_qp_triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_qp_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_qp_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs to ship beside the programs, so Wine runs them from a bare prefix.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian 12's wine64 package installs the loader outside PATH; `wine` comes from the wine package.
find_program(QUILLPACK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUILLPACK_WINE)
    # Every run has its heap checked, and fails on any misuse of it.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/heap-checked.sh
                                      ${QUILLPACK_WINE})
endif()
# Test discovery runs the programs under Wine too: do it when ctest runs, in the prefix the test
# run has set up, not at build time.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
