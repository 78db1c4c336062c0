# The Debian package: `cpack -G DEB` in the build folder makes
# crestline_<version>_amd64.deb with
#   /usr/lib/vst3/Crestline.vst3                      the bundle, where hosts scan
#   /usr/lib/lv2/Crestline.lv2                        the LV2 bundle, where the build makes one
#   /usr/share/vst3/presets/<vendor>/<class name>/    the factory presets
#   /usr/bin/crestline                                the host tool
#   /usr/share/man/man1/crestline.1.gz                its manual page
#   /usr/share/doc/crestline/                         changelog, copyright, font licences
#   /usr/share/lintian/overrides/crestline            what lintian need not report
# and, as Debian does, its binaries stripped, their debug information in
# crestline-dbgsym_<version>_amd64.ddeb (/usr/lib/debug/.build-id/); the
# build tree keeps its binaries unstripped.
# Its files are the install component "deb", which `cmake --install` leaves
# alone (that one installs the component "user" into ~/.vst3).
kestrel_install_bundle(Crestline DESTINATION lib/vst3 COMPONENT deb EXCLUDE_FROM_ALL)
if(TARGET Crestline_lv2)
  install(DIRECTORY ${KESTREL_BUNDLE_DIR}/Crestline.lv2 DESTINATION lib/lv2
          USE_SOURCE_PERMISSIONS COMPONENT deb EXCLUDE_FROM_ALL)
endif()
install(DIRECTORY ${KESTREL_PRESET_DIR}/ DESTINATION share/vst3/presets
        COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS crestline RUNTIME DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)

# The changelog's newest entry is the release the build makes; its date is
# the manual page's.
set(kestrel_changelog ${PROJECT_SOURCE_DIR}/cmake/package/changelog)
file(STRINGS ${kestrel_changelog} kestrel_changelog_top LIMIT_COUNT 1)
if(NOT kestrel_changelog_top MATCHES "^crestline \\(([^)]+)\\) ")
  message(FATAL_ERROR "${kestrel_changelog}: the first line is no Debian changelog entry")
elseif(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${kestrel_changelog}: the newest entry is version ${CMAKE_MATCH_1}, "
          "the project's version is ${PROJECT_VERSION}")
endif()
file(STRINGS ${kestrel_changelog} kestrel_changelog_sign REGEX "^ -- " LIMIT_COUNT 1)
if(NOT kestrel_changelog_sign MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "${kestrel_changelog}: the newest entry's trailer has no date")
endif()
set(kestrel_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND kestrel_months ${CMAKE_MATCH_2} kestrel_month)
math(EXPR kestrel_month "${kestrel_month} + 1" OUTPUT_FORMAT DECIMAL)
if(kestrel_month LESS 10)
  set(kestrel_month 0${kestrel_month})
endif()
set(kestrel_release_date ${CMAKE_MATCH_3}-${kestrel_month}-${CMAKE_MATCH_1})

# The manual page, made from the built tool's own help whenever the tool
# changes (build/package/crestline.1), and the changelog, both compressed as
# Debian's policy asks (gzip -9n: no name, no time stamp).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(KESTREL_GZIP gzip REQUIRED)
set(kestrel_package_build ${CMAKE_BINARY_DIR}/package)
set(kestrel_manpage_tool ${PROJECT_SOURCE_DIR}/cmake/package/crestline_manpage.py)
add_custom_command(
  OUTPUT ${kestrel_package_build}/crestline.1 ${kestrel_package_build}/crestline.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kestrel_package_build}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          ${Python3_EXECUTABLE} ${kestrel_manpage_tool} --tool $<TARGET_FILE:crestline>
          --date ${kestrel_release_date} --out ${kestrel_package_build}/crestline.1
  COMMAND ${KESTREL_GZIP} -9nkf ${kestrel_package_build}/crestline.1
  DEPENDS crestline ${kestrel_manpage_tool}
  COMMENT "Writing the manual page crestline(1) from crestline --help"
  VERBATIM)
add_custom_command(
  OUTPUT ${kestrel_package_build}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${kestrel_changelog} ${kestrel_package_build}/changelog
  COMMAND ${KESTREL_GZIP} -9nf ${kestrel_package_build}/changelog
  DEPENDS ${kestrel_changelog}
  VERBATIM)
add_custom_target(crestline_package_docs ALL
  DEPENDS ${kestrel_package_build}/crestline.1.gz ${kestrel_package_build}/changelog.gz)
install(FILES ${kestrel_package_build}/crestline.1.gz DESTINATION share/man/man1
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/lintian-overrides DESTINATION share/lintian/overrides
        RENAME crestline COMPONENT deb EXCLUDE_FROM_ALL)

set(kestrel_package_docs ${PROJECT_SOURCE_DIR}/cmake/package/copyright
    ${kestrel_package_build}/changelog.gz)
get_target_property(kestrel_font_licences kestrel_skin KESTREL_BUNDLE_RESOURCES)
list(APPEND kestrel_package_docs ${kestrel_font_licences})
install(FILES ${kestrel_package_docs} DESTINATION share/doc/crestline
        COMPONENT deb EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME crestline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessel Audio Project")
set(CPACK_PACKAGE_CONTACT "Tessel Audio Project <crestline@tessel-audio.invalid>")
# The synopsis and the extended description as Debian's policy asks: no
# package name first, no line over 80 columns (the lines are kept as written).
if(TARGET Crestline_lv2)
  set(kestrel_formats "VST3 and LV2 plug-ins")
  set(kestrel_format_lines "Linux audio hosts load it as a VST3 module (/usr/lib/vst3) or an LV2 plug-in
(/usr/lib/lv2).")
else()
  set(kestrel_formats "VST3 plug-in")
  set(kestrel_format_lines "Linux audio hosts load it as a VST3 module (/usr/lib/vst3).")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo oversampling clipper, ${kestrel_formats} for Linux")
set(CPACK_PACKAGE_DESCRIPTION "Crestline is a stereo clipping distortion. Per sample it applies an input
gain, runs two cascaded oversampling stages (each upsamples up to 16 times,
low-pass filters with a Butterworth filter of up to order 64, clamps hard at
the oversampled rate, filters again and decimates), optionally clamps once
more at the host rate and applies an output gain. It offers two classes,
Crestline and the legacy Crestline (2008), with nine factory programs each.
${kestrel_format_lines}

The package also holds the crestline command-line host, which renders audio
files through the plug-in, reads and writes its presets, measures its
aliasing and frequency response and takes pictures of its editor.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_NAME crestline)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Strips the package's binaries and puts their debug information into the
# -dbgsym package (so CPACK_STRIP_FILES stays off: it would strip first).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package/drop_comments.cmake)
# One package made of the "deb" component only.
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
