// The output file on POSIX systems (Linux). The name is looked up once, a
// component at a time, into an open folder and a name in it; every step
// after that (the checks, the new file, what it keeps of the old one, the
// rename) is taken relative to that folder or to the open file found, so
// that someone who changes the name meanwhile cannot send the image, or the
// old file's owner and attributes, anywhere else. The image goes into a file
// with no name (O_TMPFILE) where the file system makes one, so that no
// ending, not even SIGKILL, leaves it behind; elsewhere into a hidden named
// one. The signal handler and the code that writes share one thing, the
// named temporary file in progress.

#include <fcntl.h>
#include <linux/magic.h>  // PROC_SUPER_MAGIC
#include <signal.h>
#include <stdio.h>  // renameat2
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "descriptor_posix.h"
#include "kept_attributes_posix.h"
#include "output_file.h"

namespace {

// The named temporary file being written: its folder and its name there,
// or a null name. Lock-free, so that the signal handler may read them.
std::atomic<int> g_temp_folder{-1};
std::atomic<const char*> g_temp_name{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// Every signal that ends a program that does not catch it, but those no
// program may catch (SIGKILL, SIGSTOP), SIGXFSZ (ignored, so that a write
// over the size limit fails instead) and the faults of the program's own
// code (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS), which end it at
// once and are left to debuggers and sanitizers.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGUSR1,   SIGUSR2,
                              SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF,
                              SIGIO,   SIGPWR,  SIGSTKFLT};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : EndingSignals()) sigaddset(&set, sig);
  return set;
}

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
// temporary file is made, named, renamed or removed.
// HoldToTheEnd() keeps them held after it, for the rest of the process.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    const sigset_t set = EndingSignalSet();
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

constexpr const char* kLinkNotFollowed =
    "permission denied (a symbolic link of another user's in a folder that everyone may write "
    "is not followed)";
constexpr const char* kChangedMeanwhile =
    "it was changed, moved or removed while the image was being written, so it was left as it is";
constexpr const char* kNoReader = "no program is reading from the named pipe";
constexpr const char* kSocket = "it is a socket, which cannot be written as a file";
constexpr const char* kAppendOnlyFolder =
    "its folder is append-only (chattr +a), so no file in it can be replaced";
constexpr const char* kNoTemporaryInAppendOnly =
    "its folder is append-only (chattr +a), and the file system has no unnamed files: a "
    "temporary file there could never be removed";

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

// Whether the open file fd has one of the attribute flags of chattr(1)
// (STATX_ATTR_APPEND, STATX_ATTR_IMMUTABLE), where its file system tells.
bool HasFlag(int fd, std::uint64_t flags) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0) return false;
  return (sx.stx_attributes & sx.stx_attributes_mask & flags) != 0;
}

// Where the output goes, its name looked up: the folder it is in, open, and
// its name there, with what that name held then, open without being
// followed (not valid when the name did not exist). Holding the entry open
// keeps its inode number from going to another file meanwhile. A file the
// kernel reached through a link of /proc (/proc/self/fd/1) is not named:
// its name there is not its name in any folder.
struct Place {
  Descriptor folder;
  std::string name;
  Descriptor entry;
  struct stat st {};
  bool named = true;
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

// The kernel's rule for links, named pipes and devices in shared folders
// (fs.protected_symlinks, fs.protected_fifos), applied whatever the
// system's setting: in a sticky folder that everyone may write, such as
// /tmp, such an entry is used only when it is the caller's own or the
// folder owner's. Otherwise whoever made it could point it, at any moment,
// at a file only the caller may write, or read what the caller writes.
bool SharedFolderAllows(int folder, uid_t owner) {
  struct stat st;
  if (::fstat(folder, &st) != 0) return false;
  const bool shared = (st.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  return !shared || owner == ::geteuid() || owner == st.st_uid;
}

// Whether the open entry is on /proc, whose links the kernel makes itself.
bool OnProc(int entry) {
  struct statfs fs;
  return ::fstatfs(entry, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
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
// without following it. A link of /proc is followed by the kernel, in one
// step: its text may name no file at all ("pipe:[7]", "gone.png (deleted)")
// or the wrong one (/proc/PID/root of another mount namespace says "/").
// Returns the reason it failed, or "".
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

    bool named = true;
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return Reason(ELOOP);
      if (!OnProc(entry.get())) {
        if (!SharedFolderAllows(folder.get(), st.st_uid)) return kLinkNotFollowed;
        std::string target;
        if (const int error = ReadLink(entry.get(), &target); error != 0) return Reason(error);
        if (target.starts_with('/')) {
          folder = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
          if (!folder.valid()) return Reason(errno);
        }
        PushComponents(target, &pending);
        continue;
      }
      entry = Descriptor(::openat(folder.get(), name.c_str(), O_PATH | O_CLOEXEC));
      if (!entry.valid() || ::fstat(entry.get(), &st) != 0) return Reason(errno);
      named = false;
    }
    if (last) {
      *place = {std::move(folder), std::move(name), std::move(entry), st, named};
      return {};
    }
    if (!S_ISDIR(st.st_mode)) return Reason(ENOTDIR);
    folder = std::move(entry);
  }
}

// A hidden name, short whatever the target's name: ".pelora-render-XXXXXX".
// Returns false, with errno set, when no random bytes could be had.
bool RandomName(std::string* name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
  *name = ".pelora-render-";
  for (const unsigned char byte : random) *name += kLetters[byte % (sizeof kLetters - 1)];
  return true;
}

// Makes a file with a hidden name in folder by make(name), which fails
// with EEXIST when the name is taken: other runs' files of that name are
// never touched. Returns make's result, or -1 with errno set.
template <typename Make>
int TakeHiddenName(std::string* name, Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!RandomName(name)) return -1;
    const int result = make(name->c_str());
    if (result >= 0 || errno != EEXIST) return result;
  }
  errno = EEXIST;
  return -1;
}

