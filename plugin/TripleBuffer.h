#pragma once

#include <array>
#include <atomic>

/** Hands values from one writer thread to one reader thread without either
    ever waiting: the writer fills its own slot and publishes it, the reader
    takes the newest published slot when it wants. Neither touches the
    other's slot, so a value may be large and slow to build; taking it over
    costs the reader one atomic exchange.

    One writer at a time: writers on several threads need a lock of their
    own (which the reader never takes). */
template <typename Value>
class TripleBuffer
{
public:
    /** All three slots, for sizing them while neither side runs. */
    [[nodiscard]] std::array<Value, 3>& slots() noexcept { return values; }

    /** While neither side runs: the reader holds slot 0 and nothing is
        published. */
    void reset() noexcept
    {
        readerSlot = 0;
        shared.store (1, std::memory_order_relaxed);
        writerSlot = 2;
    }

    /** Writer: the slot to fill before `publish`. */
    [[nodiscard]] Value& toWrite() noexcept { return values[(size_t) writerSlot]; }

    /** Writer: makes the filled slot the newest, replacing one not yet taken. */
    void publish() noexcept
    {
        writerSlot = shared.exchange (writerSlot | fresh, std::memory_order_acq_rel) & slotMask;
    }

    /** Reader: the newest value if one was published since the last call,
        otherwise nullptr. The value stays valid until the next call. */
    [[nodiscard]] const Value* takeNewest() noexcept
    {
        if ((shared.load (std::memory_order_relaxed) & fresh) == 0)
            return nullptr;

        readerSlot = shared.exchange (readerSlot, std::memory_order_acq_rel) & slotMask;
        return &values[(size_t) readerSlot];
    }

private:
    static constexpr int slotMask = 3, fresh = 4;

    std::array<Value, 3> values {};
    std::atomic<int> shared { 1 };   // the slot between the two, and whether it is fresh
    int writerSlot = 2, readerSlot = 0;
};
