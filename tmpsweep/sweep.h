// The work of tmpsweep, run after an installation: it gives the installation
// source path that the setup saved aside back to the system's Setup key, then
// empties and removes the setup's temporary folder, one level deep. It reads
// everything from the settings store and shows nothing.
#pragma once

namespace tmpsweep {

// One whole run against the settings store.
void Sweep();

// Deletes the files directly in `folder` (a path as the setup saved it,
// parts separated by backslashes) and then the folder itself if it is empty.
// A folder that is not an absolute path of an existing folder, is the root,
// holds a ".." part or is reached through a symbolic link is left alone.
// Only the folder's own entries are deleted, by name: sub-folders are not
// entered and symbolic links are deleted as links. Entries whose composed
// path would not fit the setup's 256-character buffer stay.
void EmptyAndRemove(const char* folder);

}  // namespace tmpsweep
