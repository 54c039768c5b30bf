// The output file on POSIX systems. The signal handler and the code that
// writes share one thing, the name of the temporary file in progress.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "output_file.h"

namespace {

// The temporary file being written, or null. Lock-free, so that the signal
// handler may read it.
std::atomic<const char*> g_temp_path{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The kernel's own bound on a chain of symbolic links.
constexpr int kMaxLinks = 40;

// Runs with the ending signals blocked and its own disposition already back
// at the default (SA_RESETHAND), so the signal it raises is delivered as the
// handler returns and ends the process by that signal, as a shell expects.
void RemoveTempFileAndEnd(int sig) {
  if (const char* temp = g_temp_path.load()) ::unlink(temp);
  ::raise(sig);
}

// Holds the ending signals back for its lifetime, so that g_temp_path and
// the disk agree whenever the handler can run: while the temporary file is
// made and while it is renamed or removed. HoldToTheEnd() keeps them held
// after it, for the rest of the process.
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

// strerror()'s text with its first letter in lower case, to follow a colon.
std::string Reason(int error) {
  std::string text = std::strerror(error);
  const auto upper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
  if (text.size() > 1 && upper(text[0]) && !upper(text[1])) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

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

// Moves *path to the end of its chain of symbolic links (it stays when it
// is not a link); that file need not exist. A relative link is read from the
// folder the link is in. Returns 0, or the errno value when the chain is too
// long or cannot be read.
int FollowLinks(std::string* path) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st;
    if (::lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path->c_str(), target.data(), target.size());
    if (n < 0) return errno;
    target.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path->rfind('/');
    *path = target.starts_with('/') || slash == std::string::npos
                ? target
                : path->substr(0, slash + 1) + target;
  }
  return ELOOP;
}

// What a replaced file keeps, or a new file gets.
struct FileMetadata {
  mode_t mode = 0;  // the permission bits
  bool exists = false;
  uid_t owner = 0;  // of an existing file
  gid_t group = 0;
};

// The temporary file's name: hidden, and short whatever the target's name,
// in the target's folder so that the rename stays within one file system.
// Other runs' files of that name are never touched: mkstemp() makes a new
// one.
std::string TempPathBeside(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  return folder + ".pelora-render-XXXXXX";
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

// Writes a new file beside target and renames it over target. A signal that
// comes once the rename has begun waits for it; when the rename succeeds,
// the ending signals stay held for the rest of the process, which then ends
// with success, as the file is written. When it fails, the signal ends the
// process as the temporary file goes.
std::string ReplaceFile(const std::string& target, const FileMetadata& metadata,
                        std::span<const std::uint8_t> data) {
  std::string temp = TempPathBeside(target);
  int fd = -1;
  {
    const EndingSignalsHeld held;
    fd = ::mkstemp(temp.data());
    if (fd < 0) return Reason(errno);
    g_temp_path = temp.c_str();
  }
  // mkstemp() makes the file private and the caller's; the owner and group
  // go first, as a change of owner may clear mode bits.
  std::string refusal = metadata.exists ? KeepOwnerAndGroup(fd, metadata) : std::string();
  bool ok = refusal.empty() && ::fchmod(fd, metadata.mode) == 0 && WriteAll(fd, data) &&
            ::fsync(fd) == 0;
  int error = errno;
  CloseKeepingFirstError(fd, &ok, &error);

  EndingSignalsHeld held;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) ::unlink(temp.c_str());
  g_temp_path = nullptr;
  if (ok) {
    held.HoldToTheEnd();
    return {};
  }
  return refusal.empty() ? Reason(error) : refusal;
}

// Writes a device or a named pipe as it stands.
std::string WriteInPlace(const std::string& path, std::span<const std::uint8_t> data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY);
  if (fd < 0) return Reason(errno);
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
  struct stat st;
  FileMetadata metadata;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Reason(EISDIR);
    if (!S_ISREG(st.st_mode)) return WriteInPlace(path, data);
    // A rename asks only the folder; the file's own permission bits, its
    // ACL and its immutability are asked here, as the shell's ">" would
    // meet them. An immutable file answers EPERM: to the caller, that too
    // is a permission denied.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      return Reason(errno == EPERM ? EACCES : errno);
    }
    metadata = {st.st_mode & 0777, true, st.st_uid, st.st_gid};
  } else if (errno == ENOENT) {
    metadata.mode = NewFileMode();
  } else {
    return Reason(errno);
  }
  std::string target = path;
  if (const int error = FollowLinks(&target); error != 0) return Reason(error);
  return ReplaceFile(target, metadata, data);
}
