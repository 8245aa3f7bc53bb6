// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file of one run.
#include "profile/profile_store.h"

#include <string>
#include <system_error>

#include "profile/profile_folder.h"

namespace quillom {

LoadResult ProfileStore::Load(MapperState& s) {
    RemoveInterruptedSaves(path_);
    const LoadResult result = LoadSettings(path_, s);
    // What the program took from the file is the profile, and a file holding exactly that
    // profile's text loses nothing when it is replaced. Whatever else it holds is told at the
    // first save by a text that differs.
    known_.reset();
    if (result != LoadResult::kNoFile) {
        known_ = FingerprintOf(ProfileText(s));
    }
    return result;
}

WriteResult ProfileStore::Save(const MapperState& s) {
    if (create_folder_) {
        std::error_code folder_error;
        if (!CreateProfileFolder(path_, &folder_error)) {
            return WriteResult::Failed(folder_error);
        }
    }
    const std::string text = ProfileText(s);
    ReplaceOptions options;
    options.keep_old_copy = true;
    options.known = known_;
    WriteResult saved = ReplaceFileContents(path_, text, options);
    if (saved) {
        known_ = FingerprintOf(text);
    }
    return saved;
}

} // namespace quillom
