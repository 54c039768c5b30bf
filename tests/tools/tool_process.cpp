// The signal is timed with a seccomp filter in the child: every write(2) to
// a descriptor other than 2 (or every rename) waits for this process
// (SECCOMP_RET_USER_NOTIF), which sends the signal on the first one and lets
// each continue. So the tool is stopped inside its own call, with no guess
// of how long it takes. Every run has a time limit, past which the tool is
// killed.

#include "tool_process.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The filter's code for writes: every write(2) but those to stderr waits.
std::vector<sock_filter> WritesTrapped() {
  return {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      // The low half of the first argument, the descriptor (little-endian).
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDERR_FILENO, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
  };
}

// The filter's code for renames: each of the calls the C library may use.
std::vector<sock_filter> RenamesTrapped() {
  std::vector<sock_filter> code = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  const unsigned calls[] = {
#ifdef __NR_rename
      __NR_rename,
#endif
      __NR_renameat, __NR_renameat2};
  for (const unsigned call : calls) {
    // Over the calls still to test and the ALLOW, to the USER_NOTIF.
    const auto to_notify = static_cast<unsigned char>(std::size(calls) + 1 - code.size());
    code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, to_notify, 0));
  }
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  return code;
}

// A filter that fails every openat(2) with O_TMPFILE in its flags, its third
// argument, with EOPNOTSUPP. Returns whether it is installed.
bool RefuseUnnamedFiles() {
  std::vector<sock_filter> code = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
      // The low half of the third argument (little-endian).
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t)),
      // O_TMPFILE holds O_DIRECTORY too: only its own bit.
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
  };
  sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Installs the filter and returns its listener, or -1. The filter looks at
// the call number only: the tool runs on the test's own architecture.
int Trap(InterruptAt at) {
  std::vector<sock_filter> code = at == InterruptAt::kRename ? RenamesTrapped() : WritesTrapped();
  sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(
      ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// Passes a descriptor to the other end of a Unix socket.
bool SendDescriptor(int socket, int fd) {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
  return ::sendmsg(socket, &message, 0) == 1;
}

int ReceiveDescriptor(int socket) {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  if (::recvmsg(socket, &message, 0) != 1) return -1;
  const cmsghdr* header = CMSG_FIRSTHDR(&message);
  if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return -1;
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
  return fd;
}

// In the child, once standard error is the test's file: says why the tool
// could not be started, and ends with a shell's status for it.
[[noreturn]] void CannotStart(const char* what, const std::string& path, int status) {
  const std::string line =
      "tool_process: cannot " + std::string(what) + " " + path + ": " + std::strerror(errno) + "\n";
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(status);
}

// In the child: the descriptors, limits and signals a shell would give the
// tool, then the tool itself, in its folder, as its user. Never returns.
[[noreturn]] void StartTool(const ToolRun& run, char** argv, int socket) {
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(run.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(run.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
      ::dup2(err, 2) < 0) {
    ::_exit(126);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);  // none ignored, as from a shell
  if (run.interrupt_ignored) ::signal(run.interrupt, SIG_IGN);
  // No core file: SIGQUIT and SIGABRT would leave one in the tool's folder.
  const rlimit no_core{0, 0};
  if (::setrlimit(RLIMIT_CORE, &no_core) != 0) ::_exit(126);
  if (run.file_size_limit >= 0) {
    const auto size = static_cast<rlim_t>(run.file_size_limit);
    const rlimit limit{size, size};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  if (run.uid != static_cast<uid_t>(-1) &&
      (::setgroups(0, nullptr) != 0 || ::setresgid(run.gid, run.gid, run.gid) != 0 ||
       ::setresuid(run.uid, run.uid, run.uid) != 0)) {
    CannotStart("become user", std::to_string(run.uid), 126);
  }
  // As that user, as a shell of theirs would.
  if (::chdir(run.dir.c_str()) != 0) CannotStart("enter", run.dir, 126);
  for (const std::string& variable : run.env) ::putenv(const_cast<char*>(variable.c_str()));
  if (run.no_unnamed_files && !RefuseUnnamedFiles()) CannotStart("refuse", "O_TMPFILE", 126);
  if (run.interrupt_at != InterruptAt::kAfterDelay && (run.interrupt != 0 || run.meanwhile)) {
    const int listener = Trap(run.interrupt_at);
    if (listener < 0 || !SendDescriptor(socket, listener)) ::_exit(126);
  }
  ::execv(run.tool.c_str(), argv);
  CannotStart("run", run.tool, 127);
}

long long NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Waits for the tool to end, within the time limit, and serves the trapped
// calls meanwhile (listener -1: none): sends the signal (or calls
// run.meanwhile) on the first and lets every one go on (a call the signal
// cut short is no longer there to answer), or sends it once its delay is
// up. Records whether that was done, and kills the tool when its time is
// up.
void Supervise(int listener, pid_t pid, const ToolRun& run, ToolResult* result, long long start_ns) {
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));  // readable at exit
  if (ended < 0) return;
  const long long deadline_ns = start_ns + run.time_limit_seconds * 1000000000LL;
  const bool delayed = run.interrupt_at == InterruptAt::kAfterDelay && run.interrupt != 0;
  const long long signal_ns = start_ns + run.delay_us * 1000LL;
  bool& sent = result->interrupted;
  pollfd ready[2] = {{ended, POLLIN, 0}, {listener, POLLIN, 0}};
  for (;;) {
    const long long now_ns = NowNs();
    const long long until_ns = delayed && !sent ? std::min(signal_ns, deadline_ns) : deadline_ns;
    const long long left_ns = std::max(0LL, until_ns - now_ns);
    const timespec left{static_cast<time_t>(left_ns / 1000000000), static_cast<long>(left_ns % 1000000000)};
    const int n = ::ppoll(ready, 2, &left, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0 && delayed && !sent && NowNs() >= signal_ns && signal_ns < deadline_ns) {
      ::kill(pid, run.interrupt);
      sent = true;
      continue;
    }
    if (n == 0) {
      if (NowNs() < deadline_ns) continue;
      ::kill(pid, SIGKILL);
      result->timed_out = true;
      break;
    }
    if (ready[0].revents != 0) break;
    if ((ready[1].revents & POLLIN) != 0) {
      seccomp_notif request{};
      if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) continue;
      if (!sent) {
        if (run.meanwhile) {
          run.meanwhile();
        } else {
          ::kill(pid, run.interrupt);
        }
        sent = true;
      }
      seccomp_notif_resp response{};
      response.id = request.id;
      response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    } else if (ready[1].revents != 0) {
      ready[1].fd = -1;  // no more calls can come; wait for the end
    }
  }
  ::close(ended);
}

}  // namespace

ToolResult RunTool(const ToolRun& run) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(run.tool.c_str()));
  for (const std::string& arg : run.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int sockets[2];
  ToolResult result;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return result;
  const long long start_ns = NowNs();
  const pid_t pid = ::fork();
  if (pid == 0) StartTool(run, argv.data(), sockets[1]);
  ::close(sockets[1]);

  if (pid > 0) {
    const bool trapped = run.interrupt_at != InterruptAt::kAfterDelay && (run.interrupt != 0 || run.meanwhile);
    const int listener = trapped ? ReceiveDescriptor(sockets[0]) : -1;
    Supervise(listener, pid, run, &result, start_ns);
    if (listener >= 0) ::close(listener);
  }
  ::close(sockets[0]);

  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return result;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.status = 128 + result.signal;
  }
  return result;
}
