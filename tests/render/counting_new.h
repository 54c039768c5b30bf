// Counts the allocations made through the global operator new and new[] in
// this test binary (counting_new.cpp replaces them).
#pragma once

#include <cstddef>

// Allocations since the program started, every form of new included.
std::size_t AllocationCount();
