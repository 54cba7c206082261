# The plug-in: one shared-code static library named Vantrel that compiles
# JUCE once, and thin format wrappers (VST3, LV2, Standalone) that link it.
# Tests and tools link the same library through vantrel_link_shared_code.

# Identity. Hosts store projects under these codes and this URI: never change them.
set (VANTREL_MANUFACTURER_CODE Vtrl)
set (VANTREL_PLUGIN_CODE Vnt1)
set (VANTREL_LV2_URI "https://vantrel.audio/plugins/vantrel")

juce_add_plugin (Vantrel
    PRODUCT_NAME "Vantrel"
    COMPANY_NAME "Vantrel"
    COMPANY_WEBSITE "https://vantrel.audio"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE ${VANTREL_MANUFACTURER_CODE}
    PLUGIN_CODE ${VANTREL_PLUGIN_CODE}
    LV2URI ${VANTREL_LV2_URI}
    FORMATS VST3 LV2 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx EQ)

set (VANTREL_PLUGIN_SOURCES
    plugin/Analyser.cpp
    plugin/HostCallScope.cpp
    plugin/StateXml.cpp
    plugin/SwitchParameter.cpp
    plugin/ValueText.cpp
    plugin/VantrelProcessor.cpp
    ui/AccessibleRegion.cpp
    ui/CanvasBackground.cpp
    ui/Controls.cpp
    ui/PointerState.cpp
    ui/Painting.cpp
    ui/Theme.cpp
    ui/VantrelEditor.cpp
    ui/VantrelView.cpp
    ui/VantrelViewAccessibility.cpp
    ui/VantrelViewPainting.cpp
    ui/VantrelViewPointer.cpp
    ui/WindowHints.cpp)

# The editor's fonts and marks, compiled in; the table keeps this order.
juce_add_binary_data (VantrelAssets
    HEADER_NAME VantrelAssets.h
    NAMESPACE VantrelAssets
    SOURCES
        ${PROJECT_SOURCE_DIR}/fonts/Anybody-SemiBold-600.ttf
        ${PROJECT_SOURCE_DIR}/fonts/Anybody-Bold-700.ttf
        ${PROJECT_SOURCE_DIR}/fonts/Anybody-Medium-500.ttf
        ${PROJECT_SOURCE_DIR}/fonts/DepartureMono-Regular.otf
        ${PROJECT_SOURCE_DIR}/ui/assets/wordmark-header.svg
        ${PROJECT_SOURCE_DIR}/ui/assets/wordmark-header-dark.svg
        ${PROJECT_SOURCE_DIR}/ui/assets/credit.svg
        ${PROJECT_SOURCE_DIR}/ui/assets/credit-dark.svg)

# Our sources that include JUCE headers: strict, but without the flags the
# framework's own headers do not meet.
set (VANTREL_JUCE_WARNINGS -Wall -Wextra -Wshadow)
if (VANTREL_WARNINGS_AS_ERRORS)
    list (APPEND VANTREL_JUCE_WARNINGS -Werror)
endif ()

target_sources (Vantrel PRIVATE ${VANTREL_PLUGIN_SOURCES})
set_source_files_properties (${VANTREL_PLUGIN_SOURCES} PROPERTIES COMPILE_OPTIONS "${VANTREL_JUCE_WARNINGS}")

target_include_directories (Vantrel PUBLIC ${PROJECT_SOURCE_DIR})

# The LV2URI argument above does not reach the code in this JUCE version;
# without the definition the bundle would carry a relative file: URI.
target_compile_definitions (Vantrel
    PUBLIC
        "JucePlugin_LV2URI=\"${VANTREL_LV2_URI}\""
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_FLAC=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_USE_OGGVORBIS=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        # The host-conformance tests load the built bundles through JUCE's
        # own hosting; the plug-in never uses it.
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1)

# The framework writes the LV2 bundle's description after linking; this
# step, added after it, corrects what lv2_validate and strict hosts refuse.
add_custom_command (TARGET Vantrel_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DBUNDLE=$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>
            -P ${PROJECT_SOURCE_DIR}/cmake/CorrectLv2Description.cmake
    VERBATIM)

