# Packs the staged install tree of the launcher into the Debian package, with the dependencies
# that dpkg-shlibdeps finds for every ELF file in it (the executable and the engine module).
# CPack would find them itself, but it also gives every package with a shared object below
# /usr/lib maintainer scripts that run ldconfig, and the engine module is a private plugin that
# ldconfig has nothing to do with.
# Usage: cmake -DSTAGE=<staged root> -DCONFIG=<CPackConfig.cmake> -DCPACK=<cpack> [-DSTRIP=<strip>]
#        -P pack-deb.cmake

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${STAGE}/*")
set(elf_arguments)
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND elf_arguments "-e${file}")
  endif()
endforeach()
if(NOT elf_arguments)
  message(FATAL_ERROR "pack-deb: no program in ${STAGE}")
endif()

# The install step stripped the debugging information; the compiler's notes go too, as Debian's
# own packages do without them.
if(STRIP)
  foreach(argument IN LISTS elf_arguments)
    string(SUBSTRING "${argument}" 2 -1 file)
    execute_process(COMMAND "${STRIP}" --remove-section=.comment --remove-section=.note "${file}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "pack-deb: cannot strip ${file}")
    endif()
  endforeach()
endif()

# dpkg-shlibdeps wants to run in a source package's folder.
set(work "${STAGE}-shlibdeps")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian")
file(TOUCH "${work}/debian/control")
execute_process(COMMAND dpkg-shlibdeps -O ${elf_arguments}
                WORKING_DIRECTORY "${work}"
                OUTPUT_VARIABLE substitution
                RESULT_VARIABLE status)
file(REMOVE_RECURSE "${work}")
if(NOT status EQUAL 0 OR NOT substitution MATCHES "^shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "pack-deb: dpkg-shlibdeps found no dependencies (${status})")
endif()
set(depends "${CMAKE_MATCH_1}")

execute_process(COMMAND "${CPACK}" -G DEB --config "${CONFIG}"
                        -D CPACK_INSTALL_CMAKE_PROJECTS=
                        -D "CPACK_INSTALLED_DIRECTORIES=${STAGE};."
                        -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF
                        -D "CPACK_DEBIAN_PACKAGE_DEPENDS=${depends}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pack-deb: cpack failed (${status})")
endif()
