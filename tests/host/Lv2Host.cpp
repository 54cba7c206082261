/*
 * Runs an LV2 plug-in the way a host does, with lilv finding and instantiating it and this code
 * owning the memory behind its ports. Construction builds the feature list, loads the bundle,
 * connects the ports and activates the instance; if a step before that fails, the instance stays
 * null. Queued parameter changes become atom messages just before a block runs, while control
 * values sit in floats the plug-in reads directly. State saving, state restoring and the editor
 * all go through those same floats, so a value written by one is seen by the others. The editor
 * borrows the host's world, plug-in and instance, so it has to be destroyed before the host.
 */
#include "tests/host/Lv2Host.h"

// The SDK's own headers are older C than our warnings expect.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace vantrel::test
{
    namespace
    {
        // Capacity of each atom port buffer in bytes. The buffers are vectors of 64-bit words, so
        // 65536 bytes become 8192 elements.
        constexpr size_t atomBufferBytes = 64 * 1024;
    }

    // Numbers URIs for the plug-in, for lilv and for the host's own messages. All of them must
    // share this one table, since a URID means something only in the table that issued it.
    struct Lv2Host::UridMap
    {
        std::vector<std::string> uris;

        // An ID is the URI's position plus one, because LV2 reserves 0 for "no URID". The first
        // URI mapped gets 1, the second 2, and mapping the first again gives 1. Entries are not
        // removed or reordered, so an ID keeps its meaning as long as the host lives.
        LV2_URID map (const char* uri)
        {
            const auto found = std::find (uris.begin(), uris.end(), uri);
            if (found != uris.end())
                return (LV2_URID) (found - uris.begin() + 1);
            uris.emplace_back (uri);
            return (LV2_URID) uris.size();
        }

        const char* unmap (LV2_URID urid) const
        {
            // The range check comes first because 0 and IDs not yet issued have no entry; both
            // give null.
            return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
        }

        static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri)
        {
            return static_cast<UridMap*> (handle)->map (uri);
        }

        static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
        {
            return static_cast<UridMap*> (handle)->unmap (urid);
        }
    };

    // Expects a non-empty bundle path. A plug-in that is not found or not instantiated leaves the
    // object constructed but unloaded, so callers check loaded() before using anything that needs
    // the plug-in or its ports.
    Lv2Host::Lv2Host (const std::string& bundlePath, const std::string& uri, double rate, int maxBlockSize, BlockLengths blockLengths,
                      Offered offered)
        : uris (std::make_unique<UridMap>()),
          pluginUri (uri),
          maxBlock (maxBlockSize),
          atomPorts (offered == Offered::everything),
          maxBlockValue (maxBlockSize),
          maxBlockWide (maxBlockSize),
          rateValue ((float) rate),
          controlInBuffer (atomBufferBytes / sizeof (uint64_t)),
          controlOutBuffer (atomBufferBytes / sizeof (uint64_t))
    {
        // The handle is the table itself, which the static callbacks cast back. It is held through
        // a unique_ptr, so its address stays fixed for the plug-in.
        mapFeature = { uris.get(), UridMap::mapCallback };
        unmapFeature = { uris.get(), UridMap::unmapCallback };

        // For a block length of 512, int32 gives an atom:Int of size 4, int8Bytes an atom:Int of
        // size 8 and long64 an atom:Long of size 8.
        const bool wide = blockLengths != BlockLengths::int32;
        const auto intType = map (blockLengths == BlockLengths::long64 ? LV2_ATOM__Long : LV2_ATOM__Int);
        const uint32_t intSize = wide ? sizeof (int64_t) : sizeof (int32_t);
        // The options hold pointers, not values. Where 8 bytes are declared they point at the
        // 64-bit members, so that a plug-in reading the declared size stays inside the variable.
        // The entry with key 0 and a null value ends the array.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), intSize, intType, wide ? (void*) &maxBlockWide : &maxBlockValue },
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), intSize, intType, wide ? (void*) &minBlockWide : &minBlockValue },
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_PARAMETERS__sampleRate), sizeof (float), map (LV2_ATOM__Float), &rateValue },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };

        mapFeatureEntry = { LV2_URID__map, &mapFeature };
        unmapFeatureEntry = { LV2_URID__unmap, &unmapFeature };
        // Points into the options vector, so that vector must not be resized or reassigned after
        // this line.
        optionsEntry = { LV2_OPTIONS__options, options.data() };
        boundedEntry = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        if (offered == Offered::everything)
            features = { &mapFeatureEntry, &unmapFeatureEntry, &optionsEntry, &boundedEntry, nullptr };
        else
            features = { nullptr };

        // Only this bundle is loaded, never the user's installed plug-ins,
        // so the copy under test is the one that runs.
        world = lilv_world_new();
        // lilv takes a bundle as the URI of its directory, and that URI has to end in a slash for
        // files inside the bundle to resolve against it.
        const auto folder = bundlePath.back() == '/' ? bundlePath : bundlePath + "/";
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, folder.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        LilvNode* pluginNode = lilv_new_uri (world, uri.c_str());
        // The plug-in belongs to the world, so it is not freed here and is valid only until the
        // world is.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginNode);
        lilv_node_free (pluginNode);
        if (plugin == nullptr)
            return;

        instance = lilv_plugin_instantiate (plugin, rate, features.data());
        if (instance == nullptr)
            return;

        // LV2 wants ports connected before the plug-in runs, and connecting also gives each
        // control input its default. Activation follows once that memory is in place.
        connectPorts();
        lilv_instance_activate (instance);
    }

    // The instance goes before the world, whose plug-in data it was made from. The null check
    // covers a constructor that returned early; the world is released in either case.
    Lv2Host::~Lv2Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    LV2_URID Lv2Host::map (const char* uri) { return uris->map (uri); }

    // Sorts the ports by class and gives them memory. Audio ports only have their indices noted,
    // because runBlock connects them afresh for each block.
    void Lv2Host::connectPorts()
    {
        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);

        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool input = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
                (input ? audioInputs : audioOutputs).push_back (i);
            else if (lilv_port_is_a (plugin, port, atomClass))
                (input ? controlIn : controlOut) = i;
            else if (input && lilv_port_is_a (plugin, port, controlClass))
            {
                // Control inputs start at their defaults, as in any host.
                LilvNode* defaultValue = nullptr;
                lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
                // Each control value is allocated on its own, because the plug-in keeps the
                // address. Floats stored directly in the vector would move when it grows.
                auto value = std::make_unique<float> (defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f);
                lilv_node_free (defaultValue);
                lilv_instance_connect_port (instance, i, value.get());
                controls.emplace_back (lilv_node_as_string (lilv_port_get_symbol (plugin, port)), std::move (value));
            }
        }
        latencyIndex = lilv_plugin_get_latency_port_index (plugin);
        // One scratch buffer per audio output, long enough for the largest block that process()
        // can ask for.
        outputs.assign (audioOutputs.size(), std::vector<float> ((size_t) maxBlock));

        lilv_node_free (audioClass);
        lilv_node_free (atomClass);
        lilv_node_free (inputClass);
        lilv_node_free (controlClass);

        // The latency port is an output, so the loop above does not collect it. The plug-in writes
        // this float during run, and latency() reads it afterwards.
        lilv_instance_connect_port (instance, latencyIndex, &latencyPort);
        if (! atomPorts)
            return;
        lilv_instance_connect_port (instance, controlIn, controlInBuffer.data());
        lilv_instance_connect_port (instance, controlOut, controlOutBuffer.data());
        // Leaves a valid empty sequence in the input buffer before activation, as no change can be
        // queued yet.
        prepareControlInput();
    }

    void Lv2Host::setParameter (const std::string& symbol, float value)
    {
        pendingChanges.emplace_back (symbol, value);
    }

    // Walks the writable properties first, then the readable ones. A property declared as both
    // therefore appears twice, which lets a test notice duplicates.
    std::vector<std::string> Lv2Host::declaredProperties() const
    {
        std::vector<std::string> declared;
        for (const char* predicateUri : { LV2_PATCH__writable, LV2_PATCH__readable })
        {
            LilvNode* predicate = lilv_new_uri (world, predicateUri);
            LilvNodes* values = lilv_plugin_get_value (plugin, predicate);
            LILV_FOREACH (nodes, i, values)
                declared.emplace_back (lilv_node_as_uri (lilv_nodes_get (values, i)));
            lilv_nodes_free (values);
            lilv_node_free (predicate);
        }
        return declared;
    }

    int Lv2Host::numInputControlPorts() const
    {
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        // A port has to belong to every class listed to be counted; the null ends the list.
        const auto count = (int) lilv_plugin_get_num_ports_of_class (plugin, inputClass, controlClass, nullptr);
        lilv_node_free (inputClass);
        lilv_node_free (controlClass);
        return count;
    }

    std::optional<Lv2Host::ControlPortInfo> Lv2Host::describeControlPort (const std::string& symbol) const
    {
        LilvNode* symbolNode = lilv_new_string (world, symbol.c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, symbolNode);
        lilv_node_free (symbolNode);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        // The null check must come first, since an unknown symbol yields no port. Output control
        // ports, such as one for latency, are turned away here too.
        const bool isControlInput = port != nullptr && lilv_port_is_a (plugin, port, inputClass) && lilv_port_is_a (plugin, port, controlClass);
        lilv_node_free (inputClass);
        lilv_node_free (controlClass);
        if (! isControlInput)
            return std::nullopt;

        ControlPortInfo info;
        LilvNode* name = lilv_port_get_name (plugin, port);
        info.name = lilv_node_as_string (name);
        lilv_node_free (name);

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
        for (auto [node, value] : { std::pair { defaultValue, &info.defaultValue }, { minimum, &info.minimum }, { maximum, &info.maximum } })
        {
            *value = node != nullptr ? lilv_node_as_float (node) : std::numeric_limits<float>::quiet_NaN();
            lilv_node_free (node);
        }

        auto hasProperty = [this, port] (const char* uri)
        {
            LilvNode* property = lilv_new_uri (world, uri);
            const bool has = lilv_port_has_property (plugin, port, property);
            lilv_node_free (property);
            return has;
        };
        info.toggled = hasProperty (LV2_CORE__toggled);
        info.enumeration = hasProperty (LV2_CORE__enumeration);

        LilvNode* unitPredicate = lilv_new_uri (world, "http://lv2plug.in/ns/extensions/units#unit");
        if (LilvNodes* units = lilv_port_get_value (plugin, port, unitPredicate))
        {
            // If several units are declared, only the first is reported; with none the string
            // stays empty.
            if (lilv_nodes_size (units) > 0)
                info.unit = lilv_node_as_uri (lilv_nodes_get_first (units));
            lilv_nodes_free (units);
        }
        lilv_node_free (unitPredicate);

        if (LilvScalePoints* points = lilv_port_get_scale_points (plugin, port))
        {
            std::vector<std::pair<float, std::string>> byValue;
            LILV_FOREACH (scale_points, i, points)
            {
                const LilvScalePoint* point = lilv_scale_points_get (points, i);
                byValue.emplace_back (lilv_node_as_float (lilv_scale_point_get_value (point)),
                                      lilv_node_as_string (lilv_scale_point_get_label (point)));
            }
            lilv_scale_points_free (points);
            // lilv promises no order for scale points, so they are sorted by value, and by label
            // where values tie. Points (1, "B") and (0, "A") give the choices "A", "B".
            std::sort (byValue.begin(), byValue.end());
            for (const auto& entry : byValue)
                info.choices.push_back (entry.second);
        }
        return info;
    }

    // Needs a loaded host, because connectPorts is what finds the control input's index.
    bool Lv2Host::acceptsMidi() const
    {
        LilvNode* midiEvent = lilv_new_uri (world, LV2_MIDI__MidiEvent);
        const bool accepts = lilv_port_supports_event (plugin, lilv_plugin_get_port_by_index (plugin, controlIn), midiEvent);
        lilv_node_free (midiEvent);
        return accepts;
    }

    // Writes straight into the float the plug-in is connected to, so the new value counts from the
    // next run without any message. A symbol that is no input control port changes nothing.
    void Lv2Host::setControl (const std::string& symbol, float value)
    {
        for (auto& [name, port] : controls)
            if (name == symbol)
                *port = value;
    }

    // Called by lilv while a state is saved, once for each port value it wants. A null result with
    // size and type 0 tells it that the port has no value here.
    const void* Lv2Host::controlValue (const char* symbol, void* host, uint32_t* size, uint32_t* type)
    {
        auto* self = static_cast<Lv2Host*> (host);
        for (auto& [name, port] : self->controls)
            if (name == symbol)
            {
                *size = sizeof (float);
                *type = self->map (LV2_ATOM__Float);
                // Hands out the live float, which stays owned by the host.
                return port.get();
            }
        *size = 0;
        *type = 0;
        return nullptr;
    }

    // Rebuilds both atom buffers for one block: the input as a sequence holding the queued
    // changes, the output as free space. It has to run before every block, or the plug-in would
    // get the old changes again and find its output port still described by the last block's
    // result.
    void Lv2Host::prepareControlInput()
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapFeature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlInBuffer.data()), atomBufferBytes);

        LV2_Atom_Forge_Frame sequence;
        // The last argument is the time unit; 0 means that event times count in frames.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [symbol, value] : pendingChanges)
        {
            const auto uri = parameterUri (symbol);
            LV2_Atom_Forge_Frame set;
            // All changes are stamped with frame 0, so they apply from the start of the block, in
            // the order they were queued. One takes 72 bytes, so after the 16-byte sequence head
            // the buffer has room for 910 in a block.
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &set, 0, map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, map (uri.c_str()));
            lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            // Every open frame grows with what is written, so the object must be closed before the
            // next event begins. Otherwise the next change would count as part of this one.
            lv2_atom_forge_pop (&forge, &set);
        }
        lv2_atom_forge_pop (&forge, &sequence);
        pendingChanges.clear();

        // The output port is handed over empty, with its capacity as size.
        auto* out = reinterpret_cast<LV2_Atom*> (controlOutBuffer.data());
        // The size of an atom leaves out its own 8-byte header, so 65528 is announced for the
        // 65536-byte buffer.
        out->size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
        out->type = map (LV2_ATOM__Chunk);
    }

    // Expects as many channels and audio outputs as audio inputs, and n no larger than the maximum
    // block, which process() ensures.
    void Lv2Host::runBlock (std::vector<std::vector<float>>& channels, int start, int n)
    {
        // Separate output buffers: a host may not assume a plug-in can run
        // in place.
        if (atomPorts)
            prepareControlInput();
        for (size_t c = 0; c < audioInputs.size(); ++c)
        {
            // Only the input moves along with start; the output begins at the front of its scratch
            // buffer each time. With 1000 samples and blocks of 512, the second call reads from
            // sample 512, and its 488 results are copied from scratch index 0 back to sample 512.
            lilv_instance_connect_port (instance, audioInputs[c], channels[c].data() + start);
            lilv_instance_connect_port (instance, audioOutputs[c], outputs[c].data());
        }
        lilv_instance_run (instance, (uint32_t) n);
        for (size_t c = 0; c < audioOutputs.size(); ++c)
            std::copy_n (outputs[c].begin(), n, channels[c].begin() + start);
    }

    // Reads what the last run left in the output buffer, so it counts one block only. The size
    // check turns away an atom too short to hold even a sequence body.
    int Lv2Host::propertyMessages() const
    {
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (controlOutBuffer.data());
        if (! atomPorts || sequence->atom.size < sizeof (LV2_Atom_Sequence_Body))
            return 0;
        const auto objectType = uris->map (LV2_ATOM__Object), patchSet = uris->map (LV2_PATCH__Set);
        int count = 0;
        for (auto* event = lv2_atom_sequence_begin (&sequence->body); ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
             event = lv2_atom_sequence_next (event))
            if (event->body.type == objectType && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == patchSet)
                ++count;
        return count;
    }

    // lilv collects the port values through controlValue and the rest from the plug-in's state
    // interface, then writes both as Turtle. The text is lilv's allocation, so it is copied before
    // being released with lilv_free.
    std::string Lv2Host::saveState()
    {
        LilvState* state = lilv_state_new_from_instance (plugin, instance, &mapFeature, nullptr, nullptr, nullptr,
                                                         nullptr, controlValue, this,
                                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
        char* text = lilv_state_to_string (world, &mapFeature, &unmapFeature, state, "urn:vantrel:test-state", nullptr);
        std::string turtle = text != nullptr ? text : "";
        lilv_free (text);
        lilv_state_free (state);
        return turtle;
    }

    // The counterpart of controlValue. Values of another size than a float are skipped, as the
    // control ports hold floats.
    void Lv2Host::restoreControl (const char* symbol, void* host, const void* value, uint32_t size, uint32_t)
    {
        if (size == sizeof (float))
            static_cast<Lv2Host*> (host)->setControl (symbol, *static_cast<const float*> (value));
    }

    // Port values come back through restoreControl and the rest through the plug-in's state
    // interface. Text that yields no state leaves the plug-in as it was.
    void Lv2Host::restoreState (const std::string& turtle)
    {
        LilvState* state = lilv_state_new_from_string (world, &mapFeature, turtle.c_str());
        if (state == nullptr)
            return;
        lilv_state_restore (state, instance, restoreControl, this, 0, features.data());
        lilv_state_free (state);
    }

    //==============================================================================
    Lv2Host::Editor::Editor (Lv2Host& forHost) : host (forHost)
    {
        auto* x = XOpenDisplay (nullptr);
        display = x;
        LilvUIs* uis = lilv_plugin_get_uis (host.plugin);
        // Only the first UI the bundle lists is opened. It belongs to the collection, which
        // therefore has to live until the binary and bundle URIs have been read.
        const LilvUI* first = uis != nullptr ? lilv_uis_get (uis, lilv_uis_begin (uis)) : nullptr;
        if (x == nullptr || first == nullptr)
        {
            lilv_uis_free (uis);
            return;
        }

        window = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, 960, 600, 0, 0, 0);
        XMapWindow (x, window);
        // Xlib queues requests on the client side. Flushing sends them, so that the window is
        // created and mapped even though this connection asks the server for no reply.
        XFlush (x);

        // The editor's library is the plug-in's, which lilv has loaded.
        char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (first)), nullptr);
        char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (first)), nullptr);
        // RTLD_NOLOAD yields a handle only if the library is already in the process, so the editor
        // shares the code and globals of the running instance. A fresh load could not make sense
        // of the instance handle passed below.
        void* library = dlopen (binary, RTLD_NOW | RTLD_NOLOAD);
        const auto entry = library != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) : nullptr;
        const auto* ours = entry != nullptr ? entry (0) : nullptr;
        descriptor = ours;

        if (ours != nullptr)
        {
            const LV2_Feature access { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (host.instance) };
            // LV2 passes the parent window's X11 ID as the feature's data pointer itself, not as a
            // pointer to the ID.
            const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (window) };
            const LV2_Feature idle { LV2_UI__idleInterface, nullptr };
            const LV2_Feature* features[] { &host.mapFeatureEntry, &access, &parent, &idle, nullptr };
            LV2UI_Widget widget = nullptr;
            // From here on the editor may call write(), even before the constructor returns. That
            // works because the host reference and the list of writes are already initialised.
            ui = ours->instantiate (ours, host.pluginUri.c_str(), bundle, write, this, &widget, features);
        }
        if (library != nullptr)
            dlclose (library);   // only the reference taken here
        lilv_free (binary);
        lilv_free (bundle);
        lilv_uis_free (uis);

        // As hosts do on opening: every control port's value.
        if (ui != nullptr)
            for (auto& [symbol, value] : host.controls)
                ours->port_event (ui, portIndex (symbol), sizeof (float), 0, value.get());
    }

    // A display that could not be opened is remembered as well, so later calls return false
    // without trying again.
    bool Lv2Host::Editor::prepareDisplay()
    {
        // Kept open: a display server without clients may reset, and forget
        // its atoms.
        static Display* const x = XOpenDisplay (nullptr);
        if (x == nullptr)
            return false;
        for (const char* atom : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
                                  "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_PING",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                  "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                                  "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE" })
            XInternAtom (x, atom, False);
        // Waits until the server has handled every request, so the atoms exist before another
        // connection looks them up.
        XSync (x, False);
        return true;
    }

    // The editor is cleaned up first, while its parent window and the display connection still
    // exist.
    Lv2Host::Editor::~Editor()
    {
        if (ui != nullptr)
            static_cast<const LV2UI_Descriptor*> (descriptor)->cleanup (ui);
        if (auto* x = static_cast<Display*> (display))
        {
            if (window != 0)
                XDestroyWindow (x, window);
            XCloseDisplay (x);
        }
    }

    // Returns at once if no editor opened or it offers no idle interface. With 5 ms of sleep
    // between calls, 500 ms allow at most about 100 of them.
    void Lv2Host::Editor::idleFor (int milliseconds)
    {
        const auto* ours = static_cast<const LV2UI_Descriptor*> (descriptor);
        const auto* idle = ours != nullptr && ours->extension_data != nullptr
                               ? static_cast<const LV2UI_Idle_Interface*> (ours->extension_data (LV2_UI__idleInterface))
                               : nullptr;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (ui != nullptr && idle != nullptr && std::chrono::steady_clock::now() < end)
        {
            idle->idle (ui);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    uint32_t Lv2Host::Editor::portIndex (const std::string& symbol) const
    {
        LilvNode* name = lilv_new_string (host.world, symbol.c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol (host.plugin, name);
        lilv_node_free (name);
        // The largest uint32_t stands for an unknown symbol, since 0 is a valid port index.
        return port != nullptr ? lilv_port_get_index (host.plugin, port) : std::numeric_limits<uint32_t>::max();
    }

    // Searches from the newest write backwards. An empty result means that the editor never wrote
    // the port, which differs from having written 0.
    std::optional<float> Lv2Host::Editor::written (const std::string& symbol) const
    {
        const uint32_t index = portIndex (symbol);
        for (auto it = writes.rbegin(); it != writes.rend(); ++it)
            if (it->first == index)
                return it->second;
        return std::nullopt;
    }

    // Runs inside the editor's own calls, such as instantiate or idle, with the Editor passed back
    // as controller. Protocol 0 is LV2's plain float format; anything else is ignored and not
    // recorded.
    void Lv2Host::Editor::write (void* controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        // Control port values come as plain floats; the host sets the port.
        auto& self = *static_cast<Editor*> (controller);
        if (protocol != 0 || size != sizeof (float))
            return;
        float value = 0.0f;
        std::memcpy (&value, buffer, sizeof (value));
        self.writes.emplace_back (port, value);
        // Sets the float the plug-in reads, so the editor's change takes effect in the next block,
        // as it would in a host.
        self.host.setControl (lilv_node_as_string (lilv_port_get_symbol (self.host.plugin, lilv_plugin_get_port_by_index (self.host.plugin, port))), value);
    }
}