// The file the image is written to, in the target's folder so that the
// rename stays within one file system: unnamed (O_TMPFILE) until it is
// complete, or, where the file system has no unnamed files, named and
// hidden from the start.
struct TempFile {
  Descriptor fd;
  std::string name;  // "" while it has none
};

// An unnamed file in folder, which /proc/self/fd can later give a name; or
// not valid with errno set, EOPNOTSUPP where the system has no such files.
Descriptor OpenUnnamed(int folder, mode_t mode) {
  Descriptor fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (!fd.valid()) {
    if (errno == EISDIR || errno == EINVAL) errno = EOPNOTSUPP;  // a kernel without them
    return fd;
  }
  struct stat made;
  struct stat seen;
  if (::fstat(fd.get(), &made) != 0 || ::stat(ProcPath(fd.get()).c_str(), &seen) != 0 ||
      !SameFile(made, seen)) {
    errno = EOPNOTSUPP;  // no /proc to name it through
    return {};
  }
  return fd;
}

// Gives the unnamed file fd the name name in folder. A link never replaces
// a name: EEXIST if it is taken. Returns 0 or the errno value.
int NameUnnamed(int fd, int folder, const char* name) {
  const std::string self = ProcPath(fd);
  return ::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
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

// Makes the file the image goes into, in place's folder, into *temp.
// Returns the reason it could not be made, or "". A new file is made as
// the shell's ">" makes one, with mode 0666 left to the umask or the
// folder's default ACL; a replacement starts private to the caller, to be
// given the old file's attributes.
std::string MakeTempFile(const Place& place, bool append_only, TempFile* temp) {
  const int folder = place.folder.get();
  const mode_t mode = place.entry.valid() ? 0600 : 0666;
  const EndingSignalsHeld held;
  temp->fd = OpenUnnamed(folder, mode);
  if (temp->fd.valid()) return {};
  if (errno != EOPNOTSUPP) return Reason(errno);
  if (append_only) return kNoTemporaryInAppendOnly;
  temp->fd = Descriptor(TakeHiddenName(&temp->name, [&](const char* name) {
    return ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  }));
  if (!temp->fd.valid()) return Reason(errno);
  g_temp_folder = folder;
  g_temp_name = temp->name.c_str();
  return {};
}

// Writes a new file beside place's name and puts it there, once the name
// is seen to hold what the lookup found: a new file by linking its unnamed
// file to the name, a replacement by renaming over the name. A signal that
// comes once that has begun waits for it; when it succeeds, the ending
// signals stay held for the rest of the process, which then ends with
// success, as the file is written. When it fails, the signal ends the
// process as the temporary file goes.
std::string ReplaceFile(const Place& place, std::span<const std::uint8_t> data) {
  const int folder = place.folder.get();
  const bool replacing = place.entry.valid();
  // A rename out of an append-only folder, and the removal of a temporary
  // file, fail: found before anything is made there.
  const bool append_only = HasFlag(folder, STATX_ATTR_APPEND);
  if (replacing && append_only) return kAppendOnlyFolder;
  TempFile temp;
  if (std::string error = MakeTempFile(place, append_only, &temp); !error.empty()) return error;

  std::string refusal;
  if (replacing) {
    refusal = KeepAttributes({place.entry.get(), &place.st, folder, place.name.c_str()},
                             temp.fd.get());
  }
  bool ok = refusal.empty() && WriteAll(temp.fd.get(), data) && ::fsync(temp.fd.get()) == 0;
  int error = ok ? 0 : errno;

  EndingSignalsHeld held;
  if (ok && !Unchanged(place)) {
    ok = false;
    refusal = kChangedMeanwhile;
  }
  // A named file is closed before its rename, so that a failure to close
  // fails the write; an unnamed one stays open until it has its name, its
  // bytes made safe by fsync, so that nothing but the rename comes between
  // its naming and its place.
  const bool unnamed = temp.name.empty();
  if (!unnamed) CloseKeepingFirstError(temp.fd.release(), &ok, &error);
  bool at_the_name = false;  // the new file is at place's name
  if (ok && unnamed) {
    if (replacing) {  // a hidden name, to be renamed over place's
      const int named = TakeHiddenName(&temp.name, [&](const char* name) {
        return NameUnnamed(temp.fd.get(), folder, name) == 0 ? 0 : -1;
      });
      error = named == 0 ? 0 : errno;
      if (named != 0) temp.name.clear();  // the last name tried is not this run's
    } else {
      error = NameUnnamed(temp.fd.get(), folder, place.name.c_str());
      at_the_name = error == 0;
      if (error == EEXIST) refusal = kChangedMeanwhile;
    }
    ok = error == 0;
  }
  if (ok && !at_the_name) {
    error = RenameInto(place, temp.name);
    ok = error == 0;
    if (error == EEXIST) refusal = kChangedMeanwhile;
  }
  if (!ok && !temp.name.empty()) ::unlinkat(folder, temp.name.c_str(), 0);
  g_temp_name = nullptr;
  if (ok) {
    held.HoldToTheEnd();
    return {};
  }
  return refusal.empty() ? Reason(error) : refusal;
}

// Opens the file the lookup found, with flags: through /proc/self/fd, which
// reaches that very file whatever its name holds now, or, where /proc is not
// mounted, by its name, not followed. Not valid, with errno set, when it
// cannot be opened.
Descriptor Reopen(const Place& place, int flags) {
  Descriptor fd(::open(ProcPath(place.entry.get()).c_str(), flags | O_CLOEXEC));
  if (fd.valid() || errno != ENOENT || !place.named) return fd;
  return Descriptor(::openat(place.folder.get(), place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
}

// Why another user's named pipe, socket or device in a shared folder is
// refused.
std::string NotWrittenInSharedFolder(const struct stat& st) {
  const char* kind = S_ISFIFO(st.st_mode) ? "named pipe" : S_ISSOCK(st.st_mode) ? "socket" : "device";
  return std::string("permission denied (a ") + kind +
         " of another user's in a folder that everyone may write is not written to)";
}

// Writes what cannot be replaced, as the shell's ">" would: a named pipe
// or a device as it stands, the caller's standard output as it is open, a
// file reached through /proc in place. Opening never waits: a named pipe
// no program reads from is refused.
std::string WriteInPlace(const Place& place, std::span<const std::uint8_t> data) {
  const struct stat& st = place.st;
  if (place.named && !SharedFolderAllows(place.folder.get(), st.st_uid)) {
    return NotWrittenInSharedFolder(st);
  }
  struct stat out;
  if (::fstat(STDOUT_FILENO, &out) == 0 && SameFile(out, st)) return WriteStandardOutput(data);
  if (S_ISSOCK(st.st_mode)) return kSocket;
  const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | (S_ISREG(st.st_mode) ? O_TRUNC : 0);
  Descriptor fd = Reopen(place, flags);
  if (!fd.valid()) {
    if (errno == ENXIO && S_ISFIFO(st.st_mode)) return kNoReader;
    if (errno == ELOOP) return kChangedMeanwhile;  // a link now
    return Reason(errno == EPERM ? EACCES : errno);  // immutable or append-only: denied
  }
  struct stat opened;
  if (::fstat(fd.get(), &opened) != 0 || !SameFile(opened, st)) return kChangedMeanwhile;
  // Written as ">" writes: waiting while a pipe is full.
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return Reason(errno);
  bool ok = WriteAll(fd.get(), data);
  int error = errno;
  CloseKeepingFirstError(fd.release(), &ok, &error);
  return ok ? std::string() : Reason(error);
}

}  // namespace

void InstallOutputSignalHandling() {
  // Ignored, SIGXFSZ lets a write over the file size limit fail with EFBIG.
  ::signal(SIGXFSZ, SIG_IGN);

  struct sigaction action {};
  action.sa_handler = RemoveTempFileAndEnd;
  action.sa_flags = SA_RESETHAND;
  action.sa_mask = EndingSignalSet();
  // A signal that was ignored at the start stays ignored, and one that a
  // library caught before main (a profiler's, a sanitizer's) stays its.
  for (const int sig : EndingSignals()) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
        (old.sa_flags & SA_SIGINFO) == 0) {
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
  if (!place.entry.valid()) return ReplaceFile(place, data);
  const struct stat& st = place.st;
  if (S_ISDIR(st.st_mode)) return Reason(EISDIR);
  if (!S_ISREG(st.st_mode) || !place.named) return WriteInPlace(place, data);
  // A rename asks only the folder; the file's own permission bits, its ACL
  // and its immutable and append-only flags are asked here, of the file the
  // lookup found, as the shell's ">" would meet them. Such a flag answers
  // EPERM: to the caller, that too is a permission denied.
  if (::faccessat(place.entry.get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0) {
    return Reason(errno == EPERM ? EACCES : errno);
  }
  if (HasFlag(place.entry.get(), STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) return Reason(EACCES);
  return ReplaceFile(place, data);
}
