// The built VST3 in a host of the plug-in interfaces alone, whose component
// handler records the thread and the moment of every call the plug-in makes
// into it: each must come from the thread the host drives the controller
// on, and none once the host has begun to destroy the instance.

#include "tests/common/MessageLoop.h"

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
    // A TUID is a 16-byte array that arrives here as a pointer, so == would compare addresses;
    // iidEqual compares the bytes.
    bool asks (const TUID asked, const TUID offered) { return FUnknownPrivate::iidEqual (asked, offered); }

    /** Every call the plug-in makes into the host: which, from where, and
        whether the host had begun to destroy the instance. */
    class RecordingHandler : public Vst::IComponentHandler, public Vst::IComponentHandler2
    {
    public:
        // Everything is captured while the call is being made, so the test can judge the calls
        // after the instance is gone.
        struct Call
        {
            std::string what;
            std::thread::id thread;
            bool duringDestruction;
        };

        // Returns a copy taken under the lock, so the caller can walk the list without holding the
        // mutex while another thread records.
        std::vector<Call> calls() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return recorded;
        }

        // Atomic because the plug-in may call from any thread: the test sets destroying and
        // record() reads it, while restartComponent() sets latencyReported and the test reads it.
        std::atomic<bool> destroying { false }, latencyReported { false };

        tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
        {
            // Both bases derive from FUnknown, so the cast has to pick one, and every FUnknown
            // request gets that same pointer. The casts also matter because the two interfaces sit
            // at different addresses within the object: a plain this stored in the void* would
            // give the caller of IComponentHandler2 the wrong function table.
            if (asks (asked, FUnknown::iid) || asks (asked, Vst::IComponentHandler::iid))
                *obj = static_cast<Vst::IComponentHandler*> (this);
            else if (asks (asked, Vst::IComponentHandler2::iid))
                *obj = static_cast<Vst::IComponentHandler2*> (this);
            else
            {
                *obj = nullptr;
                return kNoInterface;
            }
            return kResultOk;
        }
        uint32 PLUGIN_API addRef() override { return 1; }   // lives on the test's stack
        uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API beginEdit (Vst::ParamID) override { return record ("beginEdit"); }
        tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return record ("performEdit"); }
        tresult PLUGIN_API endEdit (Vst::ParamID) override { return record ("endEdit"); }
        tresult PLUGIN_API restartComponent (int32 flags) override
        {
            // Stays true once any call has carried the latency flag, so a later restart for
            // another reason does not clear it. The flags are a bit set, hence the mask.
            latencyReported = latencyReported || (flags & Vst::kLatencyChanged) != 0;
            return record ("restartComponent");
        }
        tresult PLUGIN_API setDirty (TBool) override { return record ("setDirty"); }
        tresult PLUGIN_API requestOpenEditor (FIDString) override { return record ("requestOpenEditor"); }
        tresult PLUGIN_API startGroupEdit() override { return record ("startGroupEdit"); }
        tresult PLUGIN_API finishGroupEdit() override { return record ("finishGroupEdit"); }

    private:
        // The shared end of every handler method. It runs on the thread that made the call, so
        // get_id() names the plug-in's calling thread, and destroying is read at that moment
        // rather than when the test looks at the list.
        tresult record (std::string what)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            recorded.push_back ({ std::move (what), std::this_thread::get_id(), destroying.load() });
            return kResultOk;
        }

        mutable std::mutex mutex;
        std::vector<Call> recorded;
    };

    /** The host's name; nothing else is offered. */
    class HostApplication : public Vst::IHostApplication
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
        {
            if (asks (asked, FUnknown::iid) || asks (asked, Vst::IHostApplication::iid))
            {
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            const char16_t ours[] = u"Recording host";
            // sizeof counts the terminator too: 14 characters and the zero make 15 units, 30
            // bytes, well inside the 128 units of a String128.
            std::memcpy (name, ours, sizeof (ours));
            return kResultOk;
        }
        // Declines every request with a null object, so a plug-in that asks the host to make its
        // message objects gets none.
        tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
        {
            *obj = nullptr;
            return kNotImplemented;
        }
    };

    /** A state in memory, as hosts hand it over. */
    class MemoryStream : public IBStream, public ISizeableStream
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
        {
            if (asks (asked, FUnknown::iid) || asks (asked, IBStream::iid))
                *obj = static_cast<IBStream*> (this);
            else if (asks (asked, ISizeableStream::iid))
                *obj = static_cast<ISizeableStream*> (this);
            else
            {
                *obj = nullptr;
                return kNoInterface;
            }
            return kResultOk;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            // A read past the end is cut short, not failed. With 10 bytes held and the position at
            // 8, a request for 4 copies 2 and moves to 10; the next one copies 0 and still returns
            // kResultOk, so only numBytesRead tells the reader that the end is reached.
            const auto n = (int32) std::min<int64> (numBytes, (int64) bytes.size() - position);
            std::memcpy (buffer, bytes.data() + position, (size_t) std::max (0, n));
            position += std::max (0, n);
            if (numBytesRead != nullptr)
                *numBytesRead = std::max (0, n);
            return kResultOk;
        }
        tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
        {
            // Grows the buffer only when the write runs past its end: 10 bytes held, position 8
            // and 4 to write gives 12. A write that fits inside overwrites in place and leaves the
            // size alone.
            if ((size_t) (position + numBytes) > bytes.size())
                bytes.resize ((size_t) (position + numBytes));
            std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
            position += numBytes;
            if (numBytesWritten != nullptr)
                *numBytesWritten = numBytes;
            return kResultOk;
        }
        tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
        {
            // Any mode other than set or current counts from the end. The clamp then keeps the
            // result between 0 and the size, so with 10 bytes held, 5 past the end lands on 10,
            // and that clamped value is what the caller is told.
            const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();
            position = std::clamp<int64> (base + pos, 0, (int64) bytes.size());
            if (result != nullptr)
                *result = position;
            return kResultOk;
        }
        tresult PLUGIN_API tell (int64* pos) override
        {
            *pos = position;
            return kResultOk;
        }
        tresult PLUGIN_API getStreamSize (int64& size) override
        {
            size = (int64) bytes.size();
            return kResultOk;
        }
        tresult PLUGIN_API setStreamSize (int64 size) override
        {
            bytes.resize ((size_t) size);
            return kResultOk;
        }

    private:
        std::vector<char> bytes;
        int64 position = 0;
    };

    /** The plug-in's module, loaded as a host loads it. */
    struct Module
    {
        // Any failure leaves factory null, which is what the test checks before it uses the
        // module.
        Module()
        {
            const auto library = juce::File (VANTREL_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Vantrel.so");
            // RTLD_NOW resolves every symbol here, so a missing one fails the load instead of a
            // call in the middle of the test.
            handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr)
                return;
            using Entry = bool (*) (void*);
            using GetFactory = IPluginFactory* (*) ();
            auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
            auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
            // ModuleEntry takes the library handle and must succeed before the factory is asked
            // for.
            if (entry != nullptr && getFactory != nullptr && entry (handle))
                factory = getFactory();
        }

        ~Module()
        {
            // The reverse of loading: the factory's code lives in the library, so it is released
            // before ModuleExit, and the library is unmapped last.
            if (factory != nullptr)
                factory->release();
            if (handle != nullptr)
            {
                using Exit = bool (*)();
                if (auto exit = reinterpret_cast<Exit> (dlsym (handle, "ModuleExit")))
                    exit();
                dlclose (handle);
            }
        }

        template <typename Interface>
        Interface* create (const TUID cid)
        {
            void* made = nullptr;
            // The caller owns the reference that comes with the new object and must release it;
            // null means the factory refused the class or the interface.
            return factory->createInstance (cid, Interface::iid, &made) == kResultOk ? static_cast<Interface*> (made) : nullptr;
        }

        void* handle = nullptr;
        IPluginFactory* factory = nullptr;
    };

    // A successful query adds a reference, so each pointer obtained here needs its own release
    // besides that of the object it came from.
    template <typename Interface, typename From>
    Interface* as (From* object)
    {
        void* found = nullptr;
        return object->queryInterface (Interface::iid, &found) == kResultOk ? static_cast<Interface*> (found) : nullptr;
    }

    std::u16string title (const Vst::ParameterInfo& info) { return std::u16string (reinterpret_cast<const char16_t*> (info.title)); }
}

