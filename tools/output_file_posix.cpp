// The output file on POSIX systems (Linux). The name is looked up once, a
// component at a time, into an open folder and a name in it; every step
// after that (the owner and mode, the checks, the temporary file, the
// rename) is taken relative to that folder, so that someone who changes the
// name meanwhile cannot send the image, or the old file's owner and mode,
// anywhere else. The signal handler and the code that writes share one
// thing, the temporary file in progress.

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "output_file.h"

namespace {

// The temporary file being written: its folder and its name there, or a
// null name. Lock-free, so that the signal handler may read them.
std::atomic<int> g_temp_folder{-1};
std::atomic<const char*> g_temp_name{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The kernel's own bound on the symbolic links of one lookup.
constexpr int kMaxLinks = 40;

// Runs with the ending signals blocked and its own disposition already back
// at the default (SA_RESETHAND), so the signal it raises is delivered as the
// handler returns and ends the process by that signal, as a shell expects.
void RemoveTempFileAndEnd(int sig) {
  if (const char* temp = g_temp_name.load()) ::unlinkat(g_temp_folder.load(), temp, 0);
  ::raise(sig);
}

// Holds the ending signals back for its lifetime, so that the temporary
// file's name and the disk agree whenever the handler can run: while the
// temporary file is made and while it is renamed or removed.
// HoldToTheEnd() keeps them held after it, for the rest of the process.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kEndingSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~EndingSignalsHeld() {
    if (!to_the_end_) sigprocmask(SIG_SETMASK, &old_, nullptr);
  }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  void HoldToTheEnd() { to_the_end_ = true; }

 private:
  sigset_t old_;
  bool to_the_end_ = false;
};

