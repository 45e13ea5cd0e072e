# qv_plugin_property_list(<output .rc>): writes the Windows plug-in property
# list (resource type PIPL, id 16000, language 1033) from plugin_constants.h,
# the header global setup reads, so the two always agree.
#
# Layout: a 16-bit 1, a 32-bit 0, the 32-bit property count, then each
# property as vendor, key, id 0, data length and the data padded to 4 bytes.
# Four-character codes are 32-bit little-endian integers. Every value is
# written as 32-bit words, which the padding makes possible.

set(QV_PIPL_CONSTANTS ${CMAKE_CURRENT_LIST_DIR}/plugin_constants.h)

# A four-character code as the integer whose first character is the top byte.
function(_qv_pipl_code code out)
  string(HEX "${code}" hex)
  set(${out} "0x${hex}L" PARENT_SCOPE)
endfunction()

# Bytes (as two hex digits each) padded with zeros to whole little-endian words.
function(_qv_pipl_words hex out)
  string(LENGTH "${hex}" length)
  math(EXPR pad "(8 - ${length} % 8) % 8")
  foreach(i RANGE 1 ${pad})
    if(pad GREATER 0)
      string(APPEND hex "0")
    endif()
  endforeach()
  string(LENGTH "${hex}" length)
  set(words "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 8 word)
    string(SUBSTRING "${word}" 0 2 b0)
    string(SUBSTRING "${word}" 2 2 b1)
    string(SUBSTRING "${word}" 4 2 b2)
    string(SUBSTRING "${word}" 6 2 b3)
    list(APPEND words "0x${b3}${b2}${b1}${b0}L")
    math(EXPR at "${at} + 8")
  endwhile()
  list(JOIN words ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# One property: its line of the resource and the running count.
function(_qv_pipl_property key length words)
  _qv_pipl_code("8BIM" vendor)
  _qv_pipl_code("${key}" code)
  set(line "    ${vendor}, ${code}, 0L, ${length}L, ${words},")
  set(pipl_lines "${pipl_lines}\n${line}" PARENT_SCOPE)
endfunction()

# A text with its length byte in front: its padded length and its words.
function(_qv_pipl_text text length_out words_out)
  string(LENGTH "${text}" n)
  math(EXPR prefix "${n}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${prefix}" 2 -1 prefix)
  string(LENGTH "${prefix}" digits)
  if(digits EQUAL 1)
    set(prefix "0${prefix}")
  endif()
  string(HEX "${text}" hex)
  math(EXPR padded "(${n} + 1 + 3) / 4 * 4")
  _qv_pipl_words("${prefix}${hex}" words)
  set(${length_out} ${padded} PARENT_SCOPE)
  set(${words_out} "${words}" PARENT_SCOPE)
endfunction()

# The QV_PLUGIN_ constants of plugin_constants.h as variables of the caller.
macro(qv_read_plugin_constants)
  file(STRINGS ${QV_PIPL_CONSTANTS} _qv_defines REGEX "^#define QV_PLUGIN_")
  foreach(_qv_line IN LISTS _qv_defines)
    if(_qv_line MATCHES "^#define (QV_PLUGIN_[A-Z0-9_]+) \"?([^\"]*)\"?$")
      set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endmacro()

function(qv_plugin_property_list output)
  qv_read_plugin_constants()

  set(pipl_lines "")
  _qv_pipl_code("eFKT" kind)
  _qv_pipl_property("kind" 4 "${kind}")
  _qv_pipl_text("${QV_PLUGIN_NAME}" length words)
  _qv_pipl_property("name" ${length} "${words}")
  _qv_pipl_text("${QV_PLUGIN_CATEGORY}" length words)
  _qv_pipl_property("catg" ${length} "${words}")
  # The Windows x64 entry point: its name, its terminating zero, padding.
  string(HEX "PluginMain" entry)
  _qv_pipl_words("${entry}00" words)
  _qv_pipl_property("8664" 12 "${words}")
  _qv_pipl_property("eVER" 4 "${QV_PLUGIN_PACKED_VERSION}L")
  # Two 16-bit values each: the property-list layout 2.0 and the effect
  # interface version.
  _qv_pipl_property("ePVR" 4 "0x00000002L")
  math(EXPR interface "(${QV_PLUGIN_INTERFACE_VERSION_MINOR} << 16) | ${QV_PLUGIN_INTERFACE_VERSION_MAJOR}" OUTPUT_FORMAT HEXADECIMAL)
  _qv_pipl_property("eSVR" 4 "${interface}L")
  _qv_pipl_property("eINF" 2 "0x00000000L")
  _qv_pipl_property("eGLO" 4 "${QV_PLUGIN_OUT_FLAGS}L")
  _qv_pipl_property("eGL2" 4 "${QV_PLUGIN_OUT_FLAGS2}L")
  _qv_pipl_text("${QV_PLUGIN_MATCH_NAME}" length words)
  _qv_pipl_property("eMNA" ${length} "${words}")
  _qv_pipl_property("aeFL" 4 "0x00000000L")
  string(REGEX REPLACE ",$" "" pipl_lines "${pipl_lines}")

  file(CONFIGURE OUTPUT ${output} CONTENT "// Generated from plugin_constants.h by plugin_property_list.cmake.
LANGUAGE 9, 1
16000 PIPL
BEGIN
    1, 0L, 12L,${pipl_lines}
END
" @ONLY)
endfunction()

# qv_plugin_bundle(<target> <bundle folder>): the macOS plug-in bundle of the
# module: Contents/Info.plist and PkgInfo, the module as Contents/MacOS/<target>
# and, in Contents/Resources, the property list as the resource file the host
# reads on macOS (written by plugin_resource_writer from plugin_constants.h).
function(qv_plugin_bundle target bundle)
  qv_read_plugin_constants()
  set(QV_BUNDLE_EXECUTABLE ${target})
  set(QV_BUNDLE_VERSION "${QV_PLUGIN_VERSION_MAJOR}.${QV_PLUGIN_VERSION_MINOR}.${QV_PLUGIN_VERSION_THIRD}")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/macos/Info.plist.in ${bundle}/Contents/Info.plist @ONLY)
  file(WRITE ${bundle}/Contents/PkgInfo "eFKTFXTC")
  set(module ${bundle}/Contents/MacOS/${target})
  set(resources ${bundle}/Contents/Resources/${target}.rsrc)
  add_custom_command(
    OUTPUT ${module} ${resources}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Contents/MacOS ${bundle}/Contents/Resources
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${module}
    COMMAND plugin_resource_writer ${resources}
    DEPENDS ${target} plugin_resource_writer ${QV_PIPL_CONSTANTS}
    COMMENT "Making the plug-in bundle ${target}.plugin"
    VERBATIM)
  add_custom_target(${target}_bundle ALL DEPENDS ${module} ${resources})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QV_PIPL_CONSTANTS})
endfunction()
