/*
 * Lists a level's backups and puts a chosen one back as a save of the level. RestoreBackupAction
 * logs the list, turns the user's file choice into a backup directory and hands it to
 * RestoreBackup. That resolves the backup, takes the level's lock, plans the restore, refuses a
 * damaged backup and passes the planned change to SaveAfterAsking. The question and the closing
 * report run as callbacks inside that call and read the same plan, so the files logged, asked
 * about and reported agree.
 */
#include "actions/restore_action.h"

#include "actions/context.h"
#include "actions/level_access.h"
#include "actions/save_gate.h"
#include "base/paths.h"
#include "level/level_backup.h"
#include "level/level_files.h"
#include "level/level_restore.h"
#include "level/level_save.h"
#include "platform/file_system.h"

namespace ardunel {

namespace {

constexpr const char* kConfirmTitle = "Confirm Restore Level";

// Shows what the restore puts back and what it leaves.
void LogPlan(AppContext& ctx, const LevelFiles& level, const std::string& backup,
             const RestorePlan& plan) {
    // BackupTimeOf takes the backup's own name, not its path, so the last path component is cut
    // out first.
    const std::string name = std::string(FileNameOf(backup));
    const std::string time = BackupTimeOf(level, name);
    ctx.LogMessage("Restoring the level \"%s\" from the backup \"%s\" (made %s):\n",
                   level.scnPath.c_str(), backup.c_str(), time.c_str());
    for (const std::string& path : plan.restored)
        ctx.LogMessage("  %s\n", path.c_str());
    for (const std::string& path : plan.notInBackup)
        ctx.report.Problem({ProblemCode::RestoreFileAbsent, ObjectKind::File, path},
                           "NOTE: The backup holds no \"%s\"; the level's \"%s\" is left as it "
                           "is.\n",
                           std::string(FileNameOf(path)).c_str(), path.c_str());
    for (const std::string& file : plan.unmatched)
        ctx.report.Problem({ProblemCode::RestoreForeignFile, ObjectKind::File, file},
                           "WARNING: The backup's file \"%s\" is none of the level's files; it is "
                           "not restored.\n",
                           file.c_str());
}

// An answer given beforehand skips the box: No declines, and Yes counts only while the user
// interface is not refusing questions. With Ask, the box decides and anything but Yes declines.
bool ConfirmRestore(AppContext& ctx, const LevelFiles& level, const std::string& backup,
                    const RestorePlan& plan, Answer given) {
    if (given != Answer::Ask)
        return given == Answer::Yes && !ctx.ui.RefusingQuestions();
    std::string text = "Put back " + std::to_string(plan.restored.size()) +
                       " file(s) of the level \"" + level.name + "\" as they were at " +
                       BackupTimeOf(level, std::string(FileNameOf(backup))) + "?\n\n";
    // Reads the same saveSetup that SaveAfterAsking hands to the save, so the promise about a new
    // backup matches the setting the save runs under.
    text += ctx.saveSetup.backup.enabled
                ? "The files as they are now are kept in a new backup first."
                : "The files as they are now are not kept: no backup will be made.";
    // Set only while the box is open; a path answered by `given` returns earlier and never sets
    // it.
    ctx.questionPending = true;
    BoxAnswer answer =
        ctx.ui.ShowMessageBox(BoxOwner::None, kConfirmTitle, text, BoxButtons::YesNo);
    ctx.questionPending = false;
    return answer == BoxAnswer::Yes;
}

void LogRestored(AppContext& ctx, const std::string& backup, const RestorePlan& plan,
                 const LevelSaveResult& saved) {
    ctx.LogMessage("Restored %zu file(s) of the level from \"%s\".\n", plan.restored.size(),
                   backup.c_str());
    // Goes by what the save returned rather than by the backup setting: an empty backupDir means
    // there is no directory to name.
    if (!saved.backupDir.empty())
        ctx.LogMessage("The level as it was before the restore is kept in \"%s\".\n",
                       saved.backupDir.c_str());
    else
        ctx.LogMessage("No backup was kept of the level as it was before the restore.\n");
    // The save keeps only the newest backups; the one put back may have been the oldest.
    if (!PathExists(backup))
        ctx.LogMessage("The backup \"%s\" was the oldest and has been removed; its files are the "
                       "level's files now.\n",
                       backup.c_str());
}

} // namespace

size_t LogBackups(AppContext& ctx, const LevelFiles& level) {
    const std::vector<BackupSummary> backups = SummarizeBackups(level, ctx.saveSetup.backup);
    if (backups.empty())
        ctx.LogMessage("The level \"%s\" has no backups in \"%s\".\n", level.scnPath.c_str(),
                       BackupRoot(level, ctx.saveSetup.backup).c_str());
    for (const BackupSummary& backup : backups) {
        // Plans a restore of each backup only to check its files, so that damage shows in the list
        // before the user chooses.
        const std::vector<BackupDamage> damage =
            FindBackupDamage(level, PlanRestore(level, backup.directory), ctx.diagnostics);
        std::string mark;
        // The first damaged file opens the mark and later ones follow after a semicolon, as in "
        // DAMAGED: a.grf: reason; a.pid: reason". With no damage the mark stays empty and the line
        // is the plain description.
        for (const BackupDamage& file : damage)
            mark += (mark.empty() ? "  DAMAGED: " : "; ") + std::string(FileNameOf(file.file)) +
                    ": " + file.damage;
        ctx.LogMessage("%s%s\n", DescribeBackup(backup).c_str(), mark.c_str());
    }
    // Damaged backups count too; only 0 makes RestoreBackupAction stop before it asks for a file.
    return backups.size();
}

ActionOutcome RestoreBackup(AppContext& ctx, const LevelFiles& level, const std::string& backup,
                            Answer answer) {
    // From here on the resolved directory is used, since `backup` may be just a name from the
    // list.
    std::optional<std::string> directory = FindBackup(level, ctx.saveSetup.backup, backup);
    if (!directory) {
        ctx.report.Problem({ProblemCode::RestoreNoSuchBackup, ObjectKind::File, backup},
                           "ERROR: \"%s\" is no backup of the level \"%s\" (its backups are in "
                           "\"%s\"). Nothing was restored.\n",
                           backup.c_str(), level.scnPath.c_str(),
                           BackupRoot(level, ctx.saveSetup.backup).c_str());
        return ActionOutcome::SourceUnusable;
    }
    // Declared at function scope so that it outlives the planning, the question and the save.
    // unfinishedSave is filled by LockForRestore and decides further down whether leftovers are
    // discarded.
    LevelLock lock;
    bool unfinishedSave = false;
    if (!LockForRestore(ctx, level, lock, unfinishedSave))
        return ActionOutcome::Busy;

    const RestorePlan plan = PlanRestore(level, *directory);
    LogPlan(ctx, level, *directory, plan);
    // Checked here even if the list showed the backup as sound: that check ran before the lock was
    // taken, and a caller may come here without listing at all.
    const std::vector<BackupDamage> damage = FindBackupDamage(level, plan, ctx.diagnostics);
    for (const BackupDamage& file : damage)
        ctx.report.Problem({ProblemCode::RestoreBackupDamaged, ObjectKind::File, file.file},
                           "ERROR: The backup's file \"%s\" is damaged: %s.\n", file.file.c_str(),
                           file.damage.c_str());
    // One damaged file refuses the whole backup, after every damaged file has been reported, so a
    // restore never mixes good files with skipped ones.
    if (!damage.empty()) {
        ctx.LogMessage("The backup is damaged; nothing was restored. Choose another backup.\n");
        return ActionOutcome::SourceUnusable;
    }
    SaveStep step;
    // A copy: the plan stays whole for the callbacks, which still need its file list during and
    // after the save.
    step.change = plan.change;
    step.showSummary = false;
    // Both callbacks capture locals by reference. That holds because SaveAfterAsking calls them
    // before it returns; a step kept for later would leave them dangling.
    step.confirm = [&] { return ConfirmRestore(ctx, level, *directory, plan, answer); };
    step.declinedLine = "Restore canceled.\n";
    // LogRestored names the kept backup itself; left on, the save step would log it a second time.
    step.logBackupKept = false;
    step.reportSaved = [&](const LevelSaveResult& saved) {
        LogRestored(ctx, *directory, plan, saved);
    };
    // The files put back are the backup's, each read above as a level file; the restore says
    // what it put back, and verify tells what the level holds.
    step.verifyAfterSave = false;
    // The new files of an interrupted save would stand in the way of the restore's own.
    step.discardInterruptedSave = unfinishedSave;
    // dryRun and strict keep their default of false, so a WARNING from LogPlan about a foreign
    // file does not stop the restore.
    SavePolicy policy;
    policy.save = answer;
    return SaveAfterAsking(ctx, level, policy, step);
}

// An empty result means no restore was attempted; once a file is chosen, the outcome is whatever
// RestoreBackup returns, a refusal included.
std::optional<ActionOutcome> RestoreBackupAction(AppContext& ctx, const LevelFiles& level) {
    ctx.LogMessage("Backups of the level, oldest first:\n");
    if (LogBackups(ctx, level) == 0)
        return std::nullopt;
    // The user interface has no list to choose from; the backups are directories, and any file
    // in one names it.
    FileChoice choice{BackupRoot(level, ctx.saveSetup.backup),
                      "",
                      "Select any file of the backup to restore",
                      {"Level files (.scn;.grf;.pid;.swp;.spz)", "*.scn;*.grf;*.pid;*.swp;*.spz"}};
    std::string chosen = ctx.ui.ChooseFile(choice);
    if (chosen.empty()) {
        ctx.LogMessage("Restore aborted.\n");
        return std::nullopt;
    }
    // Only the directory part of the choice counts, so picking the .scn or the .grf of one backup
    // leads to the same restore.
    return RestoreBackup(ctx, level, SplitPath(WithDirectory(chosen)).first);
}

} // namespace ardunel
