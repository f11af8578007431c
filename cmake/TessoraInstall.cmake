# What `cmake --install` puts on the system: the program, its desktop entry and its icon.
# Included after every folder, so that the program's target exists when a folder made it.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/src/app/tessora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/ui/window/resources/tessora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(TARGET tessora)
  install(TARGETS tessora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET tessora-pdf-reader)
  install(TARGETS tessora-pdf-reader RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tessora)
endif()
