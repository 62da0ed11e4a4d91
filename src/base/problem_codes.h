/*
 * Gives each problem a number for the code, a text for people and scripts, and a fixed severity,
 * all from one macro list. The list is expanded twice: here into the enum, and in the source file
 * into a constant table in the same order, so a code's number is also its table position. From a
 * code, the lookups reach its text and severity by that position; from a text, a search leads back
 * to the code. A new problem therefore needs one new X line, and enum and table cannot drift
 * apart.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ardunel {

// How bad a problem in the user's input is. The word at the start of the problem's line says the
// same to a person; this says it to the program.
enum class Severity { Note, Warning, Error };

// Every problem the program can log, with the code that scripts and reports name it by and its
// severity. docs/problems.md explains each one to the user; a test keeps the two lists equal.
#define ARDUNEL_PROBLEM_CODES(X)                                                                   \
    X(VerifyFileMissing, "VERIFY-FILE-MISSING", Error)                                             \
    X(VerifyNamesDiffer, "VERIFY-NAMES-DIFFER", Error)                                             \
    X(VerifyPidUnreadable, "VERIFY-PID-UNREADABLE", Error)                                         \
    X(VerifySwpNotGiven, "VERIFY-SWP-NOT-GIVEN", Error)                                            \
    X(VerifyInstanceNoName, "VERIFY-INSTANCE-NO-NAME", Error)                                      \
    X(VerifyInstanceNoMesh, "VERIFY-INSTANCE-NO-MESH", Warning)                                    \
    X(VerifyInstanceNameMismatch, "VERIFY-INSTANCE-NAME-MISMATCH", Note)                           \
    X(VerifyInstanceMeshNotListed, "VERIFY-INSTANCE-MESH-NOT-LISTED", Warning)                     \
    X(VerifyMeshCopies, "VERIFY-MESH-COPIES", Warning)                                             \
    X(VerifyMeshNoName, "VERIFY-MESH-NO-NAME", Error)                                              \
    X(VerifyMeshUnused, "VERIFY-MESH-UNUSED", Note)                                                \
    X(VerifyMeshValueName, "VERIFY-MESH-VALUE-NAME", Note)                                         \
    X(VerifyMeshSize, "VERIFY-MESH-SIZE", Warning)                                                 \
    X(VerifyBadVertexIndex, "VERIFY-BAD-VERTEX-INDEX", Error)                                      \
    X(VerifyDegenerateTriangle, "VERIFY-DEGENERATE-TRIANGLE", Error)                               \
    X(VerifyBadMaterialIndex, "VERIFY-BAD-MATERIAL-INDEX", Error)                                  \
    X(VerifyType1Visible, "VERIFY-TYPE1-VISIBLE", Error)                                           \
    X(VerifyTerrainMissingTextures, "VERIFY-TERRAIN-MISSING-TEXTURES", Warning)                    \
    X(VerifyTerrainNoHeight, "VERIFY-TERRAIN-NO-HEIGHT", Warning)                                  \
    X(VerifyValueCount, "VERIFY-VALUE-COUNT", Error)                                               \
    X(VerifyValueTooFew, "VERIFY-VALUE-TOO-FEW", Error)                                            \
    X(VerifyValueTooMany, "VERIFY-VALUE-TOO-MANY", Warning)                                        \
    X(VerifyUnknownValue, "VERIFY-UNKNOWN-VALUE", Warning)                                         \
    X(VerifyValueType, "VERIFY-VALUE-TYPE", Error)                                                 \
    X(VerifyMissingMesh, "VERIFY-MISSING-MESH", Error)                                             \
    X(VerifyMissingInstance, "VERIFY-MISSING-INSTANCE", Warning)                                   \
    X(VerifyMissingTexture, "VERIFY-MISSING-TEXTURE", Error)                                       \
    X(VerifyTextureUnchecked, "VERIFY-TEXTURE-UNCHECKED", Note)                                    \
    X(VerifyNoSky, "VERIFY-NO-SKY", Error)                                                         \
    X(VerifyManySkies, "VERIFY-MANY-SKIES", Note)                                                  \
    X(VerifyNoTerrainPlacement, "VERIFY-NO-TERRAIN-PLACEMENT", Error)                              \
    X(VerifyManyTerrainPlacements, "VERIFY-MANY-TERRAIN-PLACEMENTS", Warning)                      \
    X(VerifyNoPlayer, "VERIFY-NO-PLAYER", Error)                                                   \
    X(VerifyManyPlayers, "VERIFY-MANY-PLAYERS", Warning)                                           \
    X(VerifyTexturesIgnored, "VERIFY-TEXTURES-IGNORED", Note)                                      \
    X(VerifyMeshTextureMissing, "VERIFY-MESH-TEXTURE-MISSING", Warning)                            \
    X(VerifyPidOcclusion, "VERIFY-PID-OCCLUSION", Warning)                                         \
    X(VerifyPalettesPastRoom, "VERIFY-PALETTES-PAST-ROOM", Warning)                                \
    X(VerifySpzNoSwpSize, "VERIFY-SPZ-NO-SWP-SIZE", Warning)                                       \
    X(VerifySwpSizeMismatch, "VERIFY-SWP-SIZE-MISMATCH", Warning)                                  \
    X(VerifyPidPastEnd, "VERIFY-PID-PAST-END", Error)                                              \
    X(VerifyPidEntryPastEnd, "VERIFY-PID-ENTRY-PAST-END", Note)                                    \
    X(LevelGrfUnreadable, "LEVEL-GRF-UNREADABLE", Error)                                           \
    X(LevelNotFound, "LEVEL-NOT-FOUND", Error)                                                     \
    X(LevelBusy, "LEVEL-BUSY", Error)                                                              \
    X(LevelLockFailed, "LEVEL-LOCK-FAILED", Error)                                                 \
    X(LevelRecoveryFinished, "LEVEL-RECOVERY-FINISHED", Note)                                      \
    X(LevelRecoveryDiscarded, "LEVEL-RECOVERY-DISCARDED", Note)                                    \
    X(LevelRecoveryFailed, "LEVEL-RECOVERY-FAILED", Error)                                         \
    X(LevelRecoveryLeft, "LEVEL-RECOVERY-LEFT", Warning)                                           \
    X(LevelRecoveryPending, "LEVEL-RECOVERY-PENDING", Note)                                        \
    X(LevelRecoveryBlocksDryRun, "LEVEL-RECOVERY-BLOCKS-DRY-RUN", Error)                           \
    X(LevelSaveRefused, "LEVEL-SAVE-REFUSED", Error)                                               \
    X(LevelSaveFailed, "LEVEL-SAVE-FAILED", Error)                                                 \
    X(LevelSaveUnfinished, "LEVEL-SAVE-UNFINISHED", Error)                                         \
    X(LevelStrictRefused, "LEVEL-STRICT-REFUSED", Error)                                           \
    X(LevelSavedWithErrors, "LEVEL-SAVED-WITH-ERRORS", Error)                                      \
    X(LevelOwnerChanged, "LEVEL-OWNER-CHANGED", Note)                                              \
    X(ImportModelMissing, "IMPORT-MODEL-MISSING", Error)                                           \
    X(ImportModelIsDirectory, "IMPORT-MODEL-IS-DIRECTORY", Error)                                  \
    X(ImportDirectoryMissing, "IMPORT-DIRECTORY-MISSING", Error)                                   \
    X(ImportDirectoryEmpty, "IMPORT-DIRECTORY-EMPTY", Error)                                       \
    X(ImportModelNotAFile, "IMPORT-MODEL-NOT-A-FILE", Error)                                       \
    X(ImportModelUnreadable, "IMPORT-MODEL-UNREADABLE", Error)                                     \
    X(ImportModelEmpty, "IMPORT-MODEL-EMPTY", Warning)                                             \
    X(ImportModelDroppedInstances, "IMPORT-MODEL-DROPPED-INSTANCES", Warning)                      \
    X(ImportModelDroppedValues, "IMPORT-MODEL-DROPPED-VALUES", Warning)                            \
    X(ImportBadFaces, "IMPORT-BAD-FACES", Warning)                                                 \
    X(ImportTooManyFaces, "IMPORT-TOO-MANY-FACES", Error)                                          \
    X(ImportEmbeddedTexture, "IMPORT-EMBEDDED-TEXTURE", Warning)                                   \
    X(ImportNamesFileUnreadable, "IMPORT-NAMES-FILE-UNREADABLE", Warning)                          \
    X(ImportValueFileInvalid, "IMPORT-VALUE-FILE-INVALID", Error)                                  \
    X(ImportValueFileMissing, "IMPORT-VALUE-FILE-MISSING", Warning)                                \
    X(ImportDuplicateValue, "IMPORT-DUPLICATE-VALUE", Error)                                       \
    X(ImportDuplicateMesh, "IMPORT-DUPLICATE-MESH", Error)                                         \
    X(ImportDuplicateInstance, "IMPORT-DUPLICATE-INSTANCE", Error)                                 \
    X(ImportMissingMesh, "IMPORT-MISSING-MESH", Error)                                             \
    X(ImportValueCopies, "IMPORT-VALUE-COPIES", Note)                                              \
    X(ImportValueUnused, "IMPORT-VALUE-UNUSED", Warning)                                           \
    X(ImportGeometryType, "IMPORT-GEOMETRY-TYPE", Note)                                            \
    X(ImportInstanceNoMesh, "IMPORT-INSTANCE-NO-MESH", Error)                                      \
    X(ImportNothingLoaded, "IMPORT-NOTHING-LOADED", Error)                                         \
    X(ImportNoObjects, "IMPORT-NO-OBJECTS", Error)                                                 \
    X(ImportLevelDroppedInstances, "IMPORT-LEVEL-DROPPED-INSTANCES", Warning)                      \
    X(ImportLevelDroppedValues, "IMPORT-LEVEL-DROPPED-VALUES", Warning)                            \
    X(ImportMeshUnplaced, "IMPORT-MESH-UNPLACED", Warning)                                         \
    X(ImportMeshNameTaken, "IMPORT-MESH-NAME-TAKEN", Warning)                                      \
    X(ImportTextureNotAFile, "IMPORT-TEXTURE-NOT-A-FILE", Warning)                                 \
    X(ImportNameCut, "IMPORT-NAME-CUT", Warning)                                                   \
    X(ImportPropertiesLeftOut, "IMPORT-PROPERTIES-LEFT-OUT", Warning)                              \
    X(ImportValueFileAbsent, "IMPORT-VALUE-FILE-ABSENT", Note)                                     \
    X(ImportValueOutsideGroup, "IMPORT-VALUE-OUTSIDE-GROUP", Warning)                              \
    X(ImportTextureNotAdded, "IMPORT-TEXTURE-NOT-ADDED", Warning)                                  \
    X(ImportTexturesNotPrepared, "IMPORT-TEXTURES-NOT-PREPARED", Error)                            \
    X(ImportLevelCheck, "IMPORT-LEVEL-CHECK", Error)                                               \
    X(TextureDirectoryMissing, "TEXTURE-DIRECTORY-MISSING", Error)                                 \
    X(TextureNotAFile, "TEXTURE-NOT-A-FILE", Error)                                                \
    X(TextureNotFound, "TEXTURE-NOT-FOUND", Warning)                                               \
    X(TextureIgnored, "TEXTURE-IGNORED", Note)                                                     \
    X(TextureNot8Bit, "TEXTURE-NOT-8BIT", Error)                                                   \
    X(TextureTooLarge, "TEXTURE-TOO-LARGE", Error)                                                 \
    X(TextureNotAnImage, "TEXTURE-NOT-AN-IMAGE", Error)                                            \
    X(TextureDamaged, "TEXTURE-DAMAGED", Error)                                                    \
    X(TextureDecoderNotStarted, "TEXTURE-DECODER-NOT-STARTED", Error)                              \
    X(TextureBadSize, "TEXTURE-BAD-SIZE", Error)                                                   \
    X(TextureNoPalette, "TEXTURE-NO-PALETTE", Error)                                               \
    X(TextureOpacityUnreadable, "TEXTURE-OPACITY-UNREADABLE", Warning)                             \
    X(TextureOutOfSpace, "TEXTURE-OUT-OF-SPACE", Error)                                            \
    X(TextureNoPaletteRoom, "TEXTURE-NO-PALETTE-ROOM", Error)                                      \
    X(TextureSharesLevelPalette, "TEXTURE-SHARES-LEVEL-PALETTE", Warning)                          \
    X(TexturePagesDamaged, "TEXTURE-PAGES-DAMAGED", Error)                                         \
    X(TextureDirectoryDamaged, "TEXTURE-DIRECTORY-DAMAGED", Error)                                 \
    X(TextureStoreNotOpened, "TEXTURE-STORE-NOT-OPENED", Error)                                    \
    X(TextureStoreNotWritten, "TEXTURE-STORE-NOT-WRITTEN", Error)                                  \
    X(TexturePalettesNotShared, "TEXTURE-PALETTES-NOT-SHARED", Error)                              \
    X(TextureAddFailed, "TEXTURE-ADD-FAILED", Error)                                               \
    X(ExtractModelNotFound, "EXTRACT-MODEL-NOT-FOUND", Error)                                      \
    X(ExtractNoBaseInstance, "EXTRACT-NO-BASE-INSTANCE", Error)                                    \
    X(ExtractOverLevelFile, "EXTRACT-OVER-LEVEL-FILE", Error)                                      \
    X(ExtractWriteFailed, "EXTRACT-WRITE-FAILED", Error)                                           \
    X(ExtractNoTexture, "EXTRACT-NO-TEXTURE", Warning)                                             \
    X(RestoreNoSuchBackup, "RESTORE-NO-SUCH-BACKUP", Error)                                        \
    X(RestoreFileAbsent, "RESTORE-FILE-ABSENT", Note)                                              \
    X(RestoreForeignFile, "RESTORE-FOREIGN-FILE", Warning)                                         \
    X(RestoreBackupDamaged, "RESTORE-BACKUP-DAMAGED", Error)

// The values count up from zero in list order: VerifyFileMissing is 0, VerifyNamesDiffer 1,
// VerifyPidUnreadable 2. A line put in or moved renumbers the codes after it, so a number means
// something only within one build, and whatever outlives the program has to use the text instead.
// No enumerator may be given a value of its own, since a gap or a repeat would make the lookups
// read the wrong table entry. The 16-bit type leaves room for 65536 codes, and the compiler
// refuses an enumerator that does not fit.
enum class ProblemCode : uint16_t {
// The helper has to take all three arguments of an X line although the enum needs only the first.
// It also supplies the comma, because the list has none between its entries; the one left after
// the last entry is allowed in an enum, as it is in the table's braces. Two entries with the same
// name stop the build here, while two with the same text would compile, and a search for that text
// would then find only the earlier one.
#define ARDUNEL_PROBLEM_ENUM(name, id, severity) name,
    // The list macro stays defined after this use, unlike the helper, because the source file
    // expands it again for the table. In the list, each line but the last ends in a backslash, and
    // a new last line has to move that along. A // comment inside the list would swallow the
    // entries after it, since lines are joined before comments are removed.
    ARDUNEL_PROBLEM_CODES(ARDUNEL_PROBLEM_ENUM)
#undef ARDUNEL_PROBLEM_ENUM
};

// One row of the table. The rows are filled by position from the list, as code, text and severity,
// so the order of these members has to match the order in the source file's entry macro. It is a
// plain aggregate of constant values, which lets the whole table be built at compile time.
struct ProblemCodeEntry {
    // Repeats what the row's position already says, so that a search by text can return the code
    // directly from the row it stops at, without turning an index back into an enum value.
    ProblemCode code;
    // Views a string literal from the list, so it stays valid for the whole run and copying a row
    // copies no text. The text is written out in the list and not derived from the enumerator: an
    // enumerator can be renamed in the code without changing what scripts see, whereas a change to
    // the text breaks whoever names the problem by it.
    std::string_view id;
    // The list gives this as a bare word that is pasted behind `Severity::`, so it has to be
    // spelled exactly as an enumerator there. It belongs to the code and not to a single
    // occurrence: a problem that is harmless in one case and serious in another needs two codes,
    // as with ImportValueFileAbsent, a Note, and ImportValueFileMissing, a Warning.
    Severity severity;
};

// Every code in declaration order.
std::span<const ProblemCodeEntry> ProblemCodeTable();
// The text of a code, read straight from the table at the code's number, without a search. The
// code has to be one of the enumerators: the number is not checked against the table's size, so an
// integer from elsewhere must not be cast to ProblemCode and passed in. Text from outside goes
// through ProblemCodeNamed, which can answer that there is no such code.
std::string_view ProblemCodeId(ProblemCode code);
// The severity the list gives the code, found by position like the text and with the same
// condition on the code. For example, "VERIFY-MANY-SKIES" leads through ProblemCodeNamed to
// VerifyManySkies, and from there to Note, which SeverityName turns into "note". The search
// compares the text exactly, so "verify-many-skies" yields no code, and the caller has to test for
// that before asking for a severity.
Severity SeverityOf(ProblemCode code);
// The code a user names ("VERIFY-NO-SKY"), or none when there is no such code.
std::optional<ProblemCode> ProblemCodeNamed(std::string_view id);

// "note", "warning" or "error".
std::string_view SeverityName(Severity severity);

} // namespace ardunel
