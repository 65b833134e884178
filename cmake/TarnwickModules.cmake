# tw_module(<name> <folder> [DEPS <targets>...] [PRIVATE <targets>...])
# One static library per source folder; the folder's .cpp files are picked up
# automatically, so adding a file needs no edit here. A subfolder that is a
# module of its own (platform/x11) belongs to that module, not to this one.
#   DEPS     linked PUBLIC: our modules below this one, and libraries whose
#            types the module's headers show.
#   PRIVATE  libraries only the module's own sources use; they reach no user.
# scripts/check-includes.py reads these calls: a source may include headers of
# its own module and of the modules it depends on, nothing else.
function(tw_module name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  get_property(folders GLOBAL PROPERTY TW_MODULE_FOLDERS)
  foreach(entry ${folders})
    string(REPLACE "=" ";" entry ${entry})
    list(GET entry 0 other_dir)
    list(GET entry 1 other)
    # Declared before and enclosing this one: it gives this folder's files up.
    string(FIND "${dir}/" "${other_dir}/" at)
    if(at EQUAL 0)
      get_target_property(owned ${other} SOURCES)
      list(FILTER owned EXCLUDE REGEX "^${dir}/")
      set_property(TARGET ${other} PROPERTY SOURCES ${owned})
    endif()
    # Declared before and inside this one: its files are not this module's.
    string(FIND "${other_dir}/" "${dir}/" at)
    if(at EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${other_dir}/")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TW_MODULE_FOLDERS "${dir}=${name}")
  add_library(${name} STATIC ${sources})
  # An empty folder still yields a linkable target.
  if(NOT sources)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_PRIVATE)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE})
  endif()
endfunction()

# tw_test(<name> [OWN_MAIN | X11_MAIN] [LIBS <targets>...]): one GoogleTest
# executable from the .cpp files of the calling folder. OWN_MAIN: the folder
# brings its own main (for example to pick the xcb platform before the
# application). X11_MAIN: the shared main that runs every test on an X server
# of its own.
function(tw_test name)
  cmake_parse_arguments(ARG "OWN_MAIN;X11_MAIN" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tw_testsupport)
  if(ARG_X11_MAIN)
    target_link_libraries(${name} PRIVATE tw_x11testmain)
  elseif(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE tw_testmain)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# tw_app_module(<name> <entry source> <module>): a module loaded at run time
# from beside the executable in the build tree, from the module folder once
# installed; made of one entry source and an adapter module (and what it
# depends on), built position-independent. The entry source is taken out of
# the adapter module's own library.
function(tw_app_module name entry adapter)
  add_library(${name} MODULE ${entry})
  target_link_libraries(${name} PRIVATE ${adapter})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  install(TARGETS ${name} LIBRARY DESTINATION ${TARNWICK_MODULE_INSTALL_DIR})
  get_target_property(sources ${adapter} SOURCES)
  get_filename_component(entry_name ${entry} NAME)
  list(FILTER sources EXCLUDE REGEX "/${entry_name}$")
  set_property(TARGET ${adapter} PROPERTY SOURCES ${sources})
  # The adapter and every module of ours below it go into a shared object.
  set(pending ${adapter})
  while(pending)
    list(POP_FRONT pending target)
    if(NOT target MATCHES "^tw_")
      continue()
    endif()
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    get_target_property(deps ${target} LINK_LIBRARIES)
    if(deps)
      list(APPEND pending ${deps})
    endif()
  endwhile()
endfunction()
