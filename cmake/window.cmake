# The window program: GTK 3 + WebKitGTK shell around the embedded page.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 libsoup-3.0)

# The page is built with its own toolchain into the build folder and compiled into the program.
set(ORVANE_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
if(NOT EXISTS ${ORVANE_UI_DIR}/node_modules)
  message(FATAL_ERROR "The page's packages are missing: run scripts/install-deps.sh (or `npm ci` in ui/)")
endif()
find_program(ORVANE_NPM npm REQUIRED)
set(ORVANE_PAGE_DIST ${CMAKE_BINARY_DIR}/page-dist)
set(ORVANE_PAGE_STAMP ${CMAKE_BINARY_DIR}/page-dist.stamp)
set(ORVANE_PAGE_SOURCE ${CMAKE_BINARY_DIR}/generated/page_files.cpp)
file(GLOB_RECURSE ORVANE_UI_INPUTS CONFIGURE_DEPENDS
  ${ORVANE_UI_DIR}/src/* ${ORVANE_UI_DIR}/public/*)
list(APPEND ORVANE_UI_INPUTS
  ${ORVANE_UI_DIR}/index.html ${ORVANE_UI_DIR}/vite.config.ts ${ORVANE_UI_DIR}/tsconfig.json
  ${ORVANE_UI_DIR}/package.json ${ORVANE_UI_DIR}/package-lock.json)
# The page shows the build's site address and version; a change of either rebuilds it.
set(ORVANE_PAGE_VALUES ${CMAKE_BINARY_DIR}/generated/page-values.txt)
file(CONFIGURE OUTPUT ${ORVANE_PAGE_VALUES} CONTENT "@ORVANE_SITE_URL@\n@PROJECT_VERSION@\n" @ONLY)
list(APPEND ORVANE_UI_INPUTS ${ORVANE_PAGE_VALUES})
add_custom_command(
  OUTPUT ${ORVANE_PAGE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env VITE_ORVANE_SITE_URL=${ORVANE_SITE_URL} VITE_ORVANE_VERSION=${PROJECT_VERSION}
          ${ORVANE_NPM} run --silent build -- --outDir ${ORVANE_PAGE_DIST} --emptyOutDir --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${ORVANE_PAGE_STAMP}
  WORKING_DIRECTORY ${ORVANE_UI_DIR}
  DEPENDS ${ORVANE_UI_INPUTS}
  COMMENT "Building the page"
  VERBATIM)
add_custom_command(
  OUTPUT ${ORVANE_PAGE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DDIST=${ORVANE_PAGE_DIST} -DOUT=${ORVANE_PAGE_SOURCE}
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_page.cmake
  DEPENDS ${ORVANE_PAGE_STAMP} ${CMAKE_SOURCE_DIR}/cmake/embed_page.cmake
  COMMENT "Embedding the page"
  VERBATIM)
add_library(orvane_page_files OBJECT ${ORVANE_PAGE_SOURCE})
target_link_libraries(orvane_page_files PRIVATE orvane_platform)

# The window shell's sources, of the platform layer's folder: the GTK shell.
set(ORVANE_SHELL_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/shell_gtk.cpp)

# One window program; `automation` builds the variant that WebDriver may drive with --automation.
# The shell belongs to the platform layer: it sees the platform's headers and nothing above.
function(orvane_add_window_program name automation)
  add_library(${name}-shell OBJECT ${ORVANE_SHELL_SOURCES})
  target_link_libraries(${name}-shell PRIVATE orvane_platform PkgConfig::WEBKIT)
  if(automation)
    target_compile_definitions(${name}-shell PRIVATE ORVANE_AUTOMATION=1)
  endif()
  add_executable(${name} ${CMAKE_SOURCE_DIR}/src/app/main.cpp $<TARGET_OBJECTS:${name}-shell>
                 $<TARGET_OBJECTS:orvane_page_files>)
  target_link_libraries(${name} PRIVATE orvane_app PkgConfig::WEBKIT)
endfunction()

orvane_add_window_program(orvane-launcher ${ORVANE_AUTOMATION})
