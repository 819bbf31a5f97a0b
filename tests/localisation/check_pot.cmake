# Fails when data/default.pot is not what the list of interface texts gives now.
#   cmake -DPOT_TOOL=quillpack-pot -DCOMMITTED=data/default.pot -DFRESH=out.pot -P check_pot.cmake
execute_process(COMMAND ${POT_TOOL} ${FRESH} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quillpack-pot failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${FRESH}
                RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "${COMMITTED} is out of date: build the target `pot` and commit it")
endif()
