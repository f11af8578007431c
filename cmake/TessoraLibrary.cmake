# Headers nearly every file includes, compiled once per target.
set(TESSORA_COMMON_HEADERS <QString> <QStringList> <QByteArray> <QHash> <QList> <QDir> <QFile> <QFileInfo>
    <optional> <vector> <functional> <memory> <mutex>)

# tessora_library(NAME <folder> DEPS <targets...>)
# Builds every .cpp of the calling folder into the static library tessora_<folder>.
function(tessora_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(tessora_${ARG_NAME} STATIC ${sources})
  target_include_directories(tessora_${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tessora_${ARG_NAME} PUBLIC ${ARG_DEPS} PRIVATE tessora_warnings)
  target_precompile_headers(tessora_${ARG_NAME} PRIVATE ${TESSORA_COMMON_HEADERS})
endfunction()

# tessora_test(NAME <name> DEPS <targets...>)
# Builds every .cpp of the calling test folder, with the shared test main, into one test program.
function(tessora_test)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(tests_${ARG_NAME} ${sources})
  target_link_libraries(tests_${ARG_NAME} PRIVATE ${ARG_DEPS} tessora_testsupport tessora_warnings)
  target_precompile_headers(tests_${ARG_NAME} PRIVATE ${TESSORA_COMMON_HEADERS} <gtest/gtest.h>)
  gtest_discover_tests(tests_${ARG_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
