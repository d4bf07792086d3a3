# The Windows programs, cross-built by scripts/windows, run under Wine on
# each test's Xvfb: the pixel, window and lifecycle tests, one at a time
# since they share a Wine prefix. HALVORINDE_WINDOWS_DIR is that script's
# output folder.
set(HALVORINDE_WINDOWS_DIR "" CACHE PATH "Output of scripts/windows: the Windows programs and a Wine prefix")
if(HALVORINDE_WINDOWS_DIR)
    include(${PROJECT_SOURCE_DIR}/cmake/wine_programs.cmake)
    find_program(MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
    find_program(EVILWM evilwm REQUIRED)
    set(windows_viewer ${HALVORINDE_WINDOWS_DIR}/halvorinde/viewer/Halvorinde.exe)
    set(windows_probe ${HALVORINDE_WINDOWS_DIR}/halvorinde/probe/HalvorindeProbe.exe)

    halvorinde_other_build_tests(halvorinde_windows_tests windows_window_test.cpp
        HALVORINDE_VIEWER_PATH="${windows_viewer}"
        HALVORINDE_PROBE_PATH="${windows_probe}"
        HALVORINDE_WINE="${WINE}"
        HALVORINDE_WINESERVER="${WINESERVER}"
        HALVORINDE_WINEPREFIX="${HALVORINDE_WINDOWS_DIR}/wine-prefix"
        HALVORINDE_WINDOW_MANAGER="${EVILWM}"
        HALVORINDE_ARTIFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}/windows-artifacts"
    )
    # Its tests start evilwm, one of the environments.
    target_link_libraries(halvorinde_windows_tests PRIVATE halvorinde_environments)
    gtest_discover_tests(halvorinde_windows_tests NO_PRETTY_VALUES TEST_PREFIX Windows.
                         PROPERTIES TIMEOUT 180 RESOURCE_LOCK wine-prefix LABELS windows)
    add_test(NAME Windows.ImportTables
             COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${MINGW_OBJDUMP} -DVIEWER=${windows_viewer} -DPROBE=${windows_probe}
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_imports.cmake)

    # The download scripts/windows made, unpacked and run on its own: a
    # fresh folder and a fresh Wine prefix of its own, so no lock.
    add_test(NAME Windows.DownloadRunsFromAnEmptyFolder
             COMMAND ${CMAKE_COMMAND} -DZIP=${HALVORINDE_WINDOWS_DIR}/package/halvorinde-${PROJECT_VERSION}-win64.zip
                     -DVERSION=${PROJECT_VERSION} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
                     -DGLUT_LICENSE=${HALVORINDE_WINDOWS_DIR}/freeglut-source/src/COPYING -DOBJDUMP=${MINGW_OBJDUMP}
                     -DWINEBOOT=${WINEBOOT} -DWINESERVER=${WINESERVER} -DTESTS=$<TARGET_FILE:halvorinde_windows_tests>
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_zip.cmake)
    set_tests_properties(Windows.DownloadRunsFromAnEmptyFolder PROPERTIES TIMEOUT 300)
    set_tests_properties(Windows.ImportTables Windows.DownloadRunsFromAnEmptyFolder PROPERTIES LABELS windows)
else()
    halvorinde_not_configured(Windows windows
        "the Windows tests under Wine: run scripts/windows and configure with -DHALVORINDE_WINDOWS_DIR=<its output folder, build/windows>, as scripts/test does")
endif()
