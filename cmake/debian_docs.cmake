# The two documents a Debian package must carry in /usr/share/doc/lumvark: the licence as a
# machine-readable copyright file, and the changelog, compressed like the manual. Both are
# made from LICENSE and from the version set in project(), so that neither can drift.

# The day this version was released, in seconds since 1970 (2026-12-14 00:00 UTC): the
# changelog's date, and the package's time stamp where no commit time can be had.
set(LUMVARK_RELEASE_EPOCH 1797206400)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/copyright.in
             ${PROJECT_SOURCE_DIR}/packaging/changelog.in)

# copyright: the notice and the licence text from LICENSE, in the copyright format's layout
# (every line indented by one space, an empty line written as " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted.*)$")
    message(FATAL_ERROR "LICENSE does not hold the expected notice and permission text")
endif()
set(lumvark_copyright "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" license_text)
string(REPLACE "\n" "\n " license_text " ${license_text}")
string(REPLACE "\n \n" "\n .\n" license_text "${license_text}")
set(lumvark_license_text "${license_text}")
set(LUMVARK_COPYRIGHT_FILE ${PROJECT_BINARY_DIR}/packaging/copyright)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${LUMVARK_COPYRIGHT_FILE} @ONLY)

# changelog.gz: string(TIMESTAMP) gives the time in SOURCE_DATE_EPOCH when that is set, which
# is the one way to have CMake write a given date in the changelog's own format.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${LUMVARK_RELEASE_EPOCH})
string(TIMESTAMP lumvark_release_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(saved_epoch STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
else()
    set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
endif()
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${changelog} @ONLY)
set(LUMVARK_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${LUMVARK_CHANGELOG_FILE}
    COMMAND gzip -9 -n -c ${changelog} > ${LUMVARK_CHANGELOG_FILE}
    DEPENDS ${changelog} VERBATIM)
add_custom_target(changelog ALL DEPENDS ${LUMVARK_CHANGELOG_FILE})
