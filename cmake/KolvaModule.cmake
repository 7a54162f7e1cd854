# One module of the library: a static library kolva_<name> (linked into the one shared plug-in,
# so position independent), known to the others as Kolva::<alias>. Its user-visible texts are
# QStringLiterals (KOLVA_LIBRARY_DEFINITIONS).
#
#   kolva_module(<name> ALIAS <alias>
#     SOURCES <file>...            the module's files
#     [WINDOWS_SOURCES <file>...]  only in the Windows build
#     [POSIX_SOURCES <file>...]    only in the others
#     [QT <part>...]               the Qt parts it uses (Core, Gui, Sql, Widgets, PrintSupport)
#     [USES <target>...]           the modules and libraries its headers name
#     [PRIVATE_USES <target>...]   what only its sources need
#     [INCLUDE <dir>...])          where its users find its headers; its own folder by default
#
# Its tests are QtTest programs of tests/<module>, made by kolva_add_test (tests/CMakeLists.txt).
function(kolva_module name)
  cmake_parse_arguments(M "" "ALIAS"
                        "SOURCES;WINDOWS_SOURCES;POSIX_SOURCES;QT;USES;PRIVATE_USES;INCLUDE" ${ARGN})
  set(target kolva_${name})
  add_library(${target} STATIC ${M_SOURCES})
  if(WIN32)
    target_sources(${target} PRIVATE ${M_WINDOWS_SOURCES})
  else()
    target_sources(${target} PRIVATE ${M_POSIX_SOURCES})
  endif()
  add_library(Kolva::${M_ALIAS} ALIAS ${target})
  if(NOT M_INCLUDE)
    set(M_INCLUDE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_include_directories(${target} PUBLIC ${M_INCLUDE})
  target_compile_definitions(${target} PRIVATE ${KOLVA_LIBRARY_DEFINITIONS})
  list(TRANSFORM M_QT PREPEND Qt6::)
  target_link_libraries(${target} PUBLIC ${M_QT} ${M_USES} PRIVATE ${M_PRIVATE_USES})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
