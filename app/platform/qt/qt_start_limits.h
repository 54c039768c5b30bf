// What the toolkit needs of the process's resource limits to start: file
// descriptors and address space. Short of them Qt 6.4 fails in ways that
// name no cause or never end (measured under X11: with 4 descriptors it
// finds no X server, with 5 or 6 GLib aborts, with 7 the window is never
// shown, with 8 the X connection breaks; with under about 110 MiB of
// address space a plugin does not load, a thread does not start and the
// window never comes, or fontconfig crashes). So they are asked first.
#pragma once

#include <string>

// Call before the QApplication exists. Where the soft limit of open files
// (RLIMIT_NOFILE) leaves fewer than kFreeDescriptorsNeeded descriptors
// free, or the soft limit of address space (RLIMIT_AS) is below
// kAddressSpaceNeeded, it is raised as far as that, within the hard limit.
// Returns an empty string, or, when a hard limit is too low, the one line
// (with its newline) that says which limit and what the program needs.
std::string EnsureStartLimits();

// Several times what a start was measured to take (under 10 descriptors,
// about 110 MiB), for the toolkit's other paths: an input method, the
// accessibility bridge, Wayland, fonts read on demand.
constexpr int kFreeDescriptorsNeeded = 32;
constexpr unsigned long long kAddressSpaceNeeded = 256ull << 20;
