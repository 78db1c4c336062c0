# kestrel_add_module(<target> BUNDLE <Name> [OUTPUT_DIR <dir>] SOURCES <src>... LIBRARIES <lib>...)
#
# Builds a VST3 module bundle <Name>.vst3 under OUTPUT_DIR (default
# KESTREL_BUNDLE_DIR):
#   <Name>.vst3/Contents/x86_64-linux/<Name>.so
# The module exports exactly GetPluginFactory, ModuleEntry and ModuleExit
# (hidden visibility plus a version script, which alone decides the exports)
# and carries libstdc++ and libgcc statically. The load-time registrations
# (static initialisers) belong in SOURCES, which are linked as objects and so
# always kept; from the LIBRARIES the linker takes only what the entry points
# and the registrations reach, and drops unreferenced sections.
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
  # The listed libraries are searched as one group: the host bridge calls
  # newComponent, which the framework's component (or a test fixture) listed
  # beside it provides.
  list(JOIN ARG_LIBRARIES "," group)
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${group}>" Threads::Threads)
  target_link_options(${target} PRIVATE
    -static-libstdc++ -static-libgcc
    # The entry points live in the host bridge's archive: pull them in.
    -Wl,--undefined=GetPluginFactory -Wl,--undefined=ModuleEntry -Wl,--undefined=ModuleExit
    -Wl,--gc-sections
    -Wl,--version-script=${KESTREL_MODULE_VERSION_SCRIPT}
    -Wl,--no-undefined -Wl,-z,defs)
  set_property(TARGET ${target} PROPERTY KESTREL_BUNDLE_PATH ${bundle})
endfunction()

# kestrel_install_bundle(<target> DESTINATION <dir> COMPONENT <component> [EXCLUDE_FROM_ALL]
#                        [BINARIES <target>...] [BINARY_DIR <subdir>])
#
# Installs the bundle of module <target> as <dir>/<Name>.vst3: its resources
# as files, its module as the target, so that `cmake --install --strip`
# strips the installed copy while the build tree keeps its debug information.
# Another format's bundle names its binaries' targets (BINARIES, default
# <target>) and where they sit in the bundle (BINARY_DIR, default
# Contents/x86_64-linux).
function(kestrel_install_bundle target)
  cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL" "DESTINATION;COMPONENT;BINARY_DIR" "BINARIES" ${ARGN})
  if(NOT ARG_BINARIES)
    set(ARG_BINARIES ${target})
  endif()
  if(NOT ARG_BINARY_DIR)
    set(ARG_BINARY_DIR Contents/x86_64-linux)
  endif()
  get_target_property(bundle ${target} KESTREL_BUNDLE_PATH)
  get_filename_component(name ${bundle} NAME)
  set(exclude "")
  if(ARG_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  install(DIRECTORY ${bundle} DESTINATION ${ARG_DESTINATION} USE_SOURCE_PERMISSIONS
          COMPONENT ${ARG_COMPONENT} ${exclude} PATTERN "*.so" EXCLUDE)
  install(TARGETS ${ARG_BINARIES} LIBRARY DESTINATION ${ARG_DESTINATION}/${name}/${ARG_BINARY_DIR}
          COMPONENT ${ARG_COMPONENT} ${exclude})
endfunction()
