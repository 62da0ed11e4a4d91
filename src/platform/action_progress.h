#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace ardunel {

// What the running action is doing, read by a progress display on another thread, and the
// user's request to cancel it. The action names its long steps and passes safe points, places
// between two items where stopping leaves nothing half done; at a safe point it learns whether
// to stop. The worker's side is a few relaxed atomic operations per item, so that reporting
// costs nothing beside the work it reports.
//
// The level save is the exception: once it has begun, a cancel request waits until the save has
// ended, because a save is one transaction that is never cut off inside.
class ActionProgress {
public:
    struct Snapshot {
        std::string step; // empty before the first step
        size_t done = 0;
        size_t total = 0; // 0: not known
    };
    using SafePointHook = std::function<void(const ActionProgress&)>;

    ActionProgress() = default;
    ActionProgress(const ActionProgress&) = delete;
    ActionProgress& operator=(const ActionProgress&) = delete;

    // Each action starts afresh: no step, no request, nothing stopped or saved.
    void Reset();

    // Names the step now running and how many items it has (0 when not known).
    void BeginStep(std::string_view name, size_t total = 0);
    // A safe point after one more item of the step, passed on the action's own thread. False
    // when the action is to stop here, and from then on; true during the level save, whatever
    // was requested.
    bool Proceed();
    // The same, for helper threads that pass the safe points of one step side by side.
    bool ProceedShared();
    // Whether a safe point has told the action to stop.
    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

    // The level save has begun or ended.
    void BeginSave();
    void EndSave();
    bool SaveBegun() const { return saveBegun_.load(std::memory_order_relaxed); }

    // Asked from any thread; the action stops at its next safe point.
    void RequestCancel() { cancelRequested_.store(true, std::memory_order_relaxed); }
    bool CancelRequested() const { return cancelRequested_.load(std::memory_order_relaxed); }

    Snapshot Read() const;

    // Called at every safe point before it decides, on the thread that reached it (conversion
    // helpers included): lets a test hold the action in a chosen step.
    void SetSafePointHook(SafePointHook hook) { hook_ = std::move(hook); }

private:
    bool Decide();

    mutable std::mutex stepMutex_;
    std::string step_;
    std::atomic<size_t> done_{0};
    std::atomic<size_t> total_{0};
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> saving_{false};
    std::atomic<bool> saveBegun_{false};
    SafePointHook hook_;
};

// The way from a reader, writer or subsystem to the running action's progress, which it may
// lack (tools, tests, benchmarks): then every safe point says go on.
class ProgressLink {
public:
    void SetProgress(ActionProgress* progress) { progress_ = progress; }
    ActionProgress* Progress() const { return progress_; }

    void BeginStep(std::string_view name, size_t total = 0) const {
        if (progress_ != nullptr)
            progress_->BeginStep(name, total);
    }
    bool Proceed() const { return progress_ == nullptr || progress_->Proceed(); }
    bool Stopped() const { return progress_ != nullptr && progress_->Stopped(); }

private:
    ActionProgress* progress_ = nullptr;
};

} // namespace ardunel
