# Third-party libraries as interface targets, the same names in both builds:
#   qv_glew, qv_opencl, qv_zlib, and (native only) qv_egl, qv_png, qv_openexr.
find_package(Threads REQUIRED)

if(QV_WINDOWS)
  set(QV_DEPS_DIR ${PROJECT_SOURCE_DIR}/.deps)

  # GLEW has no mingw package: build its one source file from Debian's source.
  set(glew_dir ${QV_DEPS_DIR}/glew)
  if(NOT EXISTS ${glew_dir}/src/glew.c)
    message(FATAL_ERROR "GLEW source missing: run scripts/fetch-glew-source.sh")
  endif()
  add_library(qv_glew_static STATIC ${glew_dir}/src/glew.c)
  target_compile_definitions(qv_glew_static PUBLIC GLEW_STATIC)
  target_include_directories(qv_glew_static SYSTEM PUBLIC ${glew_dir}/include)
  target_compile_options(qv_glew_static PRIVATE -w)
  target_link_libraries(qv_glew_static PUBLIC opengl32)
  add_library(qv_glew INTERFACE)
  target_link_libraries(qv_glew INTERFACE qv_glew_static)

  # OpenCL: Debian's headers (copied so that no other system header leaks into the
  # cross build) and an import library for Windows' OpenCL.dll.
  set(cl_include ${CMAKE_BINARY_DIR}/opencl-include)
  file(COPY /usr/include/CL DESTINATION ${cl_include})
  set(cl_implib ${CMAKE_BINARY_DIR}/opencl-lib/libOpenCL.a)
  add_custom_command(
    OUTPUT ${cl_implib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/opencl-lib
    COMMAND ${CMAKE_DLLTOOL} -d ${PROJECT_SOURCE_DIR}/cmake/windows/OpenCL.def -l ${cl_implib}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows/OpenCL.def
    VERBATIM)
  add_custom_target(qv_opencl_implib DEPENDS ${cl_implib})
  add_library(qv_opencl INTERFACE)
  add_dependencies(qv_opencl qv_opencl_implib)
  target_include_directories(qv_opencl SYSTEM INTERFACE ${cl_include})
  target_compile_definitions(qv_opencl INTERFACE CL_TARGET_OPENCL_VERSION=120)
  target_link_libraries(qv_opencl INTERFACE ${cl_implib})

  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
  add_library(qv_zlib INTERFACE)
  target_link_libraries(qv_zlib INTERFACE ZLIB::ZLIB)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QV_EGL REQUIRED IMPORTED_TARGET egl)
  pkg_check_modules(QV_GLEW REQUIRED IMPORTED_TARGET glew)
  pkg_check_modules(QV_OPENEXR IMPORTED_TARGET OpenEXR)
  find_package(OpenCL REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(PNG REQUIRED)

  add_library(qv_egl INTERFACE)
  target_link_libraries(qv_egl INTERFACE PkgConfig::QV_EGL)
  add_library(qv_glew INTERFACE)
  target_link_libraries(qv_glew INTERFACE PkgConfig::QV_GLEW)
  add_library(qv_opencl INTERFACE)
  target_compile_definitions(qv_opencl INTERFACE CL_TARGET_OPENCL_VERSION=120)
  target_link_libraries(qv_opencl INTERFACE OpenCL::OpenCL)
  add_library(qv_zlib INTERFACE)
  target_link_libraries(qv_zlib INTERFACE ZLIB::ZLIB)
  add_library(qv_png INTERFACE)
  target_link_libraries(qv_png INTERFACE PNG::PNG)
  if(QV_OPENEXR_FOUND)
    add_library(qv_openexr INTERFACE)
    target_link_libraries(qv_openexr INTERFACE PkgConfig::QV_OPENEXR)
  endif()

  # GNUstep: its flags minus the dependency-file options, plus C++ members in
  # Objective-C classes constructed and destroyed.
  execute_process(COMMAND gnustep-config --objc-flags OUTPUT_VARIABLE objc_flags
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND gnustep-config --gui-libs OUTPUT_VARIABLE gui_libs
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(objc_flags UNIX_COMMAND "${objc_flags}")
  list(REMOVE_ITEM objc_flags -MMD -MP -I. -g -O2 -Wall)
  # Its headers are system headers: our warnings stay on our code only.
  set(gnustep_includes "")
  foreach(flag IN LISTS objc_flags)
    if(flag MATCHES "^-I(.+)$")
      list(APPEND gnustep_includes ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(FILTER objc_flags EXCLUDE REGEX "^-I")
  set(QV_GNUSTEP_INCLUDES ${gnustep_includes} CACHE INTERNAL "")
  list(APPEND objc_flags -fobjc-call-cxx-cdtors -std=gnu++17)
  separate_arguments(gui_libs UNIX_COMMAND "${gui_libs}")
  set(QV_GNUSTEP_OBJC_FLAGS ${objc_flags} CACHE INTERNAL "")
  set(QV_GNUSTEP_LIBS ${gui_libs} CACHE INTERNAL "")
endif()
