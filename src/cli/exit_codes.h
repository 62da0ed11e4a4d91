#pragma once

namespace ardunel {

// Exit codes of ardunel-cli.
enum ExitCode : int {
    kExitOk = 0,           // the action ran to its end
    kExitVerifyErrors = 1, // verify logged ERROR lines
    kExitFailed = 1,       // the action could not do its work (dump could not read its file,
                           // extract found no such model or was given one of the level's files,
                           // restore was given no backup of the level)
    kExitUsage = 2,        // bad arguments
    kExitOutOfTextureSpace = 3,
    kExitRefused = 4, // cancelled or refused: a file missing or read-only, a question
                      // answered no, a question no flag answers, an existing file to replace
                      // without --force, a level another run is saving
};

} // namespace ardunel
