/*
 * Stands between the host's port buffers and the framework's instance. Audio buffers are passed on
 * as soon as the host connects them and moved only while a long run is split; atom buffers are
 * just remembered, because which one the instance gets depends on the block's place in the run.
 * Once the last block is done, the host's output sequence goes through the property filter.
 */
#include "Lv2BlockRunner.h"

#include <lv2/atom/atom.h>

#include <algorithm>

namespace vantrel::lv2
{

namespace
{
    // Room for every parameter's patch:Set and then some, as the framework
    // asks of hosts (its rsz:minimumSize).
    constexpr std::size_t ownOutputBytes = 16384;
}

BlockRunner::BlockRunner (const LV2_Descriptor& frameworkDescriptor, LV2_Handle frameworkInstance, std::uint32_t maxBlockLength,
                          const LV2_URID_Map& map)
    : framework (frameworkDescriptor),
      instance (frameworkInstance),
      maxBlock (std::max (maxBlockLength, 1u)),
      sequenceType (map.map (map.handle, LV2_ATOM__Sequence)),
      chunkType (map.map (map.handle, LV2_ATOM__Chunk)),
      emptyInput ((sizeof (LV2_Atom_Sequence) + sizeof (std::uint64_t) - 1) / sizeof (std::uint64_t)),
      ownOutput (ownOutputBytes / sizeof (std::uint64_t)),
      properties (map)
{
    // An atom's size leaves out its own header, so a sequence without events still has the size of
    // its body.
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (emptyInput.data());
    sequence->atom = { (std::uint32_t) sizeof (LV2_Atom_Sequence_Body), sequenceType };
    sequence->body = { 0, 0 };
    framework.connect_port (instance, atomInputPort, emptyInput.data());
    framework.connect_port (instance, atomOutputPort, ownOutputReset());
}

void BlockRunner::connect (std::uint32_t port, void* data) noexcept
{
    if (port < numAudioPorts)
    {
        audio[port] = static_cast<float*> (data);
        framework.connect_port (instance, port, data);
    }
    else if (port == atomInputPort)
        hostAtomInput = data;
    else if (port == atomOutputPort)
        hostAtomOutput = data;
}

void BlockRunner::connectAudioAt (std::uint32_t offset) noexcept
{
    for (std::uint32_t port = 0; port < numAudioPorts; ++port)
        framework.connect_port (instance, port, audio[port] != nullptr ? audio[port] + offset : nullptr);
}

// The instance writes the size of its output over the capacity, so this is called again before
// each block that gets this buffer; otherwise the next block would find too little room.
void* BlockRunner::ownOutputReset() noexcept
{
    // Handed over as a host hands an output: empty, its capacity as size.
    auto* atom = reinterpret_cast<LV2_Atom*> (ownOutput.data());
    *atom = { (std::uint32_t) (ownOutputBytes - sizeof (LV2_Atom)), chunkType };
    return atom;
}

void BlockRunner::run (std::uint32_t numSamples) noexcept
{
    const bool split = numSamples > maxBlock;

    std::uint32_t done = 0;
    do
    {
        // With maxBlock 512, a run of 1200 goes through as 512, 512 and 176: the first block gets
        // the host's input, the third its output. A run of 0 still makes one call, with first and
        // last both true.
        const auto n = std::min (numSamples - done, maxBlock);
        const bool first = done == 0, last = done + n == numSamples;
        framework.connect_port (instance, atomInputPort, first && hostAtomInput != nullptr ? hostAtomInput : emptyInput.data());
        framework.connect_port (instance, atomOutputPort, last && hostAtomOutput != nullptr ? hostAtomOutput : ownOutputReset());
        if (split)
            connectAudioAt (done);
        framework.run (instance, n);
        done += n;
    } while (done < numSamples);
    // Unsplit runs do not touch the audio ports, so these must point at the start of the host's
    // buffers again; after the run of 1200 they would stay 1024 samples in.
    if (split)
        connectAudioAt (0);
    if (hostAtomOutput != nullptr)
        properties.filter (*static_cast<LV2_Atom_Sequence*> (hostAtomOutput));
}

} // namespace vantrel::lv2
