# The Windows installer, Vantrel-VERSION-win64-setup.exe (NSIS), and a zip of
# the same files for those who install by hand, made with every Windows
# build from a folder laid out as the installed files are.

find_program (VANTREL_MAKENSIS makensis)
if (NOT VANTREL_MAKENSIS)
    message (STATUS "makensis not found: no Windows installer (Debian's package nsis)")
    return ()
endif ()

set (VANTREL_WINDOWS_SETUP "${CMAKE_BINARY_DIR}/Vantrel-${PROJECT_VERSION}-win64-setup.exe")
set (VANTREL_WINDOWS_ZIP "${CMAKE_BINARY_DIR}/Vantrel-${PROJECT_VERSION}-win64.zip")
set (stage "${CMAKE_BINARY_DIR}/windows-package")
set (files "${stage}/Vantrel")
set (installer_script "${PROJECT_SOURCE_DIR}/packaging/windows/Vantrel.nsi")

add_custom_command (
    OUTPUT "${VANTREL_WINDOWS_SETUP}" "${VANTREL_WINDOWS_ZIP}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${files}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>" "${files}/Vantrel.vst3"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>" "${files}/Vantrel.lv2"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:Vantrel_Standalone>" "$<TARGET_FILE:vantrel-render>" "${PROJECT_SOURCE_DIR}/README.md" "${files}"
    COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/LICENSE" "${files}/LICENSE.txt"
    COMMAND "${VANTREL_MAKENSIS}" -V2 -NOCD "-DVERSION=${PROJECT_VERSION}" "-DARTEFACTS=${files}"
            "-DLICENSE=${files}/LICENSE.txt" "-DOUTFILE=${VANTREL_WINDOWS_SETUP}" "${installer_script}"
    COMMAND ${CMAKE_COMMAND} -E rm -f "${VANTREL_WINDOWS_ZIP}"
    COMMAND ${CMAKE_COMMAND} -E chdir "${stage}" ${CMAKE_COMMAND} -E tar cf "${VANTREL_WINDOWS_ZIP}" --format=zip Vantrel
    DEPENDS Vantrel_VST3 Vantrel_LV2 Vantrel_Standalone vantrel-render "${installer_script}"
            "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE"
    COMMENT "Making the Windows installer and zip"
    VERBATIM)
add_custom_target (vantrel_windows_package ALL DEPENDS "${VANTREL_WINDOWS_SETUP}" "${VANTREL_WINDOWS_ZIP}")
