# Where an installed tree puts the suite's files. The launcher goes on PATH; the three programs
# are no commands of their own and get a library folder; the samples, the icons and the rest
# go under share/. The executables find one another through these folders taken relative to
# each other, so the tree can be unpacked anywhere.
include(GNUInstallDirs)
set(PQ_INSTALL_PROGRAMS_DIR "lib/pixelquilter" CACHE STRING
    "Folder of the suite's programs, relative to the install prefix")
set(PQ_INSTALL_DATA_DIR "${CMAKE_INSTALL_DATADIR}/pixelquilter")

function(pq_relative_path variable from to)
  file(RELATIVE_PATH path "/prefix/${from}" "/prefix/${to}")
  if(path STREQUAL "")
    set(path ".")
  endif()
  set(${variable} "${path}" PARENT_SCOPE)
endfunction()

pq_relative_path(PQ_PROGRAMS_FROM_LAUNCHER ${CMAKE_INSTALL_BINDIR} ${PQ_INSTALL_PROGRAMS_DIR})
pq_relative_path(PQ_LAUNCHER_FROM_PROGRAMS ${PQ_INSTALL_PROGRAMS_DIR} ${CMAKE_INSTALL_BINDIR})
pq_relative_path(PQ_SAMPLES_FROM_LAUNCHER ${CMAKE_INSTALL_BINDIR} ${PQ_INSTALL_DATA_DIR}/samples)
pq_relative_path(PQ_ICONS_FROM_LAUNCHER ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# In the build folder the samples and the icons stand where the launcher in bin/ looks for them.
get_filename_component(PQ_BUILD_SAMPLES_DIR
  "${CMAKE_BINARY_DIR}/bin/${PQ_SAMPLES_FROM_LAUNCHER}" ABSOLUTE)
get_filename_component(PQ_BUILD_ICONS_DIR
  "${CMAKE_BINARY_DIR}/bin/${PQ_ICONS_FROM_LAUNCHER}" ABSOLUTE)
