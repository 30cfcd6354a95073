#include "rtl/SafeSave.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace rtl {

namespace {

// A file's permission bits are copied; set-user and set-group bits are not,
// since the new file may have another owner.
constexpr mode_t kPermissionBits = 0777;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows a chain of symbolic links to the file they finally name, which
// need not exist (a dangling link names the file a save creates). `exists`
// and `info` describe that file. False for a loop or an unreadable link.
bool FinalTarget(const std::string& path, std::string& target, bool& exists, struct stat& info) {
  constexpr int kMaxLinks = 40;
  target = path;
  for (int links = 0;; ++links) {
    if (::lstat(target.c_str(), &info) != 0) {
      if (errno != ENOENT) return false;
      exists = false;
      return true;
    }
    if (!S_ISLNK(info.st_mode)) {
      exists = true;
      return true;
    }
    if (links == kMaxLinks) return false;
    std::string link(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 256, '\0');
    for (;;) {
      const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
      if (n < 0) return false;
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);
    }
    if (link.empty()) return false;
    target = link.front() == '/' ? link : FolderPart(target) + link;
  }
}

// A short hidden name for a file beside the case: it is used relative to the
// folder, so no path grows longer than the case's own.
std::string TemporaryName() {
  static std::uint64_t counter = 0;
  std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
  // splitmix64's finaliser, so that names made close together differ widely.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string name = ".rootwise-";
  for (int i = 0; i < 8; ++i, x >>= 5) name += kDigits[x & 31];
  return name + ".tmp";
}

// Creates a new named file in the folder `dir`, with the mode a new file
// gets from the umask.
int CreateNamed(int dir, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName();
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the unnamed file `fd` the name `name` in the folder `dir`: 0, or the
// failure's errno.
int LinkUnnamed(int fd, const char* self, int dir, const char* name) {
  if (::linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  // Without /proc only a privileged process can name an open file.
  if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

// The path by which /proc names the open file `fd`.
struct SelfPath {
  explicit SelfPath(int fd) { std::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }
  char text[40];
};

// Naming the unnamed file and renaming it over the old one, in a helper.
struct Renaming {
  int fd;
  const char* self;
  int dir;
  const char* temporary;
  const char* target;
};

enum RenamingResult { kRenamed = 0, kNameTaken = 1, kNoName = 2, kNotRenamed = 3 };

int NameAndRename(void* argument) {
  const Renaming& r = *static_cast<const Renaming*>(argument);
  const int linked = LinkUnnamed(r.fd, r.self, r.dir, r.temporary);
  if (linked != 0) return linked == EEXIST ? kNameTaken : kNoName;
  if (::renameat(r.dir, r.temporary, r.dir, r.target) != 0) {
    ::unlinkat(r.dir, r.temporary, 0);
    return kNotRenamed;
  }
  return kRenamed;
}

// Runs NameAndRename in a helper process that shares this one's memory
// while this one waits, so that a kill of this process between the naming
// and the rename (the one moment a name for the new file exists) cannot
// leave that name behind: the helper goes on to the rename. A signal to the
// whole process group, or the out-of-memory killer (the memory is shared),
// can still end the helper there. Where no helper can be made it runs here.
int NameAndRenameBesideKills(Renaming& renaming) {
  constexpr std::size_t kStackSize = 64 * 1024;
  const std::unique_ptr<char[]> stack(new (std::nothrow) char[kStackSize]);
  const pid_t helper =
      stack ? ::clone(NameAndRename, stack.get() + kStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &renaming) : -1;
  if (helper < 0) return NameAndRename(&renaming);
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(helper, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // Reaped elsewhere (a SIGCHLD set to be ignored, say), the outcome is read
  // from the folder instead.
  return waited == helper && WIFEXITED(status) ? WEXITSTATUS(status) : kNotRenamed;
}

bool SameFile(int fd, int dir, const char* name) {
  struct stat open_file;
  struct stat named;
  return ::fstat(fd, &open_file) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

bool NotAllowedOrOffered(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP;
}

// One of the byte lists that the xattr calls fill: `get(buffer, size)` asks
// for it; a size of 0 only measures it. False, with errno set, on failure.
template <typename Get>
bool FetchAttributeBytes(std::vector<char>& bytes, Get get) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t needed = get(nullptr, 0);
    if (needed < 0) return false;
    bytes.resize(static_cast<std::size_t>(needed));
    if (needed == 0) return true;
    const ssize_t n = get(bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.resize(static_cast<std::size_t>(n));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: it grew meanwhile
  }
  errno = ERANGE;
  return false;
}

constexpr const char* kAccessAcl = "system.posix_acl_access";

// Copies the extended attributes of the file `from` to the new file `to`,
// its access ACL among them. An attribute the user may not set (another
// user's security label, say) is left, as the owner is. An ACL the new file
// took from its folder goes when the old file had none, so that no one
// gains access.
bool CopyAttributes(const std::string& from, int to) {
  std::vector<char> names;
  if (!FetchAttributeBytes(names, [&](char* b, std::size_t n) { return ::llistxattr(from.c_str(), b, n); })) {
    return errno == ENOTSUP || errno == EOPNOTSUPP;
  }
  bool had_acl = false;
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    const std::size_t length = ::strnlen(name, names.size() - at);
    at += length + 1;
    if (length == 0) continue;
    if (!FetchAttributeBytes(value, [&](char* b, std::size_t n) { return ::lgetxattr(from.c_str(), name, b, n); })) {
      if (errno == ENODATA || NotAllowedOrOffered(errno)) continue;  // gone meanwhile, or not ours to read
      return false;
    }
    if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
      if (NotAllowedOrOffered(errno)) continue;
      return false;
    }
    had_acl = had_acl || std::strcmp(name, kAccessAcl) == 0;
  }
  if (!had_acl) static_cast<void>(::fremovexattr(to, kAccessAcl));
  return true;
}

// Gives the new file what the old one had before a byte of the content is
// written, so that the content is never open to more eyes than before: its
// owner and group where the user may give them (as root; a group of the
// user's), its extended attributes and ACL, and its permission bits.
bool TakeOverAttributes(int fd, const std::string& old_path, const struct stat& old) {
  struct stat made;
  if (::fstat(fd, &made) != 0) return false;
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      made.st_gid != old.st_gid) {
    // Otherwise it is saved as the user's own.
    static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), old.st_gid));
  }
  if (!CopyAttributes(old_path, fd)) return false;
  // Last, as setting an ACL sets the permission bits it implies.
  return ::fchmod(fd, old.st_mode & kPermissionBits) == 0;
}

