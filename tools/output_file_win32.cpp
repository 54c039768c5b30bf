// The output file on Windows, with what mingw-w64 offers: the C runtime's
// signal() and the Win32 file calls. The runtime runs a Ctrl+C handler on a
// thread of its own, so the handler only notes the signal; the writing code
// looks at the note between pieces and cleans up itself.

#include <windows.h>
// After windows.h: RtlGenRandom (advapi32's SystemFunction036, which the
// tool imports already for the security calls; bcrypt.dll would be one more
// library to load) and the security descriptor calls.
#include <aclapi.h>
#include <ntsecapi.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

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

// Whether the last part of path is a name Windows keeps for a device in
// every folder: CON, PRN, AUX, NUL, COM0-COM9 and LPT0-LPT9 (the digits ¹, ²
// and ³ too), CONIN$ and CONOUT$, in any case, whatever extension follows
// and with trailing dots, spaces or a colon. Opening one opens the device.
bool IsDeviceName(std::wstring_view path) {
  const auto trailing = [](std::wstring_view& s, std::wstring_view chars) {
    while (!s.empty() && chars.find(s.back()) != std::wstring_view::npos) s.remove_suffix(1);
  };
  trailing(path, L". :");
  std::wstring_view name = path.substr(path.find_last_of(L"\\/:") + 1);  // npos + 1 is 0
  name = name.substr(0, name.find(L'.'));
  trailing(name, L" ");
  std::wstring upper;
  for (const wchar_t c : name) upper += c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
  if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL" ||
      upper == L"CONIN$" || upper == L"CONOUT$") {
    return true;
  }
  const std::wstring_view digits = L"0123456789\u00b9\u00b2\u00b3";
  return upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) &&
         digits.find(upper[3]) != std::wstring_view::npos;
}

// Six random letters and digits from the system's random source, for the
// name of a temporary file (36^6 names: another user cannot make them all
// beforehand); "" if the source fails.
std::wstring RandomName6() {
  unsigned char bytes[6];
  if (!RtlGenRandom(bytes, sizeof bytes)) return {};
  std::wstring name;
  // 256 is no multiple of 36, so the first four come a little more often:
  // harmless for a name that only has to be hard to guess.
  for (const unsigned char b : bytes) name += L"0123456789abcdefghijklmnopqrstuvwxyz"[b % 36];
  return name;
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

// The security descriptor (owner and access list) of an open file, or
// null with the error in GetLastError().
using SecurityDescriptor = std::unique_ptr<void, decltype(&LocalFree)>;
SecurityDescriptor SecurityOf(HANDLE file) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD error =
      GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      nullptr, nullptr, nullptr, nullptr, &sd);
  SetLastError(error);
  return SecurityDescriptor(error == 0 ? sd : nullptr, &LocalFree);
}

// Whether sd names the caller as owner: its user, or the owner its token
// gives its new files (on Windows, an elevated administrator's files belong
// to the Administrators group; under Wine, the caller's files to its user).
// A file system without security (FAT) names no owner: nothing to keep.
bool OwnedByCaller(PSECURITY_DESCRIPTOR sd) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(sd, &owner, &defaulted)) return false;
  if (owner == nullptr) return true;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  // Both answers start with a pointer to their SID, kept in the buffer.
  const auto is_owner = [&](TOKEN_INFORMATION_CLASS which) {
    alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    return GetTokenInformation(token, which, buffer, sizeof buffer, &size) &&
           EqualSid(*reinterpret_cast<PSID*>(buffer), owner);
  };
  const bool mine = is_owner(TokenUser) || is_owner(TokenOwner);
  CloseHandle(token);
  return mine;
}

// Writes a new file beside target and moves it over target. The temporary
// file is hidden and has a short random name of its own
// (.pelora-render-XXXXXX), made only if no file has it (CREATE_NEW), so
// that any name the target may have works, a left-over never looks like an
// image, and a name another user made beforehand is never written: a fresh
// name is tried then, a bounded number of times.
//
// An existing target (its attributes and security given) is replaced with
// ReplaceFileW. The temporary file is made with the old file's access list,
// so that it is never open to more than the old file was and keeps it where
// ReplaceFileW does not carry it over (Wine's); the old file's owner was
// found to be the caller's before. The old attributes (hidden, system,
// archive, not indexed; read-only was refused before) go onto the new file
// before the move for the same reason.
std::string ReplaceWhole(const std::wstring& target, std::optional<DWORD> attributes,
                         PSECURITY_DESCRIPTOR security, std::span<const std::uint8_t> data) {
  const bool exists = attributes.has_value();
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD final_attributes = exists && (*attributes & kKept) != 0 ? *attributes & kKept
                                                                      : FILE_ATTRIBUTE_NORMAL;
  // Only the access list is given: the owner is the caller's, as it must be.
  SECURITY_DESCRIPTOR access{};
  SECURITY_ATTRIBUTES made_with{sizeof made_with, nullptr, FALSE};
  if (security != nullptr) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(security, &present, &dacl, &defaulted) ||
        !InitializeSecurityDescriptor(&access, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&access, present, dacl, FALSE)) {
      return Reason(GetLastError());
    }
    made_with.lpSecurityDescriptor = &access;
  }

  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    const std::wstring random = RandomName6();
    if (random.empty()) return Reason(GetLastError());
    temp = FolderOf(target) + L".pelora-render-" + random;
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, &made_with, CREATE_NEW,
                       FILE_ATTRIBUTE_HIDDEN, nullptr);
    const DWORD error = GetLastError();
    if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS &&
        error != ERROR_ALREADY_EXISTS) {
      return Reason(error);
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
                              : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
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
  if (IsDeviceName(target)) {
    return "a name Windows keeps for a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9)";
  }

  // What is there now, seen through any link. Only "no such file" makes a
  // new file; any other failure to look is the answer, or a file that is
  // there but cannot be asked would be replaced unchecked.
  const HANDLE existing = CreateFileW(
      target.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return ReplaceWhole(target, std::nullopt, nullptr, data);
    return error == ERROR_ACCESS_DENIED ? "permission denied" : Reason(error);
  }

  const bool disk_file = GetFileType(existing) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool directory = disk_file && GetFileInformationByHandle(existing, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::wstring final_path = disk_file ? FinalPath(existing) : std::wstring();
  const SecurityDescriptor security =
      disk_file ? SecurityOf(existing) : SecurityDescriptor(nullptr, &LocalFree);
  const DWORD security_error = GetLastError();
  CloseHandle(existing);

  if (directory) return "is a directory";
  if (!disk_file) return WriteInPlace(target, data);
  if (!security) return Reason(security_error);
  if (!OwnedByCaller(security.get())) return "permission denied (the file has another owner)";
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
  return ReplaceWhole(target, info.dwFileAttributes, security.get(), data);
}
