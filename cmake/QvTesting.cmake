# GoogleTest for both builds and qv_add_gtest().
if(QV_WINDOWS)
  # Debian ships GoogleTest as source for cross builds.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  add_library(qv_gtest_main INTERFACE)
  target_link_libraries(qv_gtest_main INTERFACE gtest_main gmock)
else()
  find_package(GTest REQUIRED)
  add_library(qv_gtest_main INTERFACE)
  target_link_libraries(qv_gtest_main INTERFACE GTest::gtest_main GTest::gmock)
endif()

# AddressSanitizer's options for every test. use_sigaltstack=0: LLVM, called
# by the OpenCL runtime to compile, gives the thread a larger signal stack of
# its own from the heap, which the sanitizer's runtime otherwise tries to unmap
# as its own when the thread ends ("unable to unmap", and the process stops).
# intercept_tls_get_addr=0: the runtime of this compiler takes some dynamic TLS
# blocks of libraries loaded at run time (the drivers) for blocks of an old
# glibc layout and reads words before them, which now and then crashes the
# leak checker's thread at exit; without it those blocks are not tracked.
set(QV_ASAN_OPTIONS "use_sigaltstack=0:intercept_tls_get_addr=0")

# An AddressSanitizer build checks for leaks as each process starts to exit,
# before libraries tear down their state (tests/sanitizers/early_leak_check.c,
# preloaded: the sanitizer's runtime then no longer comes first among the
# libraries, which it checks for unless told not to).
set(QV_ADDRESS_SANITIZER OFF)
if(NOT QV_WINDOWS AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*address")
  set(QV_ADDRESS_SANITIZER ON)
  string(APPEND QV_ASAN_OPTIONS ":verify_asan_link_order=0")
endif()

# More for the programs that run GNUstep's windows and the processes they
# start. Leak stacks end five frames from the allocation: the libraries'
# suppressions (tests/sanitizers/lsan.supp) then match what a library made,
# not our code run beneath GNUstep's run loop, whose frames deeper stacks
# reach. They unwind by frame pointers, the default: the slow unwinder, called
# on every allocation, deadlocks once Mesa's LLVM JIT has registered unwind
# tables with libgcc, whose unwinder allocates under the lock it takes to sort
# them (the plug-in's global setup hung so).
set(QV_GNUSTEP_SANITIZER_ENVIRONMENT "ASAN_OPTIONS=${QV_ASAN_OPTIONS}:malloc_context_size=5")

set(QV_TEST_ENVIRONMENT
  "POCL_CACHE_DIR=${CMAKE_BINARY_DIR}/pocl-cache"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
  "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/tsan.supp:halt_on_error=1"
  "ASAN_OPTIONS=${QV_ASAN_OPTIONS}"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "QV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp"
  "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-home/cache")
if(QV_ADDRESS_SANITIZER)
  list(APPEND QV_TEST_ENVIRONMENT "LD_PRELOAD=${CMAKE_BINARY_DIR}/tests/sanitizers/libqv_early_leak_check.so")
endif()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/pocl-cache ${CMAKE_BINARY_DIR}/test-tmp ${CMAKE_BINARY_DIR}/test-home/cache)

# Tests write nothing into the user's home: GNUstep's user folders (defaults,
# caches, the application-support folder that holds the plug-in's program
# cache) lie in the build tree. The system's configuration, its user lines
# moved under test-home and the user's own configuration file not read.
if(NOT QV_WINDOWS)
  set(QV_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
  set(gnustep_lines)
  if(EXISTS /etc/GNUstep/GNUstep.conf)
    file(STRINGS /etc/GNUstep/GNUstep.conf gnustep_lines REGEX "^GNUSTEP_[A-Z_]+=")
  endif()
  set(gnustep_conf "")
  # The user lines, also for tests that write a configuration of their own.
  set(QV_GNUSTEP_USER_LINES "GNUSTEP_USER_CONFIG_FILE=\n"
    "GNUSTEP_USER_DEFAULTS_DIR=${QV_TEST_HOME}/GNUstep/Defaults\n"
    "GNUSTEP_USER_DIR_LIBRARY=${QV_TEST_HOME}/GNUstep/Library\n")
  foreach(line IN LISTS gnustep_lines)
    if(line MATCHES "^(GNUSTEP_USER_DIR_[A-Z_]+)=(.*)$" AND NOT CMAKE_MATCH_1 STREQUAL "GNUSTEP_USER_DIR_LIBRARY")
      list(APPEND QV_GNUSTEP_USER_LINES "${CMAKE_MATCH_1}=${QV_TEST_HOME}/${CMAKE_MATCH_2}\n")
    elseif(NOT line MATCHES "^GNUSTEP_USER_")
      string(APPEND gnustep_conf "${line}\n")
    endif()
  endforeach()
  string(JOIN "" QV_GNUSTEP_USER_LINES ${QV_GNUSTEP_USER_LINES})
  file(WRITE ${QV_TEST_HOME}/GNUstep.conf "${gnustep_conf}${QV_GNUSTEP_USER_LINES}")
  list(APPEND QV_TEST_ENVIRONMENT "GNUSTEP_CONFIG_FILE=${QV_TEST_HOME}/GNUstep.conf")
endif()

# qv_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
# One GoogleTest program registered as one test (under Wine in the windows build).
function(qv_add_gtest name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} qv_gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QV_TEST_ENVIRONMENT}")
  if(arg_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
  endif()
  if("thread" IN_LIST arg_LABELS)
    set_property(GLOBAL APPEND PROPERTY QV_THREAD_TESTS ${name})
  endif()
endfunction()
