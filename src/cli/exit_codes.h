#pragma once

namespace ardunel {

// Exit codes of ardunel-cli; the README's "Exit codes" table lists them for users.
enum ExitCode : int {
    kExitOk = 0,           // the action ran to its end (a dry run without ERROR lines included)
    kExitVerifyErrors = 1, // verify logged ERROR lines
    kExitFailed = 1,       // the action could not do its work or had nothing to work on (dump
                           // could not read its file, extract found no such model or was given
                           // one of the level's files, import named a model file that does not
                           // exist or a directory without model files, update-swp named a
                           // texture directory that does not exist, restore was given no backup
                           // of the level)
    kExitUsage = 2,        // bad arguments
    kExitOutOfTextureSpace = 3,
    kExitRefused = 4, // cancelled or refused: a file missing or read-only, a question
                      // answered no, a question no flag answers, an existing file to replace
                      // without --force, a level another run is saving
    kExitSavedWithErrors = 5, // saved (or a dry run), but ERROR lines were logged before the save
    kExitStrictRefused = 6,   // --strict and a WARNING or ERROR line: nothing was saved
};

} // namespace ardunel
