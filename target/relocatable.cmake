# norvo_target_relocatable_object(<name> PART <processor> WORDS <A|B|C|D> SOURCES <main and module
#                                 sources...> DEFINITIONS <definitions...>)
# An image as one relocatable object for the user's own link: the main and every library module
# compiled as one unit (a generated source that includes them all), with the group's configuration
# words and without start-up code or vectors. Output ${CMAKE_BINARY_DIR}/images/<name>.o, and a
# check of the object. The configuration words are one 16-byte section named after the address
# it is bound for, .config_BFC00BF0 (DEVCFG3 to DEVCFG0 in address order).
function(norvo_target_relocatable_object name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PART;WORDS" "SOURCES;DEFINITIONS")
  if(NOT arg_WORDS MATCHES "^[ABCD]$")
    message(FATAL_ERROR "norvo_target_relocatable_object(${name}): WORDS must be A, B, C or D, not '${arg_WORDS}'")
  endif()
  set(dir "${CMAKE_BINARY_DIR}/images")
  set(unit "${CMAKE_CURRENT_BINARY_DIR}/${name}.unit.cpp")
  set(words_source "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/config/config_words.cpp")

  # Each source is included by its path, so its own quoted includes resolve beside it; a module's
  # headers sit beside its sources or in inc/.
  set(text "// Generated: the ${name} image as one compile unit, without start-up code.\n")
  string(APPEND text "#define NORVO_CONFIG_GROUP_${arg_WORDS} 1\n#include \"${words_source}\"\n")
  set(include_dirs ${NORVO_INC})
  foreach(source ${arg_SOURCES})
    string(APPEND text "#include \"${source}\"\n")
    get_filename_component(source_dir "${source}" DIRECTORY)
    list(APPEND include_dirs "${source_dir}")
  endforeach()
  list(REMOVE_DUPLICATES include_dirs)
  file(CONFIGURE OUTPUT "${unit}" CONTENT "${text}" @ONLY)

  add_library(${name}.unit OBJECT "${unit}")
  target_include_directories(${name}.unit PRIVATE ${include_dirs})
  target_compile_definitions(${name}.unit PRIVATE ${arg_DEFINITIONS})
  set_source_files_properties("${unit}" PROPERTIES OBJECT_DEPENDS "${arg_SOURCES};${words_source}")

  add_custom_command(OUTPUT "${dir}/${name}.o"
    COMMAND "${CMAKE_OBJCOPY}" --rename-section .config_words=.config_BFC00BF0
            "$<TARGET_OBJECTS:${name}.unit>" "${dir}/${name}.o"
    DEPENDS ${name}.unit "$<TARGET_OBJECTS:${name}.unit>"
    VERBATIM)
  add_custom_target(${name}.o ALL DEPENDS "${dir}/${name}.o")

  set(check "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/check_object.py" --part ${arg_PART}
            --words ${arg_WORDS})
  set(runtime_header "${PROJECT_SOURCE_DIR}/target/runtime/norvo_runtime.h")
  add_test(NAME image.${name}.object COMMAND ${check} --runtime "${runtime_header}" "${dir}/${name}.o")
  # The checker refuses the linked image (an executable with start-up code), and every runtime
  # call when it is told of no runtime.
  add_test(NAME image.${name}.object_checker_refuses_the_image
           COMMAND ${check} --runtime "${runtime_header}" "${dir}/${name}.elf")
  set_tests_properties(image.${name}.object_checker_refuses_the_image PROPERTIES
                       PASS_REGULAR_EXPRESSION "not a MIPS relocatable object.*section \\.reset.*symbol _reset")
  add_test(NAME image.${name}.object_checker_refuses_other_undefined_symbols
           COMMAND ${check} --runtime /dev/null "${dir}/${name}.o")
  set_tests_properties(image.${name}.object_checker_refuses_other_undefined_symbols PROPERTIES
                       PASS_REGULAR_EXPRESSION "undefined symbol __[a-z0-9]+ is not an entry point")
endfunction()
