# The Windows program as a zip, unpacked as one folder: lumvark.exe, the README and the licence
# as text files with Windows' CR LF line ends, and the manual as HTML (mandoc makes it from
# man/lumvark.1). `cpack` in the build folder makes lumvark-<version>-win64.zip.

# A copy of a text file with CR LF line ends, made when configuring.
function(lumvark_crlf_copy source destination)
    file(READ ${source} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${destination} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

set(windows_docs ${PROJECT_BINARY_DIR}/windows-docs)
lumvark_crlf_copy(${PROJECT_SOURCE_DIR}/README.md ${windows_docs}/README.txt)
lumvark_crlf_copy(${PROJECT_SOURCE_DIR}/LICENSE ${windows_docs}/LICENSE.txt)

find_program(LUMVARK_MANDOC mandoc REQUIRED)
set(manual_html ${windows_docs}/lumvark.html)
add_custom_command(OUTPUT ${manual_html}
    COMMAND ${LUMVARK_MANDOC} -T html -O toc ${PROJECT_SOURCE_DIR}/man/lumvark.1 > ${manual_html}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/lumvark.1 VERBATIM)
add_custom_target(manual_html ALL DEPENDS ${manual_html})

install(TARGETS lumvark RUNTIME DESTINATION .)
install(FILES ${windows_docs}/README.txt ${windows_docs}/LICENSE.txt ${manual_html} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME lumvark)
set(CPACK_PACKAGE_VENDOR "the Lumvark authors")
set(CPACK_PACKAGE_FILE_NAME lumvark-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
