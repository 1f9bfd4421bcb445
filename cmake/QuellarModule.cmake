# One static library per engine folder: quellar_<folder>, built from every .cpp/.h/.ui in it.
#   quellar_module(<folder> [DEPENDS quellar_x ...] [LIBS other targets ...])
function(quellar_module name)
  cmake_parse_arguments(M "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(quellar_${name} STATIC ${srcs})
  target_include_directories(quellar_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_definitions(quellar_${name} PUBLIC
    QUELLAR_VERSION="${PROJECT_VERSION}"
    QUELLAR_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    QUELLAR_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    QUELLAR_VERSION_PATCH=${PROJECT_VERSION_PATCH})
  target_link_libraries(quellar_${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Network ${M_DEPENDS} ${M_LIBS})
  set_property(GLOBAL APPEND PROPERTY QUELLAR_MODULES quellar_${name})
endfunction()

# One GoogleTest program per test folder: test_<folder>, built from every .cpp in it.
#   quellar_test(<folder> [LIBS targets ...])   (links quellar_core unless LIBS is given)
function(quellar_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  if(NOT T_LIBS)
    set(T_LIBS quellar_core)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} quellar_testsupport GTest::gtest GTest::gmock)
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