TEST (Vst3HostThread, EveryCallIntoTheHostComesFromItsThreadAndNoneAfterDestructionBegan)
{
    // Declared first and therefore destroyed last, so the library stays mapped until the host
    // objects below are gone.
    Module module;
    ASSERT_NE (module.factory, nullptr) << "the VST3 module did not load";

    PClassInfo info {};
    int32 effect = -1;
    // Stops at the first audio effect class, before another getClassInfo can overwrite info, whose
    // cid is used below.
    for (int32 i = 0; i < module.factory->countClasses() && effect < 0; ++i)
        if (module.factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            effect = i;
    ASSERT_GE (effect, 0);

    HostApplication application;
    RecordingHandler handler;
    auto* component = module.create<Vst::IComponent> (info.cid);
    ASSERT_NE (component, nullptr);
    ASSERT_EQ (component->initialize (&application), kResultOk);
    TUID controllerId;
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    auto* controller = module.create<Vst::IEditController> (controllerId);
    ASSERT_NE (controller, nullptr);
    ASSERT_EQ (controller->initialize (&application), kResultOk);
    auto* componentPoint = as<Vst::IConnectionPoint> (component);
    auto* controllerPoint = as<Vst::IConnectionPoint> (controller);
    ASSERT_NE (componentPoint, nullptr);
    ASSERT_NE (controllerPoint, nullptr);
    // Each side is told of the other, as connect() works in one direction only.
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);
    controller->setComponentHandler (&handler);

    Vst::ParamID quality = 0, program = 0;
    int32 numPrograms = 0;
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo parameter {};
        controller->getParameterInfo (i, parameter);
        if (title (parameter) == u"Quality")
            quality = parameter.id;
        // stepCount is the number of steps between values, so 10 steps mean 11 programs.
        if ((parameter.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
        {
            program = parameter.id;
            numPrograms = parameter.stepCount + 1;
        }
    }
    // Zero stands for "not found" here, as both ids start at it.
    ASSERT_NE (quality, 0u);
    ASSERT_GT (numPrograms, 1);

    auto* processor = as<Vst::IAudioProcessor> (component);
    ASSERT_NE (processor, nullptr);
    const auto activate = [&]
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
        // VST3 allows setupProcessing only while the component is inactive, so every later use of
        // activate() follows a setActive (false).
        processor->setupProcessing (setup);
        component->setActive (true);
    };
    // The plug-in's own threads get time to make any call they have
    // posted; the host's message loop runs meanwhile.
    const auto settle = [] { vantrel::test::runMessageLoopUntil ([] { return false; }, 150); };

    activate();
    settle();

    // A latency change: Live chosen while inactive, then active again.
    component->setActive (false);
    controller->setParamNormalized (quality, 0.0);
    activate();
    settle();
    EXPECT_EQ (processor->getLatencySamples(), 0u);

    // A program change, then a restore of the state saved before it.
    MemoryStream saved;
    ASSERT_EQ (component->getState (&saved), kResultOk);
    // Normalised value of the program with index 3. With 11 programs it is 3 / 10 = 0.3, which
    // VST3 turns back into min (10, 0.3 * 11) = 3 after truncation.
    controller->setParamNormalized (program, 3.0 / (numPrograms - 1));
    settle();
    // getState left the position at the end, where setState would read nothing. It is rewound
    // again below because setState moves it as well, and the controller needs the same bytes from
    // the start.
    saved.seek (0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ (component->setState (&saved), kResultOk);
    saved.seek (0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState (&saved);
    settle();

    // Set before the first teardown step, so that a call made from inside any of the steps below
    // counts as well.
    handler.destroying = true;
    component->setActive (false);
    controller->setComponentHandler (nullptr);
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    // These three came from as() and hold references of their own; the component and controller go
    // only after terminate().
    componentPoint->release();
    controllerPoint->release();
    processor->release();
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
    // A call posted before the release could still arrive now; the handler is alive to record it.
    settle();

    const auto calls = handler.calls();
    // With no calls at all the loop below would pass without checking anything.
    EXPECT_FALSE (calls.empty()) << "the plug-in told the host of nothing";
    for (const auto& call : calls)
    {
        EXPECT_EQ (call.thread, std::this_thread::get_id()) << call.what << " came from another thread";
        EXPECT_FALSE (call.duringDestruction) << call.what << " came after the host began to destroy the instance";
    }
    EXPECT_TRUE (handler.latencyReported) << "the latency change never reached the host";
}
