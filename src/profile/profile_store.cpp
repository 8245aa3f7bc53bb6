// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file of one run.
#include "profile/profile_store.h"

#include "profile/profile_folder.h"

namespace quillom {

LoadResult ProfileStore::Load(MapperState& s) {
    RemoveInterruptedSaves(path_);
    const LoadResult result = LoadSettings(path_, s);
    keep_old_copy_ = result == LoadResult::kIncomplete;
    return result;
}

WriteResult ProfileStore::Save(const MapperState& s) {
    if (create_folder_) {
        // A folder that cannot be made fails the save below, with the system's reason.
        (void)CreateProfileFolder(path_);
    }
    WriteResult saved =
        SaveSettings(path_, s, keep_old_copy_ ? OldProfile::kKeepCopy : OldProfile::kReplace);
    if (saved) {
        keep_old_copy_ = false;
    }
    return saved;
}

} // namespace quillom
