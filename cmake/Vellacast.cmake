# Shared build rules: warnings for our own code, and one test executable per folder.

# VC_SANITIZE: a comma list of thread, address, undefined; builds every target
# (libraries, tests, programs) with those sanitizers. Empty for normal builds.
set(VC_SANITIZE "" CACHE STRING "Sanitizers for every target: comma list of thread, address, undefined")
if(VC_SANITIZE)
  string(REPLACE "," ";" _vc_san "${VC_SANITIZE}")
  foreach(_kind IN LISTS _vc_san)
    if(NOT _kind MATCHES "^(thread|address|undefined)$")
      message(FATAL_ERROR "VC_SANITIZE: unknown sanitizer '${_kind}' (thread, address or undefined)")
    endif()
  endforeach()
  if("thread" IN_LIST _vc_san AND "address" IN_LIST _vc_san)
    message(FATAL_ERROR "VC_SANITIZE: thread and address cannot be combined")
  endif()
  string(REPLACE ";" "," _vc_san_flag "${_vc_san}")
  add_compile_options(-fsanitize=${_vc_san_flag} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${_vc_san_flag})
  if("undefined" IN_LIST _vc_san)
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

function(vc_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# vc_library(<target> [DEPS ...]): a static library of every .cpp/.h in the
# current folder (not recursing into tests/); headers are included as "<folder>/x.h"
# relative to the source root.
function(vc_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src AND NOT ARG_EXTRA_SOURCES)
    # A folder whose first sources have not landed yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${_src} ${ARG_EXTRA_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  vc_warnings(${target})
  set_property(GLOBAL APPEND PROPERTY VC_ALL_LIBS ${target})
endfunction()

# vc_tests(<name> LABEL <unit|integration|gui> DEPS ...): one GoogleTest executable
# from every .cpp in tests/, registered with CTest under the label.
function(vc_tests name)
  if(NOT VC_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE VC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  vc_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
