#pragma once

// The values of OnSaveProgress's progress beyond a percentage (0 to 100), as the upload list raises
// them while its items prepare.
namespace PreparationProgress {
enum Code : int {
    None = -1, // nothing to show
    AllPrepared = -2, // every item of the pass is prepared: the items can be uploaded
};
}
