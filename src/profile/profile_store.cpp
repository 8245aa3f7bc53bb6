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

bool ProfileStore::Save(const MapperState& s) {
    if (create_folder_) {
        (void)CreateProfileFolder(path_);
    }
    if (!SaveSettings(path_, s, keep_old_copy_ ? OldProfile::kKeepCopy : OldProfile::kReplace)) {
        return false;
    }
    keep_old_copy_ = false;
    return true;
}

} // namespace quillom
