#include "kept_attributes_posix.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string_view>

#include "descriptor_posix.h"
#include "shown_text.h"

namespace {

// Writing to a file drops its capabilities, so a replacement does too.
constexpr std::string_view kCapabilities = "security.capability";

// Calls read(buffer, size) with a buffer of the size read(nullptr, 0) asks
// for, into *out, again if the value grew meanwhile. False, with errno set,
// when it fails.
template <typename Read>
bool Fetch(std::string* out, Read read) {
  for (;;) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return false;
    out->assign(static_cast<std::size_t>(size), '\0');
    const ssize_t n = read(out->data(), out->size());
    if (n >= 0 && static_cast<std::size_t>(n) <= out->size()) {  // an empty buffer gets the size
      out->resize(static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno != ERANGE) return false;
  }
}

// The names of a list of extended attributes, as listxattr gives it.
std::set<std::string> Names(const std::string& list) {
  std::set<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::string name = list.c_str() + at;
    names.insert(name);
    at += name.size() + 1;
  }
  return names;
}

// Reads a file's extended attributes: by the name /proc gives its open
// entry (the O_PATH descriptor itself cannot be read from, and the name
// needs no read permission on the file to list), or, where /proc is not
// mounted, through a descriptor open for reading on the same file.
class AttributeReader {
 public:
  explicit AttributeReader(const OldFile& old) : path_(ProcPath(old.entry)) {
    if (::access(path_.c_str(), F_OK) == 0) return;
    path_.clear();
    readable_ = Descriptor(::openat(old.folder, old.name,
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!readable_.valid()) {
      error_ = errno;
    } else if (::fstat(readable_.get(), &st) != 0 || !SameFile(st, *old.st)) {
      readable_ = Descriptor();
      error_ = ESTALE;  // not the file the lookup found
    }
  }
  // The names, or errno set.
  bool List(std::set<std::string>* names) const {
    if (error_ != 0) {
      errno = error_;
      return false;
    }
    std::string list;
    if (!Fetch(&list, [&](char* data, size_t size) {
          return path_.empty() ? ::flistxattr(readable_.get(), data, size)
                               : ::listxattr(path_.c_str(), data, size);
        })) {
      return false;
    }
    *names = Names(list);
    return true;
  }
  bool Get(const std::string& name, std::string* value) const {
    return Fetch(value, [&](char* data, size_t size) {
      return path_.empty() ? ::fgetxattr(readable_.get(), name.c_str(), data, size)
                           : ::getxattr(path_.c_str(), name.c_str(), data, size);
    });
  }

 private:
  std::string path_;
  Descriptor readable_;
  int error_ = 0;  // why neither way is open
};

std::string Refusal(const std::string& name, int error) {
  return "its extended attribute '" + ShownText(name) +
         "' could not be given to the replacement (" + Reason(error) +
         "), so the file was left as it is";
}

// Makes fresh's extended attributes old's: each of old's set (unless fresh
// has it already, as a security label given at creation may be), and each
// that fresh has and old has not (an ACL from the folder's default ACL)
// removed.
std::string KeepExtendedAttributes(const OldFile& old, int fresh) {
  const AttributeReader reader(old);
  std::set<std::string> names;
  if (!reader.List(&names)) {
    if (errno == ENOTSUP) return {};  // a file system without them
    return "its extended attributes could not be read (" + Reason(errno) + ")";
  }
  names.erase(std::string(kCapabilities));
  for (const std::string& name : names) {
    std::string value;
    if (!reader.Get(name, &value)) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return Refusal(name, errno);
    }
    std::string now(value.size(), '\0');
    const ssize_t n = ::fgetxattr(fresh, name.c_str(), now.data(), now.size());
    if (n == static_cast<ssize_t>(value.size()) && now == value) continue;
    if (::fsetxattr(fresh, name.c_str(), value.data(), value.size(), 0) != 0) {
      return Refusal(name, errno);
    }
  }

  std::string list;
  if (!Fetch(&list, [&](char* data, size_t size) { return ::flistxattr(fresh, data, size); })) {
    return Reason(errno);
  }
  for (const std::string& name : Names(list)) {
    if (!names.contains(name) && ::fremovexattr(fresh, name.c_str()) != 0 && errno != ENODATA) {
      return Refusal(name, errno);
    }
  }
  return {};
}

// Gives fresh the owner and group of the file it replaces. Only a caller
// allowed to choose a file's owner (root) can give it another user's, and
// only a member of a group can give it that group: otherwise the
// replacement would quietly hand the file over to the caller.
std::string KeepOwnerAndGroup(const struct stat& old, int fresh) {
  struct stat st;
  if (::fstat(fresh, &st) != 0) return Reason(errno);
  if (st.st_uid == old.st_uid && st.st_gid == old.st_gid) return {};
  if (::fchown(fresh, old.st_uid, old.st_gid) == 0) return {};
  if (errno != EPERM) return Reason(errno);
  return st.st_uid != old.st_uid
             ? "another user owns it, and a replacement would not keep that owner"
             : "its group is not one of yours, and a replacement would not keep that group";
}

}  // namespace

std::string KeepAttributes(const OldFile& old, int fresh) {
  // The owner and group go first, as a change of owner may clear mode bits;
  // the attributes last, as an access ACL sets the group bits to its mask.
  if (std::string refusal = KeepOwnerAndGroup(*old.st, fresh); !refusal.empty()) return refusal;
  if (::fchmod(fresh, old.st->st_mode & 0777) != 0) return Reason(errno);
  return KeepExtendedAttributes(old, fresh);
}
