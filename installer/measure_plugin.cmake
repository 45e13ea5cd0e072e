# cmake -DMEASURED=<file or folder> -DOUTPUT=<source> -P measure_plugin.cmake
# Writes the source that defines the plug-in's size for the installer's
# required-space figure: the bytes of the file, or of every file in the
# folder (links not followed).
if(IS_DIRECTORY "${MEASURED}")
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${MEASURED}/*")
elseif(EXISTS "${MEASURED}")
  set(files "${MEASURED}")
else()
  message(FATAL_ERROR "No plug-in to measure at ${MEASURED}")
endif()
set(bytes 0)
foreach(file IN LISTS files)
  if(NOT IS_SYMLINK "${file}")
    file(SIZE "${file}" size)
    math(EXPR bytes "${bytes} + ${size}")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "// Made when the installer is built, from the plug-in it carries.
#include \"plugin_size.h\"

namespace installer_texts {

extern const std::uint64_t plugin_bytes = ${bytes};
extern const float megabytes_per_target = static_cast<float>(${bytes} / 1048576.0);

}  // namespace installer_texts
")
