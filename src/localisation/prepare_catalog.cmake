# Copies a catalog source, putting the build's product page address in place of the default
# one that the sources name (the About message holds it, each "&" doubled).
#   cmake -DINPUT=src.po -DOUTPUT=out.po -DPRODUCT_PAGE=address -P prepare_catalog.cmake
set(_default_page "https://quillpack.example/")
file(READ ${INPUT} _text)
if(NOT PRODUCT_PAGE STREQUAL _default_page)
    string(REPLACE "&" "&&" _page "${PRODUCT_PAGE}")
    string(REPLACE "\\" "\\\\" _page "${_page}")
    string(REPLACE "\"" "\\\"" _page "${_page}")
    string(REPLACE "${_default_page}" "${_page}" _text "${_text}")
endif()
file(WRITE ${OUTPUT} "${_text}")
