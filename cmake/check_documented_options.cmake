# Fails unless each of FILES names every option that `CLI --help` prints.
#   cmake -DCLI=quillpack-cli [-DEMULATOR=wine] "-DFILES=page.1;completion" [-DSTAMP=file] -P ...
# troff writes a hyphen as \- and switches fonts with \fB, \fI, \fR and \fP; \% and \& print
# nothing. The page's text is read without them.
execute_process(COMMAND ${EMULATOR} ${CLI} --help
                OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CLI} --help ended with ${status}")
endif()
string(REGEX MATCHALL "--[A-Za-z][A-Za-z0-9-]*" options "${help}")
list(REMOVE_DUPLICATES options)
if(NOT options)
    message(FATAL_ERROR "${CLI} --help names no options")
endif()

set(failed FALSE)
foreach(file IN LISTS FILES)
    file(READ ${file} text)
    string(REPLACE "\\-" "-" text "${text}")
    string(REGEX REPLACE "\\\\f[BIRP]" "" text "${text}")
    string(REPLACE "\\%" "" text "${text}")
    string(REPLACE "\\&" "" text "${text}")
    foreach(option IN LISTS options)
        if(NOT text MATCHES "${option}([^A-Za-z0-9-]|$)")
            # One line each, unwrapped, so that a reader and a test see the option whole.
            message(NOTICE "${file}: missing ${option}")
            set(failed TRUE)
        endif()
    endforeach()
endforeach()
if(failed)
    message(FATAL_ERROR "Document every option that `${CLI} --help` prints in the files above.")
endif()
if(STAMP)
    file(TOUCH ${STAMP})
endif()
