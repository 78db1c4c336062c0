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

function(kestrel_add_lv2_bundle target)
  cmake_parse_arguments(ARG "" "BUNDLE;BINARY;GENERATOR" "TURTLE;SOURCES;LIBRARIES" ${ARGN})
  set(bundle ${KESTREL_BUNDLE_DIR}/${ARG_BUNDLE}.lv2)
  set(binary ${target}_dsp)
  add_library(${binary} MODULE ${ARG_SOURCES})
  set_target_properties(${binary} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${ARG_BINARY}
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${bundle}
    LINK_DEPENDS ${KESTREL_LV2_VERSION_SCRIPT})
  target_link_libraries(${binary} PRIVATE ${ARG_LIBRARIES} Threads::Threads)
  target_link_options(${binary} PRIVATE
    -static-libstdc++ -static-libgcc
    -Wl,--undefined=lv2_descriptor
    -Wl,--gc-sections
    -Wl,--version-script=${KESTREL_LV2_VERSION_SCRIPT}
    -Wl,--no-undefined -Wl,-z,defs)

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
