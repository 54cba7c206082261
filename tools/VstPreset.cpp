#include "VstPreset.h"

#include <cstring>

namespace vantrel::render
{

namespace
{
    constexpr size_t headerSize = 48, classIdOffset = 8, classIdSize = 32, listOffsetAt = 40;
    constexpr size_t entrySize = 20;   // an id, an offset and a size
    constexpr const char* trailerId = "JUCEPrivateData";

    /** The component's class ID as the file writes it: the framework's four
        words for a Vantrel component, each as eight hex digits. */
    std::string vantrelClassId()
    {
        const juce::uint32 words[] { 0xABCDEF01, 0x9182FAEB, (juce::uint32) JucePlugin_ManufacturerCode, (juce::uint32) JucePlugin_PluginCode };
        std::string id;
        for (const auto word : words)
            id += juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase().toStdString();
        return id;
    }

    juce::uint64 readUnsigned64 (const char* at) { return juce::ByteOrder::littleEndianInt64 (at); }

    /** The state with the framework's trailer taken off: the plug-in's
        bytes, eight zero bytes, the private data, its size and the
        identifier, in that order. */
    size_t withoutTrailer (const char* data, size_t size)
    {
        const size_t idSize = std::strlen (trailerId);
        if (size < idSize + 2 * sizeof (juce::uint64) || std::memcmp (data + size - idSize, trailerId, idSize) != 0)
            return size;
        const auto privateSize = readUnsigned64 (data + size - idSize - sizeof (juce::uint64));
        const auto around = idSize + 2 * sizeof (juce::uint64);
        return privateSize <= size - around ? (size_t) (size - around - privateSize) : size;
    }
}

bool VstPreset::looksLikeOne (const juce::MemoryBlock& file)
{
    return file.getSize() >= 4 && std::memcmp (file.getData(), "VST3", 4) == 0;
}

VstPreset VstPreset::read (const juce::MemoryBlock& file)
{
    const auto* data = static_cast<const char*> (file.getData());
    const size_t size = file.getSize();
    if (! looksLikeOne (file) || size < headerSize)
        return { {}, "not a VST3 preset file (it is cut short)" };
    if (std::string (data + classIdOffset, classIdSize) != vantrelClassId())
        return { {}, "a VST3 preset of another plug-in" };

    const auto listAt = readUnsigned64 (data + listOffsetAt);
    if (listAt > size - 8 || std::memcmp (data + listAt, "List", 4) != 0)
        return { {}, "a damaged VST3 preset (no chunk list)" };
    const auto count = (size_t) juce::ByteOrder::littleEndianInt (data + listAt + 4);

    for (size_t i = 0; i < count; ++i)
    {
        const auto entryAt = (size_t) listAt + 8 + entrySize * i;
        if (entryAt + entrySize > size)
            break;
        if (std::memcmp (data + entryAt, "Comp", 4) != 0)
            continue;
        const auto offset = readUnsigned64 (data + entryAt + 4), length = readUnsigned64 (data + entryAt + 12);
        if (offset > size || length > size - offset)
            break;
        return { juce::MemoryBlock (data + offset, withoutTrailer (data + offset, (size_t) length)), {} };
    }
    return { {}, "a damaged VST3 preset (no plug-in state in it)" };
}

} // namespace vantrel::render
