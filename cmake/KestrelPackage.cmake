# The Debian package: `cpack -G DEB` in the build folder makes
# crestline_<version>_amd64.deb with
#   /usr/lib/vst3/Crestline.vst3                      the bundle, where hosts scan
#   /usr/bin/crestline                                the host tool
#   /usr/share/doc/crestline/                         copyright and the font licences
#   /usr/share/doc/crestline/presets/<vendor>/<class name>/
#                                                     the factory presets, for users to
#                                                     copy (in a folder hosts scan they
#                                                     would list each program twice)
# Its files are the install component "deb", which `cmake --install` leaves
# alone (that one installs the component "user" into ~/.vst3).
install(DIRECTORY ${KESTREL_BUNDLE_DIR}/Crestline.vst3 DESTINATION lib/vst3
        USE_SOURCE_PERMISSIONS COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY ${KESTREL_PRESET_DIR}/ DESTINATION share/doc/crestline/presets
        COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS crestline RUNTIME DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)
set(kestrel_package_docs ${PROJECT_SOURCE_DIR}/cmake/package/copyright)
get_target_property(kestrel_font_licences kestrel_skin KESTREL_BUNDLE_RESOURCES)
list(APPEND kestrel_package_docs ${kestrel_font_licences})
install(FILES ${kestrel_package_docs} DESTINATION share/doc/crestline
        COMPONENT deb EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME crestline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessel Audio Project")
set(CPACK_PACKAGE_CONTACT "Tessel Audio Project <crestline@tessel-audio.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Crestline: stereo oversampling clipper (VST3 plug-in for Linux)")
set(CPACK_PACKAGE_DESCRIPTION "A stereo clipping distortion with two cascaded oversampling \
stages, shipped as one VST3 module for Linux hosts, with nine factory presets per class and \
the crestline command-line host (render, state, presets, analyze).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_NAME crestline)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# One package made of the "deb" component only.
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
