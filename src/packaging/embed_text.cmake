# Writes a text file into a header as a string_view, at build time:
#   cmake -DINPUT=large_installer.php -DVARIABLE=kLargeProgramSource -DOUTPUT=large_program.h -P embed_text.cmake
file(READ "${INPUT}" content)
string(REPLACE "\r\n" "\n" content "${content}")
if(content MATCHES "\\)qp_text\"")
    message(FATAL_ERROR "${INPUT} holds the raw string's end")
endif()
set(text "#pragma once\n// Generated from ${INPUT} by embed_text.cmake. Do not edit.\n\n")
string(APPEND text "#include <string_view>\n\nnamespace quillpack::packaging {\n\n")
string(APPEND text "inline constexpr std::string_view ${VARIABLE} = R\"qp_text(${content})qp_text\";\n\n")
string(APPEND text "}  // namespace quillpack::packaging\n")
file(WRITE "${OUTPUT}" "${text}")
