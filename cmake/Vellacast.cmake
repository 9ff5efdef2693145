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
  # Line tables are all a report needs; full debug info would double the tree on disk.
  add_compile_options(-fsanitize=${_vc_san_flag} -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=${_vc_san_flag})
  if("undefined" IN_LIST _vc_san)
    # Qt's inline list code passes memcmp a null pointer with length 0 when two empty lists
    # compare (qarraydataops.h): that check recovers, so ubsan.supp can silence Qt's own
    # case; every other report still halts (halt_on_error in scripts/sanitize-tests).
    add_compile_options(-fno-sanitize-recover=undefined -fsanitize-recover=nonnull-attribute)
  endif()
endif()

function(vc_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# vc_library(<target> [DIR <sub-folder>] [DEPS ...]): a static library of every .cpp/.h
# in the current folder, or in its sub-folder DIR (not recursing into tests/ or further
# sub-folders); headers are included as "<folder>/x.h" relative to the source root.
function(vc_library target)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PRIVATE_DEPS;EXTRA_SOURCES" ${ARGN})
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DIR)
    set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR})
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h)
  if(NOT _src AND NOT ARG_EXTRA_SOURCES)
    # A folder whose first sources have not landed yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES VC_SOURCE_FOLDER ${_dir})
    return()
  endif()
  add_library(${target} STATIC ${_src} ${ARG_EXTRA_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${target} PROPERTIES AUTOMOC ON VC_SOURCE_FOLDER ${_dir})
  vc_warnings(${target})
  set_property(GLOBAL APPEND PROPERTY VC_ALL_LIBS ${target})
endfunction()

# vc_tests(<name> [DIR <sub-folder>] LABEL <unit|integration|gui> DEPS ...): one
# GoogleTest executable from every .cpp in tests/ (of the sub-folder DIR when given),
# registered with CTest under the label.
function(vc_tests name)
  if(NOT VC_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIR;LABEL;TIMEOUT" "DEPS" ${ARGN})
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DIR)
    set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR})
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${_dir}/tests/*.cpp ${_dir}/tests/*.h)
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

# vc_window_check(<name> DIR <sub-folder> DEPS ...): a program's check of its windows as
# drawn (label gui), on an offscreen screen of a station's usual size (1920x1080 at 96 dpi),
# so that windows open at the default size a user gets. Pictures go to window-shots/ beside
# the executable.
function(vc_window_check name)
  vc_tests(${name} LABEL gui TIMEOUT 900 ${ARGN})
  if(TARGET ${name})
    target_link_libraries(${name} PRIVATE vc_testmain_gui)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/testsupport/offscreen-1920x1080.json")
  endif()
endfunction()

# Every target defined in the tree, into the variable named out.
function(vc_all_targets out)
  set(_all "")
  set(_dirs ${PROJECT_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _d)
    get_property(_t DIRECTORY ${_d} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_sub DIRECTORY ${_d} PROPERTY SUBDIRECTORIES)
    list(APPEND _all ${_t})
    list(APPEND _dirs ${_sub})
  endwhile()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# Writes every library target of the build with its direct link libraries, one line each:
# "<target>|<folder>|<lib>;<lib>...". The layer check reads it.
function(vc_write_link_interface file)
  get_property(_libs GLOBAL PROPERTY VC_ALL_LIBS)
  set(_out "")
  set(_seen "")
  # Every target defined in the tree, so that libraries made without vc_library count too.
  vc_all_targets(_t)
  list(APPEND _libs ${_t})
  list(REMOVE_DUPLICATES _libs)
  foreach(_t ${_libs})
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "LIBRARY")
      continue()
    endif()
    set(_links "")
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_l ${_t} LINK_LIBRARIES)
      if(_l)
        list(APPEND _links ${_l})
      endif()
    endif()
    get_target_property(_il ${_t} INTERFACE_LINK_LIBRARIES)
    if(_il)
      list(APPEND _links ${_il})
    endif()
    get_target_property(_folder ${_t} VC_SOURCE_FOLDER)
    if(NOT _folder)
      get_target_property(_folder ${_t} SOURCE_DIR)
    endif()
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_folder})
    string(APPEND _out "${_t}|${_rel}|${_links}\n")
  endforeach()
  file(WRITE ${file} "${_out}")
endfunction()

# In a ThreadSanitizer build every executable gets the clone shim (cmake/tsan_clone.cpp says
# why). Called once every target is defined.
function(vc_add_sanitizer_sources)
  if(NOT VC_SANITIZE)
    return()
  endif()
  string(REPLACE "," ";" _kinds "${VC_SANITIZE}")
  if(NOT "thread" IN_LIST _kinds)
    return()
  endif()
  vc_all_targets(_targets)
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      target_sources(${_t} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/tsan_clone.cpp)
      target_link_libraries(${_t} PRIVATE ${CMAKE_DL_LIBS})
    endif()
  endforeach()
endfunction()
