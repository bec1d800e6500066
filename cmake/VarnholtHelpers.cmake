# varnholt_add_gtest(NAME SOURCES... LIBS ...): one GoogleTest executable registered with CTest.
# Every test program gets the shared helpers of tests/support (scratch folders).
function(varnholt_add_gtest name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# varnholt_add_benchmark(NAME SOURCES... LIBS ...): a Google Benchmark executable.
function(varnholt_add_benchmark name)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# varnholt_add_subfolders([LAST NAME...]): adds every immediate subfolder that has a CMakeLists.txt,
# so a new module or tool needs no edit of its parent's list. The folders named after LAST come
# at the end, in that order: a program's folder, which looks for the targets of the others.
macro(varnholt_add_subfolders)
  cmake_parse_arguments(_varnholt_subfolders "" "" "LAST" ${ARGN})
  file(GLOB _varnholt_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _varnholt_children)
  if(_varnholt_subfolders_LAST)
    list(REMOVE_ITEM _varnholt_children ${_varnholt_subfolders_LAST})
    list(APPEND _varnholt_children ${_varnholt_subfolders_LAST})
  endif()
  foreach(_child IN LISTS _varnholt_children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

# varnholt_embed_file(TARGET SYMBOL FILE): compiles FILE's bytes into TARGET as
# `extern const char SYMBOL[]` (zero-terminated) and `extern const std::size_t SYMBOL_size`.
function(varnholt_embed_file target symbol file)
  get_filename_component(input "${file}" ABSOLUTE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS "${input}" ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
