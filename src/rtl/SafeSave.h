#pragma once
// Saving a file whole: the new content goes into a new file in the target's
// folder, is flushed to the disk, and only then takes the target's name by a
// rename, so that a failed or killed save leaves the old file as it was and
// nothing beside it. Case files and exported pictures are saved this way.

#include <string>
#include <string_view>

namespace rtl {

// How a save writes the new content before it takes the file's place.
enum class TemporaryFile {
  // An unnamed file in the target's folder (O_TMPFILE), named only for the
  // rename, so that a save killed on the way leaves nothing behind; a
  // named one where the filesystem offers none.
  UnnamedWhereOffered,
  // A hidden file with a short name beside the target, always.
  Named,
};

// What a save to `path` would meet, symbolic links followed. Found without
// opening anything, so a FIFO or a device never blocks the asking.
enum class SaveTarget {
  NewFile,      // nothing of that name (or a dangling link): a save creates it
  File,         // a regular file: a save replaces it
  NotAFile,     // a folder, a FIFO, a device or a socket: never saved over
  Unreachable,  // an empty path, a link loop or an unreadable link, or one
                // the path cannot even be looked up through
};
SaveTarget SaveTargetOf(const std::string& path);

// Writes `bytes` to `path` atomically: the content goes into a new file, is
// flushed to the disk, and the new file is renamed over the old one, whose
// folder is flushed in turn. The new file takes the old one's extended
// attributes (ACLs among them), its permission bits, and its owner and group
// where the user may give them. Since the old file is replaced, a file of
// several hard links is split from its other names. Fails, changing nothing,
// unless the target is a new file or a regular one, when the target exists
// and is not writable by the user, when its folder is not writable, or when
// any write, flush, attribute copy or rename fails. A symbolic link is
// followed: its target is replaced, the link stays.
bool SaveWhole(const std::string& path, std::string_view bytes,
               TemporaryFile temporary = TemporaryFile::UnnamedWhereOffered);

}  // namespace rtl
