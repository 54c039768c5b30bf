// What pelora_probe.exe and its hook agree on.
#pragma once

#include <cstddef>

// Sent to the window whose system menu is wanted; the hook answers it.
inline constexpr wchar_t kProbeMenuMessage[] = L"PeloraProbeSystemMenu";
// Sent to a window to have the hook send it WM_DPICHANGED from inside its
// process (wParam: the new DPI), as when it moves to a monitor of that DPI.
inline constexpr wchar_t kProbeDpiMessage[] = L"PeloraProbeDpiChanged";
// Sent to a window to have the hook list its controls' font heights.
inline constexpr wchar_t kProbeFontsMessage[] = L"PeloraProbeFonts";
// The shared memory the answer is left in: UTF-16 lines, null-terminated.
inline constexpr wchar_t kProbeMappingName[] = L"Local\\PeloraProbeSystemMenu";
inline constexpr std::size_t kProbeMappingBytes = 64 * 1024;
