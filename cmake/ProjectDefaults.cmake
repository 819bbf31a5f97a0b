# One target carries the language standard, warnings and sanitizer flags for every other target.
add_library(quillpack_defaults INTERFACE)
target_compile_features(quillpack_defaults INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(quillpack_defaults INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                                        -Wno-sign-conversion)
endif()
# GCC 12 reports overlapping copies inside std::string's own inlined code ("d" + to_string(i),
# s = "."), where nothing overlaps: a false positive of that version alone, which later ones
# do not give; they keep the check.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(quillpack_defaults INTERFACE -Wno-restrict)
endif()

# Qt's strict defines: no implicit conversions between QString and 8-bit text.
target_compile_definitions(quillpack_defaults INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_FOREACH
    QT_STRICT_ITERATORS QT_USE_QSTRINGBUILDER)

# The hardening Debian's own packages get: checked string and memory calls, and a read-only
# relocation table resolved at start.
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_definitions(quillpack_defaults INTERFACE
        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
    target_link_options(quillpack_defaults INTERFACE LINKER:-z,relro,-z,now)
endif()

option(QUILLPACK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUILLPACK_SANITIZE)
    target_compile_options(quillpack_defaults INTERFACE -fsanitize=address,undefined
                                                        -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(quillpack_defaults INTERFACE -fsanitize=address,undefined)
endif()

option(QUILLPACK_TSAN "Build with ThreadSanitizer" OFF)
if(QUILLPACK_TSAN)
    if(QUILLPACK_SANITIZE)
        message(FATAL_ERROR "QUILLPACK_TSAN and QUILLPACK_SANITIZE cannot be combined")
    endif()
    target_compile_options(quillpack_defaults INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(quillpack_defaults INTERFACE -fsanitize=thread)
endif()

if(WIN32)
    target_compile_definitions(quillpack_defaults INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()
