// The standalone app: the framework's plug-in window and audio set-up, with
// what users expect of a desktop program on Linux: a message and exit code 1
// instead of a crash where there is no display, the settings saved a moment
// after every edit (so a crash or a killed process loses nothing) and on
// every way out, and a settings file that cannot be read kept aside rather
// than overwritten.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

// The framework's own standalone window, written to be included after its
// modules' headers.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#if JUCE_LINUX
 #include <csignal>
 #include <dlfcn.h>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX
    // SIGTERM writes a byte into this pipe, which the message loop watches:
    // the app quits at once without polling for it.
    int terminationPipe[2] { -1, -1 };

    extern "C" void requestTermination (int)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = write (terminationPipe[1], &byte, 1);
    }

    /** Whether an X display can be opened; the framework loads Xlib at run
        time, and so does this check. */
    bool displayAvailable()
    {
        void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (xlib == nullptr)
            return false;
        using Open = void* (*) (const char*);
        using Close = int (*) (void*);
        const auto open = reinterpret_cast<Open> (dlsym (xlib, "XOpenDisplay"));
        const auto close = reinterpret_cast<Close> (dlsym (xlib, "XCloseDisplay"));
        void* display = open != nullptr ? open (nullptr) : nullptr;
        if (display != nullptr && close != nullptr)
            close (display);
        dlclose (xlib);
        return display != nullptr;
    }
#else
    // Windows always has its desktop, and ends a program by its window.
    bool displayAvailable() { return true; }
#endif

    // Where the settings file is, as the help tells it.
   #if JUCE_LINUX
    constexpr const char* settingsLocation = "~/.config/Vantrel.settings";
   #else
    constexpr const char* settingsLocation = "%APPDATA%\\Vantrel\\Vantrel.settings";
   #endif

    /** How long edits must have settled before the settings are written:
        a drag writes once, after it, not on every step. */
    constexpr juce::uint32 saveAfterMilliseconds = 1000;
    constexpr int saveCheckMilliseconds = 250;

    class VantrelStandaloneApp : public juce::JUCEApplication,
                                 private juce::AudioProcessorListener,
                                 private juce::Timer
    {
    public:
        VantrelStandaloneApp()
        {
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
           #if JUCE_LINUX
            options.folderName = "~/.config";
           #else
            options.folderName = "Vantrel";   // in the user's AppData folder
           #endif
            appProperties.setStorageParameters (options);
            setAsideUnreadableSettings (options);
        }

        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
                getApplicationName(),
                juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                appProperties.getUserSettings(), false);
            mainWindow->setVisible (true);
            mainWindow->pluginHolder->processor->addListener (this);

            if (settingsNotice.isNotEmpty())
            {
                std::fprintf (stderr, "Vantrel: %s\n", settingsNotice.toRawUTF8());
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getApplicationName(), settingsNotice);
            }

           #if JUCE_LINUX
            if (pipe2 (terminationPipe, O_CLOEXEC | O_NONBLOCK) == 0)
            {
                juce::LinuxEventLoop::registerFdCallback (terminationPipe[0], [this] (int fd)
                {
                    char bytes[16];
                    while (read (fd, bytes, sizeof (bytes)) > 0) {}
                    systemRequestedQuit();
                });
                std::signal (SIGTERM, requestTermination);
            }
           #endif
            startTimer (saveCheckMilliseconds);
        }

        // Every way out saves the plug-in's state first: the close button,
        // Ctrl-C (which the framework turns into a plain quit) and SIGTERM.
        void shutdown() override
        {
            stopTimer();
           #if JUCE_LINUX
            if (terminationPipe[0] >= 0)
                juce::LinuxEventLoop::unregisterFdCallback (terminationPipe[0]);
           #endif
            if (mainWindow != nullptr)
            {
                mainWindow->pluginHolder->processor->removeListener (this);
                mainWindow->pluginHolder->savePluginState();
            }
            mainWindow = nullptr;
            appProperties.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
                juce::Timer::callAfterDelay (100, [] { if (auto* app = JUCEApplicationBase::getInstance()) app->systemRequestedQuit(); });
            else
                quit();
        }

    private:
        void timerCallback() override
        {
            if (editPending.load() && juce::Time::getMillisecondCounter() - lastEdit.load() >= saveAfterMilliseconds)
                saveSettings();
        }

        // Called on whatever thread changed something, the audio thread
        // included: they only note the time.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { noteEdit(); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged || details.parameterInfoChanged || details.programChanged)
                noteEdit();
        }

        void noteEdit() noexcept
        {
            lastEdit = juce::Time::getMillisecondCounter();
            editPending = true;
        }

        /** Writes the plug-in's state into the settings file, which the
            framework writes to a temporary file and renames over the old. */
        void saveSettings()
        {
            editPending = false;
            if (mainWindow == nullptr)
                return;
            mainWindow->pluginHolder->savePluginState();
            if (auto* settings = appProperties.getUserSettings(); settings->needsToBeSaved() && ! settings->save())
                std::fprintf (stderr, "Vantrel: cannot write the settings file %s\n", settings->getFile().getFullPathName().toRawUTF8());
        }

        /** A settings file that exists but cannot be read would be replaced
            by the first save: it is renamed instead, and the user told. */
        void setAsideUnreadableSettings (juce::PropertiesFile::Options options)
        {
            auto* settings = appProperties.getUserSettings();
            if (settings->isValidFile())
                return;
            const auto file = settings->getFile();
            const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false);
            if (! file.moveFileTo (aside))
            {
                settingsNotice = "The settings file " + file.getFullPathName() + " can be neither read nor moved aside; "
                                 "the app starts with default settings and leaves that file alone.";
                options.doNotSave = true;
                appProperties.setStorageParameters (options);
                return;
            }
            settings->reload();
            settingsNotice = "The settings file " + file.getFullPathName() + " could not be read. It is kept as "
                             + aside.getFullPathName() + "; the app starts with default settings.";
        }

        juce::ApplicationProperties appProperties;
        std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
        std::atomic<juce::uint32> lastEdit { 0 };
        std::atomic<bool> editPending { false };
        juce::String settingsNotice;   // said once, when the window has opened
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new VantrelStandaloneApp(); }

int main (int argc, char* argv[])
{
    // Asked for help or its version, it answers without a window, with or
    // without a display.
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--version") == 0 || std::strcmp (argv[i], "-V") == 0)
        {
            std::printf ("vantrel %s\n", JucePlugin_VersionString);
            return 0;
        }
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            std::printf ("vantrel %s: the Vantrel plug-in as a desktop app, with its own audio set-up.\n\n"
                         "usage: vantrel [--help | --version]\n\n"
                         "It opens the plug-in's window and plays the chosen audio input through it\n"
                         "to the chosen output (Options, at the window's top). Settings and the\n"
                         "plug-in's state are kept in %s.\n"
                         "To process audio files without a window, use vantrel-render.\n",
                         JucePlugin_VersionString, settingsLocation);
            return 0;
        }
    }

    if (! displayAvailable())
    {
        std::fprintf (stderr, "Vantrel: no display found: the app needs a graphical session (is DISPLAY set?).\n"
                              "To process files without one, use vantrel-render.\n");
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
   #if JUCE_WINDOWS
    return juce::JUCEApplicationBase::main();   // reads the command line itself
   #else
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
   #endif
}
