# kestrel_add_module(<target> BUNDLE <Name> SOURCES <src>... LIBRARIES <lib>...)
#
# Builds a VST3 module bundle <Name>.vst3 under KESTREL_BUNDLE_DIR:
#   <Name>.vst3/Contents/x86_64-linux/<Name>.so
# The module exports exactly GetPluginFactory, ModuleEntry and ModuleExit
# (hidden visibility plus a version script, which alone decides the exports:
# the entry points themselves live in an archive) and carries libstdc++ and
# libgcc statically. Every library is linked whole so that load-time
# registrations (static initialisers) are kept; list each library the module
# needs once, dependents first, including those that come along through the
# others' link interfaces.
set(KESTREL_MODULE_VERSION_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/module.map)

function(kestrel_add_module target)
  cmake_parse_arguments(ARG "" "BUNDLE;OUTPUT_DIR" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${KESTREL_BUNDLE_DIR})
  endif()
  set(bundle ${ARG_OUTPUT_DIR}/${ARG_BUNDLE}.vst3)
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${ARG_BUNDLE}
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/x86_64-linux
    LINK_DEPENDS ${KESTREL_MODULE_VERSION_SCRIPT})
  target_link_libraries(${target} PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,${ARG_LIBRARIES}>"
    Threads::Threads)
  # The libraries also reach the link through each other's interfaces: link
  # them whole wherever they appear.
  list(JOIN ARG_LIBRARIES "," whole)
  set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,${whole}")
  target_link_options(${target} PRIVATE
    -static-libstdc++ -static-libgcc
    -Wl,--version-script=${KESTREL_MODULE_VERSION_SCRIPT}
    -Wl,--no-undefined -Wl,-z,defs)
  set_property(TARGET ${target} PROPERTY KESTREL_BUNDLE_PATH ${bundle})
endfunction()
