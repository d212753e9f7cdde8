# The browser build of the same game: quorvane.js, quorvane.wasm and quorvane.data (the resources
# and the two font faces the game draws with), for the page in web/index.html. web.sh drives it.
if(NOT QUORVANE_WEB_SDL2_LINK_RSP)
  message(FATAL_ERROR "Configure the web build with the toolchain file of the prefix web/deps.sh makes")
endif()
set(QUORVANE_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Where DejaVu Sans is (fonts-dejavu-core)")
foreach(face DejaVuSans.ttf DejaVuSans-Bold.ttf)
  if(NOT EXISTS ${QUORVANE_FONT_DIR}/${face})
    message(FATAL_ERROR "${QUORVANE_FONT_DIR}/${face} is missing (apt-get install fonts-dejavu-core)")
  endif()
endforeach()

# Development and preview scenes stay out of the page unless asked for (to look at them in a
# browser: ?bare&scene=PanelPreview on a page served from this machine).
option(QUORVANE_WEB_DEV_SCENES "Pack the development scenes into the browser build" OFF)
set(QUORVANE_WEB_EXCLUDE "SHELL:--exclude-file '*/Scenes/Dev/*'")
if(QUORVANE_WEB_DEV_SCENES)
  set(QUORVANE_WEB_EXCLUDE "")
endif()

set(QUORVANE_WEB_LINK
  -sUSE_SDL=0 "@${QUORVANE_WEB_SDL2_LINK_RSP}"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sDISABLE_EXCEPTION_CATCHING=0)
set_target_properties(quorvane PROPERTIES SUFFIX ".js")
# Each option with its value is one SHELL: group: CMake drops repeated single options.
target_link_options(quorvane PRIVATE ${QUORVANE_WEB_LINK}
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/runtime.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/resources@/resources"
  ${QUORVANE_WEB_EXCLUDE}
  # The application's icons are for a desktop's window and menus; a tab shows the page's own.
  "SHELL:--exclude-file '*/Images/Icon/*'"
  "SHELL:--preload-file ${QUORVANE_FONT_DIR}/DejaVuSans.ttf@/resources/Fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${QUORVANE_FONT_DIR}/DejaVuSans-Bold.ttf@/resources/Fonts/DejaVuSans-Bold.ttf")
set_property(TARGET quorvane APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/runtime.js)

# The tests whose answers depend on the standard library, run under node against the same tables
# as the desktop's.
option(QUORVANE_WEB_TESTS "Build the tests that run under node" ON)
if(QUORVANE_WEB_TESTS AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_executable(quorvane_web_tests
    tests/platform/json/CharConvTest.cpp tests/platform/json/JsonBinaryTest.cpp
    tests/platform/json/FormatTest.cpp)
  quorvane_link_all(quorvane_web_tests)
  target_link_libraries(quorvane_web_tests PRIVATE gtest_main)
  set_target_properties(quorvane_web_tests PROPERTIES SUFFIX ".js")
  target_link_options(quorvane_web_tests PRIVATE ${QUORVANE_WEB_LINK} -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sNODERAWFS=1)
endif()
