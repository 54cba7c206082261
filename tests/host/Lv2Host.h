#pragma once

// A minimal LV2 host on the reference host library: it loads a bundle from
// disk, instantiates the plug-in with the features a DAW offers, sends
// parameter changes as patch:Set messages on the control atom port, runs
// audio block by block and saves and restores state through the plug-in's
// state interface. Everything the tests learn comes through these ports.

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test
{
    class Lv2Host
    {
    public:
        /** How the block lengths are passed as options: exactly labelled
            (a 4-byte atom:Int), or as some hosts pass them (an atom:Int
            declared 8 bytes long, an atom:Long). */
        enum class BlockLengths { int32, int8Bytes, long64 };

        /** What the host offers: the features a DAW offers and the control
            atom ports connected, or, as the barest hosts do (lv2apply),
            no feature at all and only the audio and control ports. */
        enum class Offered { everything, portsOnly };

        /** Loads `bundlePath` (a folder) and instantiates `uri` at `rate`
            for blocks of at most `maxBlock` samples (told to the plug-in
            where the host offers options). */
        Lv2Host (const std::string& bundlePath, const std::string& uri, double rate, int maxBlock,
                 BlockLengths blockLengths = BlockLengths::int32, Offered offered = Offered::everything);
        ~Lv2Host();

        Lv2Host (const Lv2Host&) = delete;
        Lv2Host& operator= (const Lv2Host&) = delete;

        bool loaded() const { return instance != nullptr; }

        /** The patch properties the bundle declares writable or readable
            (each as often as declared). */
        std::vector<std::string> declaredProperties() const;

        /** How many input control ports the bundle declares. */
        int numInputControlPorts() const;

        /** What the bundle's data says of one input control port. */
        struct ControlPortInfo
        {
            std::string name, unit;   // the unit's URI, or empty
            float minimum = 0, maximum = 0, defaultValue = 0;
            bool toggled = false, enumeration = false;
            std::vector<std::string> choices;   // the scale points' labels, by value
        };
        std::optional<ControlPortInfo> describeControlPort (const std::string& symbol) const;

        /** Whether the control input accepts MIDI events. */
        bool acceptsMidi() const;

        /** Queues a patch:Set of the parameter with this symbol to its plain
            value, as hosts that read the properties of older bundles may
            still send; it reaches the plug-in at the start of the next block. */
        void setParameter (const std::string& symbol, float value);

        /** Runs the plug-in over `channels` (as many equal-length channels
            as the bundle has audio ports; the output replaces the input) in
            blocks whose sizes come from `nextBlock`. */
        template <typename NextBlock>
        void process (std::vector<std::vector<float>>& channels, NextBlock nextBlock)
        {
            const int length = (int) channels[0].size();
            for (int start = 0; start < length;)
            {
                const int n = std::min ({ nextBlock(), length - start, maxBlock });
                runBlock (channels, start, n);
                start += n;
            }
        }

        /** Sets the input control port with this symbol (the bundle has
            "enabled", a host's own bypass switch, and "freeWheeling"). */
        void setControl (const std::string& symbol, float value);

        /** The latency the plug-in reported through its latency port in the
            last block. */
        int latency() const { return (int) latencyPort; }

        /** How many patch:Set messages the plug-in sent in the last block. */
        int propertyMessages() const;

        /** The plug-in's own editor, opened as a host with instance access
            opens it: in a window of a display, told the control ports'
            values, its port writes recorded and set on the ports, and kept
            alive by the host's idle calls. */
        class Editor
        {
        public:
            explicit Editor (Lv2Host& host);
            ~Editor();

            /** Makes the window manager's atoms in the display, as a desktop
                has them: the framework looks them up, without making them,
                once, when the plug-in is made. Call before the host is made;
                false without a display. */
            static bool prepareDisplay();

            bool opened() const { return ui != nullptr; }

            /** Calls the editor's idle function for `milliseconds`. */
            void idleFor (int milliseconds);

            /** The last value the editor wrote to a control port, if any. */
            std::optional<float> written (const std::string& symbol) const;

        private:
            static void write (void* controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);
            uint32_t portIndex (const std::string& symbol) const;

            Lv2Host& host;
            void* display = nullptr;
            unsigned long window = 0;
            const void* descriptor = nullptr;   // the LV2UI_Descriptor
            void* ui = nullptr;
            std::vector<std::pair<uint32_t, float>> writes;
        };

        /** The plug-in's state as the host would keep it in a session file. */
        std::string saveState();
        void restoreState (const std::string& turtle);

    private:
        void runBlock (std::vector<std::vector<float>>& channels, int start, int n);
        void connectPorts();
        void prepareControlInput();
        LV2_URID map (const char* uri);
        std::string parameterUri (const std::string& symbol) const { return pluginUri + ":" + symbol; }
        static const void* controlValue (const char* symbol, void* host, uint32_t* size, uint32_t* type);
        static void restoreControl (const char* symbol, void* host, const void* value, uint32_t size, uint32_t type);

        struct UridMap;
        std::unique_ptr<UridMap> uris;
        LV2_URID_Map mapFeature {};
        LV2_URID_Unmap unmapFeature {};
        LV2_Feature mapFeatureEntry {}, unmapFeatureEntry {}, optionsEntry {}, boundedEntry {};
        std::vector<LV2_Options_Option> options;
        std::vector<const LV2_Feature*> features;

        LilvWorld* world = nullptr;
        const LilvPlugin* plugin = nullptr;
        LilvInstance* instance = nullptr;
        std::string pluginUri;

        int maxBlock = 0;
        bool atomPorts = true;
        int32_t maxBlockValue = 0, minBlockValue = 1;
        int64_t maxBlockWide = 0, minBlockWide = 1;
        float rateValue = 0.0f;

        std::vector<uint32_t> audioInputs, audioOutputs;
        uint32_t controlIn = 0, controlOut = 0, latencyIndex = 0;
        std::vector<uint64_t> controlInBuffer, controlOutBuffer;   // 8-byte aligned atoms
        std::vector<std::pair<std::string, float>> pendingChanges;
        std::vector<std::pair<std::string, std::unique_ptr<float>>> controls;   // input control ports
        float latencyPort = 0.0f;
        std::vector<std::vector<float>> outputs;
    };
}
