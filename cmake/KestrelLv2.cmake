# kestrel_add_lv2_bundle(<target> BUNDLE <Name> BINARY <stem> GENERATOR <exe>
#                        TURTLE <file>... SOURCES <src>... LIBRARIES <lib>...)
#
# Builds the LV2 bundle <Name>.lv2 under KESTREL_BUNDLE_DIR:
#   <Name>.lv2/<stem>.so      the DSP binary: exports exactly lv2_descriptor
#                             (hidden visibility plus cmake/lv2.map), carries
#                             libstdc++ and libgcc statically; SOURCES hold the
#                             load-time registration and are always linked
#   <Name>.lv2/<file>...      the Turtle files the GENERATOR program writes
#                             into the bundle at build time (passing --ui when
#                             the target <target>_ui exists)
# and the aggregate target <target> (ALL) that makes both. The binary's target
# is <target>_dsp.
set(KESTREL_LV2_VERSION_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/lv2.map)
# The UI binary's (src/lv2/ui: kestrel_add_lv2_ui): exactly lv2ui_descriptor.
set(KESTREL_LV2_UI_VERSION_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/lv2_ui.map)

# kestrel_add_lv2_binary(<target> DIR <dir> NAME <stem> ENTRY <symbol>
#                        VERSION_SCRIPT <map> SOURCES <src>... LIBRARIES <lib>...
#                        [LINK_OPTIONS <option>...])
#
# One binary of an LV2 bundle, <dir>/<stem>.so: it exports exactly <symbol>
# (hidden visibility plus the version script, which alone decides the
# exports), carries libstdc++ and libgcc statically, links the SOURCES as
# objects (load-time registrations, always kept) and takes from the
# LIBRARIES only what the entry and the registrations reach.
function(kestrel_add_lv2_binary target)
  cmake_parse_arguments(ARG "" "DIR;NAME;ENTRY;VERSION_SCRIPT" "SOURCES;LIBRARIES;LINK_OPTIONS"
                        ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${ARG_NAME}
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${ARG_DIR}
    LINK_DEPENDS ${ARG_VERSION_SCRIPT})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} Threads::Threads)
  target_link_options(${target} PRIVATE
    -static-libstdc++ -static-libgcc
    -Wl,--undefined=${ARG_ENTRY}
    -Wl,--gc-sections
    -Wl,--version-script=${ARG_VERSION_SCRIPT}
    -Wl,--no-undefined -Wl,-z,defs ${ARG_LINK_OPTIONS})
endfunction()

function(kestrel_add_lv2_bundle target)
  cmake_parse_arguments(ARG "" "BUNDLE;BINARY;GENERATOR" "TURTLE;SOURCES;LIBRARIES" ${ARGN})
  set(bundle ${KESTREL_BUNDLE_DIR}/${ARG_BUNDLE}.lv2)
  set(binary ${target}_dsp)
  kestrel_add_lv2_binary(${binary} DIR ${bundle} NAME ${ARG_BINARY} ENTRY lv2_descriptor
    VERSION_SCRIPT ${KESTREL_LV2_VERSION_SCRIPT} SOURCES ${ARG_SOURCES} LIBRARIES ${ARG_LIBRARIES})

  set(outputs "")
  foreach(f ${ARG_TURTLE})
    list(APPEND outputs ${bundle}/${f})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}
    COMMAND ${ARG_GENERATOR} ${bundle} $<$<TARGET_EXISTS:${target}_ui>:--ui>
    DEPENDS ${ARG_GENERATOR}
    COMMENT "Writing the Turtle files of ${ARG_BUNDLE}.lv2"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${binary} ${outputs})
  set_property(TARGET ${target} PROPERTY KESTREL_BUNDLE_PATH ${bundle})
  set_property(TARGET ${target} PROPERTY KESTREL_LV2_BINARY ${bundle}/${ARG_BINARY}.so)
endfunction()

# kestrel_install_lv2_bundle(<target> DESTINATION <dir> COMPONENT <c> [EXCLUDE_FROM_ALL])
#
# Installs the bundle of kestrel_add_lv2_bundle(<target>) into <dir>: its
# files, and its binaries (the DSP binary, and the UI's, <target>_ui, when
# the build makes it) as targets, so that `cmake --install --strip` strips
# them.
function(kestrel_install_lv2_bundle target)
  set(binaries ${target}_dsp)
  if(TARGET ${target}_ui)
    list(APPEND binaries ${target}_ui)
  endif()
  kestrel_install_bundle(${target} ${ARGN} BINARIES ${binaries} BINARY_DIR .)
endfunction()
