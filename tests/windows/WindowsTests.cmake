# The tests of the Windows build, run under Wine (tests/windows/in_wine.sh).

# A GoogleTest program runs whole, in a Wine prefix of its own: starting
# Wine for every case would cost more than the cases. Its cases are split
# into `shards` programs run side by side where it has many.
function (vantrel_add_gtests target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "SHARDS" "")
    if (NOT arg_SHARDS)
        set (arg_SHARDS 1)
    endif ()
    math (EXPR last "${arg_SHARDS} - 1")
    foreach (shard RANGE ${last})
        set (name "Windows.${target}")
        if (arg_SHARDS GREATER 1)
            string (APPEND name ".${shard}")
        endif ()
        add_test (NAME ${name} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/in_wine.sh "$<TARGET_FILE:${target}>")
        set_tests_properties (${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900
                              ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach ()
endfunction ()

# The Linux renderer the Windows one is compared with (./test.sh gives the
# one it built).
set (VANTREL_LINUX_RENDER "" CACHE FILEPATH "The Linux vantrel-render to compare the Windows one with")

function (vantrel_add_windows_tests)
    # What runs on Linux only says so here, so the Windows run lists it.
    foreach (skipped IN ITEMS
             "RendererOwnTests|the renderer's own tests drive it through POSIX signals, pipes and the shell (its output is compared with Linux's, and Ctrl-C tested, instead)"
             "Accessibility|the editor's accessibility tests read it through X11's window system"
             "LinuxHosts|jalv, Ardour, Audacity, lilv and the Debian package are Linux hosts")
        string (REPLACE "|" ";" parts "${skipped}")
        list (GET parts 0 name)
        list (GET parts 1 reason)
        add_test (NAME Windows.${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
        set_tests_properties (Windows.${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
    endforeach ()

    add_test (NAME Windows.RenderAndEditorPictureMatchLinux
              COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/renderer_matches_linux.sh
                      "$<TARGET_FILE:vantrel-render>" "${VANTREL_LINUX_RENDER}")
    set_tests_properties (Windows.RenderAndEditorPictureMatchLinux PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

    add_test (NAME Windows.CtrlCRemovesTheFileBeingWritten
              COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/ctrl_c_cleans_up.sh "$<TARGET_FILE:vantrel-render>")
    set_tests_properties (Windows.CtrlCRemovesTheFileBeingWritten PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

    add_test (NAME Windows.PipesCarryTheAudioByteForByte
              COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/pipes_carry_the_audio.sh "$<TARGET_FILE:vantrel-render>")
    set_tests_properties (Windows.PipesCarryTheAudioByteForByte PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

    add_test (NAME Windows.EveryFormatIsReadAndWritten
              COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/formats_read_and_written.sh "$<TARGET_FILE:vantrel-render>")
    set_tests_properties (Windows.EveryFormatIsReadAndWritten PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

    if (TARGET vantrel_windows_package)
        add_test (NAME Windows.InstallerInstallsAndUninstallsSilently
                  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer.sh "${VANTREL_WINDOWS_SETUP}" "$<TARGET_FILE:vantrel_host_tests>")
        set_tests_properties (Windows.InstallerInstallsAndUninstallsSilently PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
    endif ()
endfunction ()
