// The output file on Windows, with what mingw-w64 offers: the C runtime's
// signal() and the Win32 file calls. The runtime runs a Ctrl+C handler on a
// thread of its own, so the handler only notes the signal; the writing code
// looks at the note between pieces and cleans up itself.

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <optional>

#include "output_file.h"
#include "wide_text.h"

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM};

// The signal that asked the program to end, or 0.
volatile std::sig_atomic_t g_signal = 0;

// Pieces small enough that a signal is noticed within a moment.
constexpr std::size_t kPiece = std::size_t{1} << 16;

void NoteSignal(int sig) {
  g_signal = sig;
  std::signal(sig, NoteSignal);  // the runtime resets it before the call
}

// Ends the process with the status a POSIX shell gives a death by signal.
[[noreturn]] void EndBySignal() { std::_Exit(128 + g_signal); }

// The system's text for an error code, with its first letter in lower case
// and without the final full stop, to follow a colon.
std::string Reason(DWORD error) {
  char* buffer = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = n != 0 ? std::string(buffer, n) : "error " + std::to_string(error);
  LocalFree(buffer);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' ')) {
    text.pop_back();
  }
  const auto upper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
  if (text.size() > 1 && upper(text[0]) && !upper(text[1])) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

// The folder part of a path, with its final separator: "" for a bare name.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t end = path.find_last_of(L"\\/:");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

// Six hexadecimal digits, for the name of a temporary file.
std::wstring Hex6(unsigned value) {
  std::wstring digits;
  for (int i = 0; i < 6; ++i, value >>= 4)
    digits.insert(digits.begin(), L"0123456789abcdef"[value & 15]);
  return digits;
}

// 0, or the error that stopped the writing. Stops early on a signal.
DWORD WriteAll(HANDLE file, std::span<const std::uint8_t> data) {
  while (!data.empty() && g_signal == 0) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(std::min(data.size(), kPiece));
    if (!WriteFile(file, data.data(), piece, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    data = data.subspan(written);
  }
  return 0;
}

// The full name of the file an open handle reaches, links followed; "" if
// the system cannot tell.
std::wstring FinalPath(HANDLE file) {
  const DWORD n = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
  if (n == 0) return {};
  std::wstring path(n, L'\0');
  const DWORD written = GetFinalPathNameByHandleW(file, path.data(), n, FILE_NAME_NORMALIZED);
  if (written == 0 || written >= n) return {};
  path.resize(written);
  return path;
}

// Writes a new file beside target and moves it over target. The temporary
// file is hidden and has a short name of its own (.pelora-render-XXXXXX),
// so that any name the target may have works and a left-over never looks
// like an image; a new name is taken when one exists. An existing target
// (attributes given) is replaced with ReplaceFileW, as it keeps the old
// file's security; its attributes (hidden, system, archive, not indexed;
// read-only was refused before) go onto the new file before the move, so
// that they stay where ReplaceFileW does not carry them over (Wine's).
std::string ReplaceWhole(const std::wstring& target, std::optional<DWORD> attributes,
                         std::span<const std::uint8_t> data) {
  const bool exists = attributes.has_value();
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD final_attributes = exists && (*attributes & kKept) != 0 ? *attributes & kKept
                                                                      : FILE_ATTRIBUTE_NORMAL;
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  const unsigned seed = GetCurrentProcessId() * 7919u + GetTickCount();
  for (unsigned attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    temp = FolderOf(target) + L".pelora-render-" + Hex6(seed + attempt);
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      return Reason(GetLastError());
    }
  }
  if (file == INVALID_HANDLE_VALUE) return Reason(ERROR_FILE_EXISTS);

  DWORD error = WriteAll(file, data);
  if (error == 0 && g_signal == 0 && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (g_signal != 0) {
    DeleteFileW(temp.c_str());
    EndBySignal();
  }
  // The image is hidden only if the old file was: the attributes change
  // before the move.
  if (error == 0 && !SetFileAttributesW(temp.c_str(), final_attributes)) error = GetLastError();
  // A signal from here on finds the file being moved into place: the
  // program then ends with success, which is what the disk holds.
  if (error == 0) {
    const BOOL moved = exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                              : MoveFileExW(temp.c_str(), target.c_str(),
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved) error = GetLastError();
  }
  if (error != 0) {
    DeleteFileW(temp.c_str());
    return Reason(error);
  }
  return {};
}

// Writes a device or a pipe as it stands.
std::string WriteInPlace(const std::wstring& path, std::span<const std::uint8_t> data) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Reason(GetLastError());
  DWORD error = WriteAll(file, data);
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (g_signal != 0) EndBySignal();
  return error == 0 ? std::string() : Reason(error);
}

}  // namespace

void InstallOutputSignalHandling() {
  for (const int sig : kEndingSignals) {
    if (std::signal(sig, NoteSignal) == SIG_IGN) std::signal(sig, SIG_IGN);
  }
}

std::string WriteStandardOutput(std::span<const std::uint8_t> data) {
  // WriteFile() on the handle bypasses the runtime's text mode: no CR is added.
  const DWORD error = WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), data);
  if (g_signal != 0) EndBySignal();
  return error == 0 ? std::string() : Reason(error);
}

std::string WriteOutputFile(const std::string& path, std::span<const std::uint8_t> data) {
  if (g_signal != 0) EndBySignal();
  // The name as Windows' wide string, so that every call below is the wide
  // one and no code page is in the way.
  std::wstring target = Utf16(path);

  // What is there now, seen through any link.
  const HANDLE existing =
      CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (existing == INVALID_HANDLE_VALUE) return ReplaceWhole(target, std::nullopt, data);

  const bool disk_file = GetFileType(existing) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool directory = disk_file && GetFileInformationByHandle(existing, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::wstring final_path = disk_file ? FinalPath(existing) : std::wstring();
  CloseHandle(existing);

  if (directory) return "is a directory";
  if (!disk_file) return WriteInPlace(target, data);
  if (!final_path.empty()) target = final_path;
  // A move asks only the folder; the file's own read-only attribute and its
  // security are asked here, as opening it for writing would meet them.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return "permission denied (the file is read-only)";
  }
  const HANDLE writable = CreateFileW(target.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  if (writable == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    return "permission denied";
  }
  if (writable != INVALID_HANDLE_VALUE) CloseHandle(writable);
  return ReplaceWhole(target, info.dwFileAttributes, data);
}
