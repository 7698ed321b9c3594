// Fixed-size slots for CQPlayer objects: a document of 10,000 servers holds 160,000
// players, and a heap block each costs a header and rounding per player.
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "browser/model/cq_player.h"

#if defined(__SANITIZE_ADDRESS__)
#define PELLIX_POISON_SLOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLIX_POISON_SLOTS 1
#endif
#endif

#ifdef PELLIX_POISON_SLOTS
#include <sanitizer/asan_interface.h>
#endif

namespace pellix {

namespace {

// Under the address sanitizer the same pool runs, and a slot that is not handed out is
// poisoned: a read or write of a deleted player (or of a slot never used) is reported
// until the slot is handed out again.
inline void poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes)
{
#ifdef PELLIX_POISON_SLOTS
    ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
}

inline void unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes)
{
#ifdef PELLIX_POISON_SLOTS
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
}

class SlotPool {
public:
    void* allocate()
    {
        std::lock_guard guard(mutex_);
        Slot* slot = free_;
        if (slot) {
            unpoison(slot, sizeof(Slot));
            free_ = slot->next;
        } else {
            if (fresh_ == freshEnd_)
                grow();
            slot = fresh_++;
            unpoison(slot, sizeof(Slot));
        }
        ++inUse_;
        return slot;
    }

    void release(void* p)
    {
        std::lock_guard guard(mutex_);
        auto* slot = static_cast<Slot*>(p);
        slot->next = free_;
        poison(slot, sizeof(Slot));
        free_ = slot;
        --inUse_;
    }

    PlayerPoolStats stats()
    {
        std::lock_guard guard(mutex_);
        return {inUse_, sizeof(Slot), slabs_.size() * kSlotsPerSlab * sizeof(Slot)};
    }

private:
    union Slot {
        Slot* next;
        alignas(CQPlayer) unsigned char storage[sizeof(CQPlayer)];
    };
    static constexpr std::size_t kSlotsPerSlab = 1024;

    // A slab is left uninitialised and its slots are handed out in order once the freed
    // ones are used up: its pages are touched only as players fill them, so a server
    // with a few players does not fault in (and zero) the whole slab.
    void grow()
    {
        slabs_.push_back(std::make_unique_for_overwrite<Slot[]>(kSlotsPerSlab));
        fresh_ = slabs_.back().get();
        freshEnd_ = fresh_ + kSlotsPerSlab;
        poison(fresh_, kSlotsPerSlab * sizeof(Slot));
    }

    std::mutex mutex_;
    Slot* free_ = nullptr;   // released slots
    Slot* fresh_ = nullptr;  // never handed out, up to freshEnd_
    Slot* freshEnd_ = nullptr;
    std::size_t inUse_ = 0;
    std::vector<std::unique_ptr<Slot[]>> slabs_;
};

SlotPool& pool()
{
    // Never destroyed: players may still be released while statics are torn down.
    static SlotPool* instance = new SlotPool;
    return *instance;
}

}  // namespace

PlayerPoolStats playerPoolStats() { return pool().stats(); }

void* CQPlayer::operator new(std::size_t size)
{
    if (size != sizeof(CQPlayer))
        return ::operator new(size);
    return pool().allocate();
}

void CQPlayer::operator delete(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    if (size != sizeof(CQPlayer)) {
        ::operator delete(p);
        return;
    }
    pool().release(p);
}

}  // namespace pellix
