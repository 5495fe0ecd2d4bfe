# One function per kind of target, so that every folder's CMakeLists.txt stays short and
# every target is built the same way.

set(VB_WARNINGS -Wall -Wextra)
# GCC 12's optimiser reports -Wrestrict inside libstdc++'s char_traits for ordinary string
# concatenations (a known false positive of that release, fixed in GCC 13); other compilers
# and versions keep the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VB_WARNINGS -Wno-restrict)
endif()

# vb_add_library(NAME DEPS...): the library of src/NAME, built from every .cpp in the folder
# and its ui/ sub-folder, with the Designer forms (.ui) of ui/. DEPS are the libraries it uses (PUBLIC).
function(vb_add_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  # Qt Designer forms of the folder's windows, compiled by AUTOUIC into ui_<name>.h.
  file(GLOB forms CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.ui)
  if(sources)
    add_library(vb_${name} STATIC ${sources} ${headers} ${forms})
    set_target_properties(vb_${name} PROPERTIES AUTOUIC ON
      AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR}/ui)
    target_include_directories(vb_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vb_${name} PUBLIC ${ARGN})
    target_compile_options(vb_${name} PRIVATE ${VB_WARNINGS})
    target_compile_definitions(vb_${name} PRIVATE VB_DATA_DIR_BUILD="${VB_DATA_DIR_BUILD}"
      VB_DATA_DIR_INSTALL="${VB_DATA_DIR_INSTALL}")
  else()
    add_library(vb_${name} INTERFACE)
    target_include_directories(vb_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vb_${name} INTERFACE ${ARGN})
  endif()
  add_library(vb::${name} ALIAS vb_${name})
endfunction()

# vb_add_executable(NAME SOURCES... LIBS libs...)
function(vb_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${VB_WARNINGS})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# vb_add_test(NAME DEPS...): one GoogleTest executable test_NAME from every .cpp in
# tests/NAME, with a main that creates an offscreen QApplication. Each test case is a
# ctest test, so ctest's summary counts them.
function(vb_add_test name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE vb_test_support ${ARGN})
  target_compile_options(test_${name} PRIVATE ${VB_WARNINGS})
  target_compile_definitions(test_${name} PRIVATE VB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VB_SOURCE_DATA_DIR="${PROJECT_SOURCE_DIR}/data" VB_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# vb_add_bench(NAME SOURCES... LIBS libs...)
function(vb_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
  target_compile_options(bench_${name} PRIVATE ${VB_WARNINGS})
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# vb_add_fuzz(NAME SOURCE LIBS...): a libFuzzer target fuzz_NAME.
function(vb_add_fuzz name source)
  add_executable(fuzz_${name} ${source})
  target_link_libraries(fuzz_${name} PRIVATE ${ARGN})
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
