// The LV2 entry point hosts call: the framework's own, with one change at
// instantiation. Some hosts label the integer options they pass loosely:
// Audacity 3.2 passes the block lengths (bufsz:maxBlockLength and its
// neighbours) as atom:Int but 8 bytes long, others as atom:Long. The
// framework takes an atom:Int only at exactly 4 bytes, finds no maximum block
// length and returns no instance. Here each such option whose value is
// unambiguous (it fits an atom:Int) is handed on as the 4-byte atom:Int it
// means, as other LV2 plug-ins read them; everything else goes on as given.
//
// The framework's entry point is compiled under another name for this (see
// cmake/VantrelPlugin.cmake), so the framework itself stays as shipped.

#include <lv2/core/lv2.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

extern "C" const LV2_Descriptor* frameworkLv2Descriptor (uint32_t index);

namespace
{
    /** The integer an option means, where it is one but not labelled as a
        4-byte atom:Int, and its value fits one. */
    std::optional<int32_t> mislabelledInteger (const LV2_Options_Option& option, LV2_URID intType, LV2_URID longType)
    {
        const bool wideInt = option.type == intType && option.size == sizeof (int64_t);
        const bool long64 = option.type == longType && option.size == sizeof (int64_t);
        if (option.value == nullptr || ! (wideInt || long64))
            return std::nullopt;

        int64_t value = 0;
        std::memcpy (&value, option.value, sizeof (value));
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return (int32_t) value;
    }

    /** The host's features, with its options corrected where needed. Lives
        for the one call to the framework's instantiate, which reads the
        options there and keeps none of them. */
    class CorrectedFeatures
    {
    public:
        explicit CorrectedFeatures (const LV2_Feature* const* given)
        {
            const LV2_URID_Map* map = nullptr;
            const LV2_Options_Option* givenOptions = nullptr;
            for (auto* const* f = given; f != nullptr && *f != nullptr; ++f)
            {
                if (std::string_view ((*f)->URI) == LV2_URID__map)
                    map = static_cast<const LV2_URID_Map*> ((*f)->data);
                else if (std::string_view ((*f)->URI) == LV2_OPTIONS__options)
                    givenOptions = static_cast<const LV2_Options_Option*> ((*f)->data);
            }

            const bool corrected = map != nullptr && givenOptions != nullptr;
            if (corrected)
                correct (*map, givenOptions);

            for (auto* const* f = given; f != nullptr && *f != nullptr; ++f)
                features.push_back (corrected && std::string_view ((*f)->URI) == LV2_OPTIONS__options ? &optionsFeature : *f);
            features.push_back (nullptr);
        }

        const LV2_Feature* const* get() const noexcept { return features.data(); }

    private:
        void correct (const LV2_URID_Map& map, const LV2_Options_Option* given)
        {
            const auto intType = map.map (map.handle, LV2_ATOM__Int);
            const auto longType = map.map (map.handle, LV2_ATOM__Long);

            size_t count = 0;
            while (given[count].key != 0 || given[count].value != nullptr)
                ++count;
            values.reserve (count);   // their addresses must not move

            for (size_t i = 0; i <= count; ++i)
            {
                auto option = given[i];
                if (i < count)
                    if (const auto value = mislabelledInteger (option, intType, longType))
                    {
                        values.push_back (*value);
                        option.size = sizeof (int32_t);
                        option.type = intType;
                        option.value = &values.back();
                    }
                options.push_back (option);
            }
            optionsFeature = { LV2_OPTIONS__options, options.data() };
        }

        std::vector<int32_t> values;
        std::vector<LV2_Options_Option> options;
        LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
        std::vector<const LV2_Feature*> features;
    };

    LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char* bundlePath, const LV2_Feature* const* features)
    {
        const CorrectedFeatures corrected (features);
        return frameworkLv2Descriptor (0)->instantiate (descriptor, rate, bundlePath, corrected.get());
    }
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = []
    {
        auto ours = *frameworkLv2Descriptor (0);
        ours.instantiate = instantiate;
        return ours;
    }();
    return index == 0 ? &descriptor : nullptr;
}
