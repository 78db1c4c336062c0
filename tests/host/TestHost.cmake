# kestrel_test_use_modules(<target> [TEST_MODULE] [CRESTLINE])
#
# Gives a test target the paths of the built bundles as compile definitions
# (KESTREL_TEST_MODULE_PATH, KESTREL_CRESTLINE_MODULE_PATH; read them with
# kestrel::testhost::TestModulePath() / CrestlineModulePath()) and makes it
# depend on the bundle targets. Without options, both.
# Include from any tests/ folder:
#   include(${PROJECT_SOURCE_DIR}/tests/host/TestHost.cmake)
include_guard(GLOBAL)

function(kestrel_test_use_modules target)
  set(KESTREL_TEST_MODULE_PATH
      ${CMAKE_BINARY_DIR}/tests/TestPlugin.vst3/Contents/x86_64-linux/TestPlugin.so)
  set(KESTREL_CRESTLINE_MODULE_PATH
      ${CMAKE_BINARY_DIR}/Crestline.vst3/Contents/x86_64-linux/Crestline.so)
  cmake_parse_arguments(ARG "TEST_MODULE;CRESTLINE" "" "" ${ARGN})
  if(NOT ARG_TEST_MODULE AND NOT ARG_CRESTLINE)
    set(ARG_TEST_MODULE ON)
    set(ARG_CRESTLINE ON)
  endif()
  if(ARG_TEST_MODULE)
    target_compile_definitions(${target} PRIVATE
      KESTREL_TEST_MODULE_PATH="${KESTREL_TEST_MODULE_PATH}")
    # The fixture target may be defined later in the configure run.
    add_dependencies(${target} TestPlugin)
  endif()
  if(ARG_CRESTLINE)
    target_compile_definitions(${target} PRIVATE
      KESTREL_CRESTLINE_MODULE_PATH="${KESTREL_CRESTLINE_MODULE_PATH}")
    add_dependencies(${target} Crestline)
  endif()
endfunction()