// Makes the renames into the folder durable. A bonus whose failure changes
// nothing the user sees: the file is in place by then.
void SyncFolder(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    static_cast<void>(::fsync(fd));
    ::close(fd);
  }
}

// Where a save goes: the file that a chain of links finally names, and what
// it was.
struct Destination {
  std::string path;     // the file's path
  bool exists = false;
  struct stat old {};   // when it exists
  int dir = -1;         // its folder
  std::string name;     // its name in that folder
};

enum class SaveOutcome { Saved, Failed, NotOffered };

SaveOutcome SaveUnnamed(const Destination& to, std::string_view text) {
  const int fd = ::openat(to.dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return SaveOutcome::NotOffered;
  const bool ok = (!to.exists || TakeOverAttributes(fd, to.path, to.old)) && WriteAll(fd, text) &&
                  ::fsync(fd) == 0;
  if (!ok) {
    ::close(fd);  // and the unnamed file is gone
    return SaveOutcome::Failed;
  }
  // A new case file takes its name at once; an old one is replaced by a
  // rename, which needs a name for the new file first.
  const SelfPath self(fd);
  int result = kNameTaken;
  if (!to.exists) {
    const int linked = LinkUnnamed(fd, self.text, to.dir, to.name.c_str());
    result = linked == 0 ? kRenamed : linked == EEXIST ? kNameTaken : kNoName;
  }
  std::string name;
  for (int attempt = 0; attempt < 100 && result == kNameTaken; ++attempt) {
    name = TemporaryName();
    Renaming renaming{fd, self.text, to.dir, name.c_str(), to.name.c_str()};
    result = NameAndRenameBesideKills(renaming);
  }
  if (result == kNoName || result == kNameTaken) {
    // No way to name it here (no /proc): the content goes the named way.
    ::close(fd);
    return SaveOutcome::NotOffered;
  }
  const bool renamed = SameFile(fd, to.dir, to.name.c_str());
  if (!renamed && !name.empty() && SameFile(fd, to.dir, name.c_str())) ::unlinkat(to.dir, name.c_str(), 0);
  // The content is on the disk already (fsync), so a failure to close
  // changes nothing.
  ::close(fd);
  if (!renamed) return SaveOutcome::Failed;
  SyncFolder(to.dir);
  return SaveOutcome::Saved;
}

SaveOutcome SaveNamed(const Destination& to, std::string_view text) {
  std::string name;
  const int fd = CreateNamed(to.dir, name);
  if (fd < 0) return SaveOutcome::Failed;
  bool ok = (!to.exists || TakeOverAttributes(fd, to.path, to.old)) && WriteAll(fd, text) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::renameat(to.dir, name.c_str(), to.dir, to.name.c_str()) == 0;
  if (!ok) {
    ::unlinkat(to.dir, name.c_str(), 0);
    return SaveOutcome::Failed;
  }
  SyncFolder(to.dir);
  return SaveOutcome::Saved;
}
}  // namespace

SaveTarget SaveTargetOf(const std::string& path) {
  std::string target;
  bool exists = false;
  struct stat info {};
  if (path.empty() || !FinalTarget(path, target, exists, info)) return SaveTarget::Unreachable;
  if (!exists) return target.back() == '/' ? SaveTarget::NotAFile : SaveTarget::NewFile;
  return S_ISREG(info.st_mode) && target.back() != '/' ? SaveTarget::File : SaveTarget::NotAFile;
}

bool SaveWhole(const std::string& path, std::string_view bytes, TemporaryFile temporary) {
  Destination to;
  if (!FinalTarget(path, to.path, to.exists, to.old)) return false;
  if (to.path.empty() || to.path.back() == '/') return false;
  if (to.exists) {
    // The rename would succeed over a read-only file in a writable folder;
    // the user's protection of the file is honoured instead.
    if (!S_ISREG(to.old.st_mode)) return false;
    if (::faccessat(AT_FDCWD, to.path.c_str(), W_OK, AT_EACCESS) != 0) return false;
  }
  const std::string folder = FolderPart(to.path);
  to.name = to.path.substr(folder.size());
  to.dir = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (to.dir < 0) return false;
  SaveOutcome outcome = SaveOutcome::NotOffered;
  if (temporary == TemporaryFile::UnnamedWhereOffered) outcome = SaveUnnamed(to, bytes);
  if (outcome == SaveOutcome::NotOffered) outcome = SaveNamed(to, bytes);
  ::close(to.dir);
  return outcome == SaveOutcome::Saved;
}

}  // namespace rtl
