#pragma once

#include "Lv2PropertyFilter.h"

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel::lv2
{

/** Runs the framework's LV2 instance for whatever a host asks: a run of
    any length, in blocks no longer than the framework was prepared for,
    and with the control atom ports connected or not.

    Hosts that know only audio and control ports (lv2apply, PipeWire's
    filter chain, ffmpeg's filter) leave the atom ports unconnected, which
    the framework would read anyway; here the input is then an empty
    sequence and the output a buffer of our own. A run longer than the
    framework's block goes through it in blocks: the host's input events
    with the first, the output messages of the last into the host's buffer
    (those of the blocks before are not passed on: the hosts that run
    unbounded lengths connect no atom ports). The host hears of the
    parameters through their ports only (PropertyFilter). Nothing allocates
    once made. */
class BlockRunner
{
public:
    // The framework's ports before the control ports: two audio inputs and
    // outputs, then the control atom input and output.
    static constexpr std::uint32_t numAudioPorts = 4, atomInputPort = 4, atomOutputPort = 5;

    BlockRunner (const LV2_Descriptor& framework, LV2_Handle instance, std::uint32_t maxBlock, const LV2_URID_Map& map);

    /** Whether this runner connects the framework's port `port` itself. */
    [[nodiscard]] static constexpr bool connects (std::uint32_t port) noexcept { return port <= atomOutputPort; }

    /** The host's buffer for one of those ports (nullptr: none). */
    void connect (std::uint32_t port, void* data) noexcept;

    void run (std::uint32_t numSamples) noexcept;

private:
    const LV2_Descriptor& framework;
    LV2_Handle instance;
    std::uint32_t maxBlock;
    LV2_URID sequenceType, chunkType;

    std::array<float*, numAudioPorts> audio {};
    void* hostAtomInput = nullptr;
    void* hostAtomOutput = nullptr;
    std::vector<std::uint64_t> emptyInput, ownOutput;   // 8-byte aligned atoms
    PropertyFilter properties;

    void connectAudioAt (std::uint32_t offset) noexcept;
    void* ownOutputReset() noexcept;
};

} // namespace vantrel::lv2
