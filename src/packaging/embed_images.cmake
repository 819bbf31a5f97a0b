# Writes the installer's two pictures into a header as byte arrays, at build time:
#   cmake -DLOADING=loading.gif -DLOGO=qLp-Logo.jpg -DOUTPUT=code_block_images.h -P embed_images.cmake
# A CMake script rather than a host tool, so it runs the same when cross-compiling; the
# Base64 lines are made by the packaging library's own encoder when the code block is built.

function(byte_array variable file)
    file(READ "${file}" hex HEX)
    if(hex STREQUAL "")
        message(FATAL_ERROR "${file} is empty or missing")
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Sixteen bytes a line (CMake's regular expressions know no counted repeats).
    string(REPEAT "0x..," 16 row)
    string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
    set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()

foreach(required LOADING LOGO OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "embed_images.cmake needs -D${required}=...")
    endif()
endforeach()

byte_array(loading_bytes "${LOADING}")
byte_array(logo_bytes "${LOGO}")

set(text "#pragma once\n// Generated from the pictures in assets/ by embed_images.cmake. Do not edit.\n\n")
string(APPEND text "namespace quillpack::packaging {\n\n")
string(APPEND text "inline constexpr unsigned char kLoadingImage[] = {\n    ${loading_bytes}\n};\n\n")
string(APPEND text "inline constexpr unsigned char kLogoImage[] = {\n    ${logo_bytes}\n};\n\n")
string(APPEND text "}  // namespace quillpack::packaging\n")

file(WRITE "${OUTPUT}" "${text}")
