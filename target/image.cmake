# norvo_target_image(<name>.elf PART <processor> WORDS <A|B|C|D> [DEBUG]): turns an executable of
# an example's code into a chip image: start-up, vectors, configuration words, linker script, the
# arithmetic runtime; ELF, HEX, map and size record in ${CMAKE_BINARY_DIR}/images; a layout test.

# Links and post-processes the image without registering its test; DIRECTORY replaces the
# images directory (the checker's own tests build deliberately broken images elsewhere).
function(norvo_target_link_image exe)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DEBUG" "PART;WORDS;DIRECTORY" "")
  # The function runs in the caller's directory: it finds its files from its own location.
  set(ld_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ld")
  set(dir "${CMAKE_BINARY_DIR}/images")
  if(arg_DIRECTORY)
    set(dir "${arg_DIRECTORY}")
  endif()
  # The two PIC32MX150F128 packages share one memory map.
  if(arg_PART STREQUAL "PIC32MX150F128D" OR arg_PART STREQUAL "PIC32MX150F128B")
    set(script "${ld_dir}/pic32mx150f128.ld")
  elseif(arg_PART STREQUAL "PIC32MX220F032B")
    set(script "${ld_dir}/pic32mx220f032b.ld")
  else()
    message(FATAL_ERROR "norvo_target_image(${exe}): PART must be PIC32MX150F128D, PIC32MX150F128B or PIC32MX220F032B, not '${arg_PART}'")
  endif()
  if(NOT arg_WORDS MATCHES "^[ABCD]$")
    message(FATAL_ERROR "norvo_target_image(${exe}): WORDS must be A, B, C or D, not '${arg_WORDS}'")
  endif()
  string(REGEX REPLACE "\\.elf$" "" name "${exe}")
  set(scripts "${script}" "${ld_dir}/image.ld")

  target_link_libraries(${exe} PRIVATE norvo_startup norvo_config_words_${arg_WORDS})
  # The image's name and processor in a note that takes no flash: the runners check a chip image
  # against the board they run it on.
  set(note "${CMAKE_CURRENT_BINARY_DIR}/image_notes/${name}.S")
  file(CONFIGURE OUTPUT "${note}" @ONLY CONTENT [[
    .section .note.norvo.image, "", @note
    .balign 4
    .long 2f - 1f    /* owner's name, with its NUL */
    .long 4f - 3f    /* description: two strings */
    .long 1          /* type: image and processor */
1:  .asciz "norvo"
2:  .balign 4
3:  .asciz "@name@"
    .asciz "@arg_PART@"
4:  .balign 4
]])
  target_sources(${exe} PRIVATE "${note}")
  set(layout "")
  if(arg_DEBUG)
    target_link_libraries(${exe} PRIVATE norvo_debug_break)
    list(APPEND scripts "${ld_dir}/debug.ld")
    set(layout "-Wl,-T,${ld_dir}/debug.ld")
  else()
    target_link_libraries(${exe} PRIVATE norvo_debug_exception)
  endif()
  # Unknown input sections (.got, .MIPS.stubs, .tdata ...) are errors, not orphans placed somewhere;
  # --nmagic keeps the ELF headers out of the loadable segments (they would land in flash).
  target_link_options(${exe} PRIVATE ${layout} "-Wl,-L,${ld_dir}" "-Wl,-T,${script}" "-Wl,-Map,${dir}/${name}.map"
    -Wl,--orphan-handling=error -Wl,--build-id=none -Wl,--nmagic)
  set_target_properties(${exe} PROPERTIES
    OUTPUT_NAME "${name}" SUFFIX ".elf"
    RUNTIME_OUTPUT_DIRECTORY "${dir}"
    LINK_DEPENDS "${scripts}")
  # The runtime goes last on the link line, once every directory has had its say.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _norvo_target_link_runtime [[${exe}]])")

  add_custom_command(TARGET ${exe} POST_BUILD
    COMMAND "${CMAKE_OBJCOPY}" -O ihex "${dir}/${name}.elf" "${dir}/${name}.hex"
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/size_table.py" --record
            --part ${arg_PART} --output "${dir}/${name}.size" "${dir}/${name}.elf"
    BYPRODUCTS "${dir}/${name}.hex" "${dir}/${name}.size" "${dir}/${name}.map"
    VERBATIM)
endfunction()

function(_norvo_target_link_runtime exe)
  if(TARGET norvo_runtime)
    target_link_libraries(${exe} PRIVATE norvo_runtime)
  endif()
endfunction()

function(norvo_target_image exe)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DEBUG" "PART;WORDS" "")
  norvo_target_link_image(${ARGV})
  string(REGEX REPLACE "\\.elf$" "" name "${exe}")
  set(debug "")
  if(arg_DEBUG)
    set(debug --debug)
  endif()
  set(dir "${CMAKE_BINARY_DIR}/images")
  add_test(NAME image.${name}.layout
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/check_image.py" --part ${arg_PART}
            --words ${arg_WORDS} ${debug} "${dir}/${name}.elf" "${dir}/${name}.hex")
endfunction()
