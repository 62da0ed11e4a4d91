#include "platform/action_progress.h"

namespace ardunel {

void ActionProgress::Reset() {
    BeginStep({}, 0);
    cancelRequested_.store(false, std::memory_order_relaxed);
    stopped_.store(false, std::memory_order_relaxed);
    saving_.store(false, std::memory_order_relaxed);
    saveBegun_.store(false, std::memory_order_relaxed);
}

void ActionProgress::BeginStep(std::string_view name, size_t total) {
    {
        std::lock_guard lock(stepMutex_);
        step_.assign(name);
    }
    done_.store(0, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
}

bool ActionProgress::Proceed() {
    // Only the action's thread counts here, so a plain store will do: an atomic addition would
    // wait at every item for the stores before it, which in a walk over a large level are
    // mostly cache misses.
    done_.store(done_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return Decide();
}

bool ActionProgress::ProceedShared() {
    done_.fetch_add(1, std::memory_order_relaxed);
    return Decide();
}

bool ActionProgress::Decide() {
    if (hook_)
        hook_(*this);
    if (saving_.load(std::memory_order_relaxed))
        return true;
    if (!stopped_.load(std::memory_order_relaxed)) {
        if (!cancelRequested_.load(std::memory_order_relaxed))
            return true;
        stopped_.store(true, std::memory_order_relaxed);
    }
    return false;
}

void ActionProgress::BeginSave() {
    BeginStep("Saving the level");
    saving_.store(true, std::memory_order_relaxed);
    saveBegun_.store(true, std::memory_order_relaxed);
}

void ActionProgress::EndSave() {
    saving_.store(false, std::memory_order_relaxed);
}

ActionProgress::Snapshot ActionProgress::Read() const {
    Snapshot snapshot;
    {
        std::lock_guard lock(stepMutex_);
        snapshot.step = step_;
    }
    snapshot.done = done_.load(std::memory_order_relaxed);
    snapshot.total = total_.load(std::memory_order_relaxed);
    return snapshot;
}

} // namespace ardunel
