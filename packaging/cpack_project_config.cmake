# Read by cpack before it builds a package. Every time stamp in the package (the members of
# the .deb, the files in its archives, their gzip headers) is taken from SOURCE_DATE_EPOCH when
# that is set, so that the same commit gives the same package at any hour: when the caller has
# not set it, it is the time of the last commit, or without git the day this version was
# released.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(epoch "")
    find_program(git_program git)
    if(git_program)
        execute_process(COMMAND "${git_program}" -C "${CPACK_LUMVARK_SOURCE_DIR}" log -1 --format=%ct
                        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                        ERROR_QUIET RESULT_VARIABLE git_result)
        if(NOT git_result EQUAL 0)
            set(epoch "")
        endif()
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
        set(epoch "${CPACK_LUMVARK_RELEASE_EPOCH}")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
