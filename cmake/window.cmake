# The window program: GTK 3 + WebKitGTK shell around the embedded page.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
file(GLOB ORVANE_SHELL_SOURCES CONFIGURE_DEPENDS src/platform/shell_*.cpp)
add_executable(orvane-launcher src/core/main.cpp ${ORVANE_SHELL_SOURCES})
target_link_libraries(orvane-launcher PRIVATE orvane_backend PkgConfig::WEBKIT)
if(ORVANE_AUTOMATION)
  target_compile_definitions(orvane-launcher PRIVATE ORVANE_AUTOMATION=1)
endif()
