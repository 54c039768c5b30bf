// What pelora_probe.exe and its hook agree on.
#pragma once

#include <cstddef>

// Sent to the window whose system menu is wanted; the hook answers it.
inline constexpr wchar_t kProbeMenuMessage[] = L"PeloraProbeSystemMenu";
// The shared memory the answer is left in: UTF-16 lines, null-terminated.
inline constexpr wchar_t kProbeMappingName[] = L"Local\\PeloraProbeSystemMenu";
inline constexpr std::size_t kProbeMappingBytes = 64 * 1024;
