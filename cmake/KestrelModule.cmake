# kestrel_add_module(<target> BUNDLE <Name> [OUTPUT_DIR <dir>] SOURCES <src>... LIBRARIES <lib>...)
#
# Builds a VST3 module bundle <Name>.vst3 under OUTPUT_DIR (default
# KESTREL_BUNDLE_DIR):
#   <Name>.vst3/Contents/x86_64-linux/<Name>.so
# The module exports exactly GetPluginFactory, ModuleEntry and ModuleExit
# (hidden visibility plus a version script, which alone decides the exports:
# the entry points themselves live in an archive) and carries libstdc++ and
# libgcc statically. The listed libraries and every static library they pull
# in are linked whole, so that load-time registrations (static initialisers)
# are kept.
set(KESTREL_MODULE_VERSION_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/module.map)

# Appends to <out> the static library targets in <libs> and all they link.
function(kestrel_static_closure out)
  set(seen ${${out}})
  foreach(lib ${ARGN})
    if(NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    get_target_property(type ${lib} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(deps ${lib} LINK_LIBRARIES)
    get_target_property(ideps ${lib} INTERFACE_LINK_LIBRARIES)
    set(next)
    foreach(dep ${deps} ${ideps})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(TARGET ${dep})
        list(APPEND next ${dep})
      endif()
    endforeach()
    kestrel_static_closure(seen ${next})
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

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
  set(all)
  kestrel_static_closure(all ${ARG_LIBRARIES})
  target_link_libraries(${target} PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,${ARG_LIBRARIES}>"
    Threads::Threads)
  # The libraries also reach the link through each other's interfaces: link
  # them whole wherever they appear.
  list(JOIN all "," whole)
  set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,${whole}")
  target_link_options(${target} PRIVATE
    -static-libstdc++ -static-libgcc
    -Wl,--version-script=${KESTREL_MODULE_VERSION_SCRIPT}
    -Wl,--no-undefined -Wl,-z,defs)
  set_property(TARGET ${target} PROPERTY KESTREL_BUNDLE_PATH ${bundle})
endfunction()
