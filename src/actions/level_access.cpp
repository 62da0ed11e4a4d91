#include "actions/level_access.h"

#include "actions/context.h"

namespace ardunel {

namespace {

// True when the level can be read as one set of files.
bool ReportRecovery(AppContext& ctx, const RecoveryResult& recovery) {
    switch (recovery.status) {
    case RecoveryResult::Status::NothingToDo:
        return true;
    case RecoveryResult::Status::Finished:
        ctx.report.Problem(ProblemCode::LevelRecoveryFinished,
                           "NOTE: A save of this level that was interrupted has been finished.\n");
        return true;
    case RecoveryResult::Status::Discarded:
        ctx.report.Problem(ProblemCode::LevelRecoveryDiscarded,
                           "NOTE: Files left by an interrupted save of this level were removed; "
                           "the level is as it was before that save.\n");
        return true;
    case RecoveryResult::Status::Failed:
        ctx.report.Problem(ProblemCode::LevelRecoveryFailed,
                           "ERROR: An interrupted save of this level could not be finished: %s. "
                           "Nothing was done; a backup can be put back with \"ardunel-cli "
                           "restore\".\n",
                           recovery.problem.c_str());
        return false;
    }
    return false;
}

// A dry run writes nothing, so it leaves an interrupted save as it is: it can read the level
// unless the save committed, when the files may be half old and half new.
bool CheckForDryRun(AppContext& ctx, const LevelFiles& level) {
    switch (FindInterruptedSave(level)) {
    case InterruptedSave::None:
        return true;
    case InterruptedSave::Uncommitted:
        ctx.report.Problem(ProblemCode::LevelRecoveryPending,
                           "NOTE: Files left by an interrupted save of this level were left "
                           "alone by the dry run; the next save removes them.\n");
        return true;
    case InterruptedSave::Unsettled:
        ctx.report.Problem(ProblemCode::LevelRecoveryBlocksDryRun,
                           "ERROR: An interrupted save of this level is yet to be finished, and "
                           "a dry run writes nothing; run once without --dry-run to finish it. "
                           "Nothing was done.\n");
        return false;
    }
    return false;
}

// Takes the lock; when another run holds it or it cannot be taken, says so in an ERROR line.
// A run that may write never goes on without the lock: two runs, perhaps of two users sharing
// the level, could each save and lose the other's work.
LevelLock::Outcome TakeLock(AppContext& ctx, const LevelFiles& level, LevelLock& lock,
                            bool dryRun) {
    LevelLock::Outcome outcome = lock.Lock(level);
    if (outcome == LevelLock::Outcome::Busy)
        ctx.report.Problem({ProblemCode::LevelBusy, ObjectKind::File, level.scnPath},
                           "ERROR: The level \"%s\" is being saved by another run of the program; "
                           "nothing was done. Try again once it has finished.\n",
                           level.scnPath.c_str());
    if (outcome == LevelLock::Outcome::Failed && !dryRun)
        ctx.report.Problem({ProblemCode::LevelLockFailed, ObjectKind::File, level.scnPath},
                           "ERROR: The level \"%s\" cannot be locked against other runs of the "
                           "program (%s); nothing was done.\n",
                           level.scnPath.c_str(), lock.Problem().c_str());
    return outcome;
}

} // namespace

bool LockForSave(AppContext& ctx, const LevelFiles& level, LevelLock& lock, bool dryRun) {
    switch (TakeLock(ctx, level, lock, dryRun)) {
    case LevelLock::Outcome::Busy:
        return false;
    case LevelLock::Outcome::Failed:
        // A dry run writes nothing, so it may look at a level it could not lock.
        return dryRun && CheckForDryRun(ctx, level);
    case LevelLock::Outcome::Locked:
        break;
    }
    if (dryRun)
        return CheckForDryRun(ctx, level);
    return ReportRecovery(ctx, lock.Recover(level, ctx.saveSetup.watcher));
}

bool LockForRestore(AppContext& ctx, const LevelFiles& level, LevelLock& lock,
                    bool& unfinishedSave) {
    unfinishedSave = false;
    switch (TakeLock(ctx, level, lock, /*dryRun=*/false)) {
    case LevelLock::Outcome::Busy:
        return false;
    case LevelLock::Outcome::Failed:
        return false;
    case LevelLock::Outcome::Locked:
        break;
    }
    RecoveryResult recovery = lock.Recover(level, ctx.saveSetup.watcher);
    if (recovery.status != RecoveryResult::Status::Failed)
        return ReportRecovery(ctx, recovery);
    unfinishedSave = true;
    ctx.report.Problem(ProblemCode::LevelRecoveryLeft,
                       "WARNING: An interrupted save of this level could not be finished: %s. "
                       "Restoring the backup removes what that save left.\n",
                       recovery.problem.c_str());
    return true;
}

void RecoverBeforeReading(AppContext& ctx, const LevelFiles& level) {
    ReportRecovery(ctx, RecoverInterruptedSave(level, ctx.saveSetup.watcher));
}

} // namespace ardunel