# The LV2 entry points are ours (plugin/Lv2Entry.cpp): they wrap the
# framework's, renamed on its one source file, to instantiate where hosts
# label integer options loosely and to offer the parameters as control ports.
target_sources (Vantrel_LV2 PRIVATE ${PROJECT_SOURCE_DIR}/plugin/Lv2Entry.cpp ${PROJECT_SOURCE_DIR}/plugin/Lv2ControlPorts.cpp
                                   ${PROJECT_SOURCE_DIR}/plugin/Lv2BlockRunner.cpp ${PROJECT_SOURCE_DIR}/plugin/Lv2PropertyFilter.cpp)
set_source_files_properties (${PROJECT_SOURCE_DIR}/plugin/Lv2Entry.cpp ${PROJECT_SOURCE_DIR}/plugin/Lv2ControlPorts.cpp
                             ${PROJECT_SOURCE_DIR}/plugin/Lv2BlockRunner.cpp ${PROJECT_SOURCE_DIR}/plugin/Lv2PropertyFilter.cpp
    PROPERTIES COMPILE_OPTIONS "${VANTREL_JUCE_WARNINGS}")
set_source_files_properties ("${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
    PROPERTIES COMPILE_DEFINITIONS "lv2_descriptor=frameworkLv2Descriptor;lv2ui_descriptor=frameworkLv2UiDescriptor")

# The standalone app is ours (plugin/StandaloneApp.cpp): it says when there
# is no display and saves its settings on every way out.
target_sources (Vantrel_Standalone PRIVATE ${PROJECT_SOURCE_DIR}/plugin/StandaloneApp.cpp)
set_source_files_properties (${PROJECT_SOURCE_DIR}/plugin/StandaloneApp.cpp PROPERTIES COMPILE_OPTIONS "${VANTREL_JUCE_WARNINGS}")
target_compile_definitions (Vantrel_Standalone PRIVATE
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)

# FLAC comes from the system library rather than sources bundled with JUCE.
find_package (PkgConfig REQUIRED)
pkg_check_modules (FLAC REQUIRED IMPORTED_TARGET flac)

target_link_libraries (Vantrel
    PUBLIC
        PkgConfig::FLAC
        VantrelAssets
    PRIVATE
        vantrel_dsp
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)

# Debian's framework leaves out its own copies of zlib, libpng and libjpeg
# and, on Linux, links the system's; for Windows they are linked here, from
# the libraries cross-built from Debian's sources and Debian's MinGW zlib.
# FLAC is linked statically there, with the Ogg library it uses (after it).
if (WIN32)
    pkg_check_modules (WINDOWS_LIBS REQUIRED IMPORTED_TARGET libpng16 libjpeg zlib ogg)
    target_link_libraries (Vantrel PUBLIC PkgConfig::WINDOWS_LIBS)
    target_compile_definitions (Vantrel PUBLIC FLAC__NO_DLL)
endif ()

# Lets a test or tool use the plug-in's code without compiling JUCE again:
# it takes the shared library's include paths and definitions and links it.
# Tests, tools and benchmarks that use the plug-in's code take its
# warnings too.
function (vantrel_link_shared_code target)
    target_compile_options (${target} PRIVATE ${VANTREL_JUCE_WARNINGS})
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:Vantrel,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:Vantrel,COMPILE_DEFINITIONS>)
    target_link_libraries (${target} PRIVATE Vantrel vantrel_dsp)
endfunction ()

# cmake --install puts the bundles where hosts look for them, per user by
# default; packagers point these at system folders instead.
set (VANTREL_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where the VST3 bundle is installed")
set (VANTREL_LV2_INSTALL_DIR "$ENV{HOME}/.lv2" CACHE PATH "Where the LV2 bundle is installed")
set (VANTREL_APP_INSTALL_DIR "$ENV{HOME}/.local/bin" CACHE PATH "Where the standalone app and the renderer are installed")

install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>" DESTINATION "${VANTREL_VST3_INSTALL_DIR}")
install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>" DESTINATION "${VANTREL_LV2_INSTALL_DIR}")
# Programs go by lower-case names, as commands do on Linux.
install (PROGRAMS "$<TARGET_FILE:Vantrel_Standalone>" DESTINATION "${VANTREL_APP_INSTALL_DIR}" RENAME vantrel)
