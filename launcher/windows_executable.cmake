# velk-launcher.exe, included by launcher/CMakeLists.txt in the Windows build: the executable of
# the GUI subsystem, its resources, and build/windows/launcher/ made into the folder a player
# gets, with the skin artwork, deployment.ini and game\ beside the executable.

# The executable needs all of the desktop backend (platform_win32): its window core, its dialogs
# and its shell, which come in parts. Until each part is in the tree, the Windows build is the
# libraries and their unit tests alone.
set(backend_parts windows_win32.cc dialog_win32.cc shell_win32.cc)
foreach(part IN LISTS backend_parts)
  if(NOT TARGET platform_win32 OR NOT EXISTS ${CMAKE_SOURCE_DIR}/platform/win32/${part})
    message(STATUS "velk-launcher.exe is not built: platform/win32 has no ${part} yet")
    return()
  endif()
endforeach()

# The publisher named in the executable's version information (its Properties in Explorer).
set(VELK_PUBLISHER_NAME "Velkaran publisher" CACHE STRING
    "The publisher named in velk-launcher.exe's version information")
if(VELK_PUBLISHER_NAME MATCHES "[\r\n\t]" OR VELK_PUBLISHER_NAME STREQUAL "")
  message(FATAL_ERROR "VELK_PUBLISHER_NAME must be one line of text: '${VELK_PUBLISHER_NAME}'")
endif()
# A resource script's string doubles its quotes.
string(REPLACE "\"" "\"\"" VELK_PUBLISHER_RC "${VELK_PUBLISHER_NAME}")

# Version information holds four numbers; the project's version has two or three.
set(VELK_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
foreach(part IN ITEMS PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    string(APPEND VELK_VERSION_QUAD .0)
  else()
    string(APPEND VELK_VERSION_QUAD .${PROJECT_VERSION_${part}})
  endif()
endforeach()
string(REPLACE "." "," VELK_VERSION_COMMAS ${VELK_VERSION_QUAD})

# The icons, made at build time from the artwork's PNG images by a small tool of the building
# machine's own (cmake/make_icon.cc): the large icon holds every size of the skin layout, the
# small one the two simplified sizes and 32 pixels for the small icon of a screen at 200 %.
find_program(VELK_HOST_CXX NAMES c++ g++ REQUIRED)
set(resources ${CMAKE_CURRENT_BINARY_DIR}/resources)
set(make_icon ${resources}/make_icon)
add_custom_command(OUTPUT ${make_icon}
  COMMAND ${VELK_HOST_CXX} -std=c++17 -O2 -o ${make_icon} ${CMAKE_SOURCE_DIR}/cmake/make_icon.cc
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/make_icon.cc
  COMMENT "Building the icon packer for this machine"
  VERBATIM)
set(large_icon_images)
set(small_icon_images)
foreach(file size IN ZIP_LISTS VELK_ICON_FILES VELK_ICON_SIZES)
  list(APPEND large_icon_images ${CMAKE_SOURCE_DIR}/artwork/${file})
  if(size LESS_EQUAL 32)
    list(APPEND small_icon_images ${CMAKE_SOURCE_DIR}/artwork/${file})
  endif()
endforeach()
set(VELK_ICON_LARGE_FILE ${resources}/velk.ico)
set(VELK_ICON_SMALL_FILE ${resources}/velk-small.ico)
add_custom_command(OUTPUT ${VELK_ICON_LARGE_FILE}
  COMMAND ${make_icon} ${VELK_ICON_LARGE_FILE} ${large_icon_images}
  DEPENDS ${make_icon} ${large_icon_images}
  COMMENT "Packing velk.ico"
  VERBATIM)
add_custom_command(OUTPUT ${VELK_ICON_SMALL_FILE}
  COMMAND ${make_icon} ${VELK_ICON_SMALL_FILE} ${small_icon_images}
  DEPENDS ${make_icon} ${small_icon_images}
  COMMENT "Packing velk-small.ico"
  VERBATIM)

# The resource numbers are common/resources.h's.
file(STRINGS ${CMAKE_SOURCE_DIR}/common/resources.h idi_lines REGEX "^constexpr int IDI_")
foreach(line IN LISTS idi_lines)
  if(line MATCHES "IDI_VELK = ([0-9]+);")
    set(VELK_IDI_LARGE ${CMAKE_MATCH_1})
  elseif(line MATCHES "IDI_SMALL = ([0-9]+);")
    set(VELK_IDI_SMALL ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT VELK_IDI_LARGE OR NOT VELK_IDI_SMALL)
  message(FATAL_ERROR "common/resources.h states no IDI_VELK or IDI_SMALL number")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/common/resources.h)

set(VELK_MANIFEST_FILE ${resources}/velk-launcher.manifest)
configure_file(velk-launcher.manifest.in ${VELK_MANIFEST_FILE} @ONLY)
configure_file(velk-launcher.rc.in ${resources}/velk-launcher.rc @ONLY)
set_source_files_properties(${resources}/velk-launcher.rc PROPERTIES
  OBJECT_DEPENDS "${VELK_ICON_LARGE_FILE};${VELK_ICON_SMALL_FILE};${VELK_MANIFEST_FILE}")

# WIN32: the GUI subsystem (-mwindows), which opens no console. MinGW-w64's start-up code calls
# main() there as it does for a console program, so main.cc is the entry point on both systems.
add_executable(velk-launcher WIN32 main.cc ${resources}/velk-launcher.rc)
# As on Linux, the engine binding is a module beside the executable (engine/webview2) that takes
# the engine interface layer and the desktop backend from the executable, so the executable
# carries all of both and exports its symbols; the module links the executable's import library
# (velk-launcher's ENABLE_EXPORTS). The runtime libraries linked statically are not exported
# (MinGW-w64's libpthread.a is winpthread under another name): the module links its own, and an
# export of theirs would clash with it.
target_link_libraries(velk-launcher PRIVATE
  -Wl,--whole-archive $<TARGET_FILE:engine> $<TARGET_FILE:base> -Wl,--no-whole-archive
  launcher host engine_webview2_loader platform_win32
  -Wl,--export-all-symbols
  -Wl,--exclude-libs,libstdc++.a:libsupc++.a:libgcc.a:libgcc_eh.a:libpthread.a:libwinpthread.a)
set_target_properties(velk-launcher PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(velk-launcher engine base)

# The folder beside the executable, as the Linux demo deployment has it: the nine skin images in
# both densities (the working folder's artwork), the deployment file with the built-in hosts,
# and game\ with a note of what goes there. Text files a player may open get Windows' line ends.
set(folder_files)
foreach(file IN LISTS VELK_SKIN_FILES VELK_SKIN_DENSE_FILES)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${file})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/artwork/${file} ${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/artwork/${file}
    VERBATIM)
  list(APPEND folder_files ${output})
endforeach()
set(HOME_HOST ${VELK_HOME_HOST})
set(PAYMENT_HOST ${VELK_PAYMENT_HOST})
set(LOGIN_HOST ${VELK_LOGIN_HOST})
set(GAME_HOST ${VELK_GAME_HOST})
configure_file(${CMAKE_SOURCE_DIR}/dist/bundle/deployment.ini.in
               ${CMAKE_CURRENT_BINARY_DIR}/deployment.ini @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/dist/game/README-windows.txt
               ${CMAKE_CURRENT_BINARY_DIR}/game/README.txt @ONLY NEWLINE_STYLE CRLF)
add_custom_target(velk-launcher-folder ALL DEPENDS ${folder_files})
add_dependencies(velk-launcher velk-launcher-folder)