// An open file descriptor, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// strerror()'s text with its first letter in lower case, to follow a colon.
std::string Reason(int error) {
  std::string text = std::strerror(error);
  const auto upper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
  if (text.size() > 1 && upper(text[0]) && !upper(text[1])) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

constexpr const char* kLinkNotFollowed =
    "permission denied (a symbolic link of another user's in a folder that everyone may write "
    "is not followed)";
constexpr const char* kChangedMeanwhile =
    "it was changed, moved or removed while the image was being written, so it was left as it is";

// False, with errno set, when not all of data could be written.
bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {  // no progress and no reason given
      errno = EIO;
      return false;
    }
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// Closes fd; a failure counts only if all went well before it.
void CloseKeepingFirstError(int fd, bool* ok, int* error) {
  if (::close(fd) != 0 && *ok) {
    *ok = false;
    *error = errno;
  }
}

// The mode a new file gets: read and write for all that the umask allows.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where the output goes, its name looked up: the folder it is in, open, and
// its name there, with what that name held then, open without being
// followed (not valid when the name did not exist). Holding the entry open
// keeps its inode number from going to another file meanwhile.
struct Place {
  Descriptor folder;
  std::string name;
  Descriptor entry;
  struct stat st {};
};

// The components of path to look up, the first last, so that the next one
// is at the back. A name that ends in '/' ends in "." (it must be a folder).
void PushComponents(const std::string& path, std::vector<std::string>* pending) {
  std::vector<std::string> components;
  for (std::size_t begin = 0; begin < path.size();) {
    const std::size_t end = std::min(path.find('/', begin), path.size());
    if (end > begin) components.push_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  if (path.ends_with('/')) components.push_back(".");
  pending->insert(pending->end(), components.rbegin(), components.rend());
}

// The kernel's rule for links in shared folders (fs.protected_symlinks),
// applied whatever the system's setting: in a sticky folder that everyone
// may write, such as /tmp, a link is followed only when it is the caller's
// own or the folder owner's. Otherwise whoever made it could point it, at
// any moment, at a file only the caller may write.
bool MayFollow(int folder, const struct stat& link) {
  struct stat st;
  if (::fstat(folder, &st) != 0) return false;
  const bool shared = (st.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

// The target of the open link, into *target. Returns 0 or the errno value.
int ReadLink(int link, std::string* target) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(link, "", text.data(), text.size());
  if (n < 0) return errno;
  if (static_cast<std::size_t>(n) == text.size()) return ENAMETOOLONG;
  if (n == 0) return ENOENT;
  text.resize(static_cast<std::size_t>(n));
  *target = std::move(text);
  return 0;
}

// Looks path up, as the kernel would, into *place: every folder of the way
// is opened without following it, each link met is read once and its target
// looked up from the folder the link is in, and the last name is opened
// without following it. Returns the reason it failed, or "".
std::string Resolve(const std::string& path, Place* place) {
  std::vector<std::string> pending;
  PushComponents(path, &pending);
  const char* start = path.starts_with('/') ? "/" : ".";
  Descriptor folder(::open(start, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return Reason(errno);
  if (pending.empty()) return Reason(ENOENT);  // an empty name
  int links = 0;
  for (;;) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    if (last && (name == "." || name == "..")) return Reason(EISDIR);

    Descriptor entry(::openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.valid()) {
      if (errno != ENOENT || !last) return Reason(errno);
      *place = {std::move(folder), std::move(name), Descriptor(), {}};
      return {};
    }
    struct stat st;
    if (::fstat(entry.get(), &st) != 0) return Reason(errno);

    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return Reason(ELOOP);
      if (!MayFollow(folder.get(), st)) return kLinkNotFollowed;
      std::string target;
      if (const int error = ReadLink(entry.get(), &target); error != 0) return Reason(error);
      if (target.starts_with('/')) {
        folder = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid()) return Reason(errno);
      }
      PushComponents(target, &pending);
    } else if (last) {
      *place = {std::move(folder), std::move(name), std::move(entry), st};
      return {};
    } else if (S_ISDIR(st.st_mode)) {
      folder = std::move(entry);
    } else {
      return Reason(ENOTDIR);
    }
  }
}

// What a replaced file keeps, or a new file gets.
struct FileMetadata {
  mode_t mode = 0;  // the permission bits
  bool exists = false;
  uid_t owner = 0;  // of an existing file
  gid_t group = 0;
};

// Makes the temporary file in folder: hidden, and short whatever the
// target's name, beside the target so that the rename stays within one file
// system. Other runs' files of that name are never touched: a name that
// exists is not taken. Private and the caller's, as mkstemp() makes it.
// Returns the descriptor, or -1 with errno set.
int CreateTempFile(int folder, std::string* name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    *name = ".pelora-render-";
    for (const unsigned char byte : random) *name += kLetters[byte % (sizeof kLetters - 1)];
    const int fd = ::openat(folder, name->c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives the new file fd the owner and group of the file it replaces. Only a
// caller allowed to choose a file's owner (root) can give it another user's,
// and only a member of a group can give it that group: otherwise the
// replacement would quietly hand the file over to the caller, so the write
// is refused instead.
std::string KeepOwnerAndGroup(int fd, const FileMetadata& target) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Reason(errno);
  if (st.st_uid == target.owner && st.st_gid == target.group) return {};
  if (::fchown(fd, target.owner, target.group) == 0) return {};
  if (errno != EPERM) return Reason(errno);
  return st.st_uid != target.owner
             ? "another user owns it, and a replacement would not keep that owner"
             : "its group is not one of yours, and a replacement would not keep that group";
}

// Whether place's name still holds what the lookup found there: the same
// file, or still nothing.
bool Unchanged(const Place& place) {
  struct stat now;
  if (::fstatat(place.folder.get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT && !place.entry.valid();
  }
  return place.entry.valid() && SameFile(now, place.st);
}

// Renames temp over place's name, in its folder. A name that did not exist
// is not taken if something has appeared there since the last look.
// Returns 0 or the errno value.
int RenameInto(const Place& place, const std::string& temp) {
  const int folder = place.folder.get();
  if (!place.entry.valid()) {
    if (::renameat2(folder, temp.c_str(), folder, place.name.c_str(), RENAME_NOREPLACE) == 0) {
      return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;  // EINVAL: a file system without it
  }
  return ::renameat(folder, temp.c_str(), folder, place.name.c_str()) == 0 ? 0 : errno;
}

// Writes a new file beside place's name and renames it over that name,
// once the name is seen to hold what the lookup found. A signal that comes
// once the rename has begun waits for it; when the rename succeeds, the
// ending signals stay held for the rest of the process, which then ends
// with success, as the file is written. When it fails, the signal ends the
// process as the temporary file goes.
std::string ReplaceFile(const Place& place, const FileMetadata& metadata,
                        std::span<const std::uint8_t> data) {
  const int folder = place.folder.get();
  std::string temp;
  int fd = -1;
  {
    const EndingSignalsHeld held;
    fd = CreateTempFile(folder, &temp);
    if (fd < 0) return Reason(errno);
    g_temp_folder = folder;
    g_temp_name = temp.c_str();
  }
  // The owner and group go first, as a change of owner may clear mode bits.
  std::string refusal = metadata.exists ? KeepOwnerAndGroup(fd, metadata) : std::string();
  bool ok = refusal.empty() && ::fchmod(fd, metadata.mode) == 0 && WriteAll(fd, data) &&
            ::fsync(fd) == 0;
  int error = errno;
  CloseKeepingFirstError(fd, &ok, &error);

  EndingSignalsHeld held;
  if (ok && !Unchanged(place)) {
    ok = false;
    refusal = kChangedMeanwhile;
  }
  if (ok) {
    error = RenameInto(place, temp);
    ok = error == 0;
    if (error == EEXIST) refusal = kChangedMeanwhile;
  }
  if (!ok) ::unlinkat(folder, temp.c_str(), 0);
  g_temp_name = nullptr;
  if (ok) {
    held.HoldToTheEnd();
    return {};
  }
  return refusal.empty() ? Reason(error) : refusal;
}

// Writes a device or a named pipe as it stands, once it is seen to be the
// one the lookup found.
std::string WriteInPlace(const Place& place, std::span<const std::uint8_t> data) {
  const int fd = ::openat(place.folder.get(), place.name.c_str(),
                          O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ELOOP) return kChangedMeanwhile;  // a link now
  if (fd < 0) return Reason(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !SameFile(st, place.st)) {
    ::close(fd);
    return kChangedMeanwhile;
  }
  bool ok = WriteAll(fd, data);
  int error = errno;
  CloseKeepingFirstError(fd, &ok, &error);
  return ok ? std::string() : Reason(error);
}

}  // namespace

void InstallOutputSignalHandling() {
  // Ignored, SIGXFSZ lets a write over the file size limit fail with EFBIG.
  ::signal(SIGXFSZ, SIG_IGN);

  struct sigaction action {};
  action.sa_handler = RemoveTempFileAndEnd;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int sig : kEndingSignals) sigaddset(&action.sa_mask, sig);
  for (const int sig : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      ::sigaction(sig, &action, nullptr);
    }
  }
}

std::string WriteStandardOutput(std::span<const std::uint8_t> data) {
  return WriteAll(STDOUT_FILENO, data) ? std::string() : Reason(errno);
}

std::string WriteOutputFile(const std::string& path, std::span<const std::uint8_t> data) {
  Place place;
  if (std::string error = Resolve(path, &place); !error.empty()) return error;
  FileMetadata metadata;
  if (!place.entry.valid()) {
    metadata.mode = NewFileMode();
    return ReplaceFile(place, metadata, data);
  }
  const struct stat& st = place.st;
  if (S_ISDIR(st.st_mode)) return Reason(EISDIR);
  if (!S_ISREG(st.st_mode)) return WriteInPlace(place, data);
  // A rename asks only the folder; the file's own permission bits, its ACL
  // and its immutability are asked here, of the file the lookup found, as
  // the shell's ">" would meet them. An immutable file answers EPERM: to
  // the caller, that too is a permission denied.
  if (::faccessat(place.entry.get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0) {
    return Reason(errno == EPERM ? EACCES : errno);
  }
  metadata = {st.st_mode & 0777, true, st.st_uid, st.st_gid};
  return ReplaceFile(place, metadata, data);
}
