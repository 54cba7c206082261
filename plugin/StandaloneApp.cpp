// The standalone app: the framework's plug-in window and audio set-up, with
// what users expect of a desktop program on Linux: a message and exit code 1
// instead of a crash where there is no display, and the settings saved when
// the app is asked to quit by Ctrl-C or a termination request, as they are
// when its window is closed.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

// The framework's own standalone window, written to be included after its
// modules' headers.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>

namespace
{
    std::atomic<bool> terminationRequested { false };

    extern "C" void requestTermination (int) { terminationRequested.store (true); }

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

    class VantrelStandaloneApp : public juce::JUCEApplication,
                                 private juce::Timer
    {
    public:
        VantrelStandaloneApp()
        {
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
            options.folderName = "~/.config";
            appProperties.setStorageParameters (options);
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

            std::signal (SIGTERM, requestTermination);
            constexpr int signalCheckMilliseconds = 100;
            startTimer (signalCheckMilliseconds);
        }

        // Every way out saves the plug-in's state first: the close button,
        // Ctrl-C (which the framework turns into a plain quit) and SIGTERM.
        void shutdown() override
        {
            stopTimer();
            if (mainWindow != nullptr)
                mainWindow->pluginHolder->savePluginState();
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
            if (terminationRequested.exchange (false))
                systemRequestedQuit();
        }

        juce::ApplicationProperties appProperties;
        std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new VantrelStandaloneApp(); }

int main (int argc, char* argv[])
{
    if (! displayAvailable())
    {
        std::fprintf (stderr, "Vantrel: no display found: the app needs a graphical session (is DISPLAY set?).\n"
                              "To process files without one, use vantrel-render.\n");
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
