// The small things every POSIX file step of pelora-render shares: an open
// descriptor that closes itself, the reason an errno value gives, and
// whether two stat results are one file.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>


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
  // Hands the descriptor over, to be closed by the caller.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// strerror()'s text with its first letter in lower case, to follow a colon.
inline std::string Reason(int error) {
  std::string text = std::strerror(error);
  const auto upper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
  if (text.size() > 1 && upper(text[0]) && !upper(text[1])) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name by which the kernel reaches what descriptor fd is open on,
// whatever names it has now: "/proc/self/fd/N".
inline std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
