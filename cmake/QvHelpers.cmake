# qv_embed_file(<target> <input-file> <symbol>)
# Builds <input-file> into <target> as
#   extern const unsigned char <symbol>[]; extern const std::size_t <symbol>_size;
function(qv_embed_file target input symbol)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# qv_use_gnustep(<target>): Objective-C++ (.mm) sources of <target> compile with
# g++ against GNUstep; the target links the GNUstep GUI and base libraries.
function(qv_use_gnustep target)
  if(QV_WINDOWS)
    return()
  endif()
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:OBJCXX>:${QV_GNUSTEP_OBJC_FLAGS}>")
  target_include_directories(${target} SYSTEM PRIVATE
    "$<$<COMPILE_LANGUAGE:OBJCXX>:${QV_GNUSTEP_INCLUDES}>")
  target_link_libraries(${target} PUBLIC ${QV_GNUSTEP_LIBS})
endfunction()
