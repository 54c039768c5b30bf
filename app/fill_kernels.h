// The row kernels of the image fill: frame buffer pixels (red, green, blue
// and an unused byte) turned into surface words (0xFFRRGGBB), a row at a
// time, on whichever instruction set the processor has. Every set writes
// the words CSurface::Word(BytesToColor(pixel)) gives, pixel for pixel.
#pragma once

#include <cstdint>

// The sets of kernels. kPortable is plain C++ (what other processors run);
// on x86, kSse2 works 4 pixels at a time with shifts and masks, and kAvx2 8
// at a time with one byte shuffle, gathering by permutes; on WebAssembly
// built with SIMD, kWasmSimd works 4 pixels at a time with shuffles, and a
// byte swizzle for the stretch. The best the processor has is chosen at
// start-up.
enum class FillKernelSet { kPortable, kSse2, kAvx2, kWasmSimd };

struct FillKernels {
  // The 1:1 row: out[i] = the word of source pixel i.
  void (*convert)(const std::uint8_t* src, std::uint32_t* out, int n);
  // The shrink: out[i] = the word of source pixel col[i] of the row src;
  // col rises and each col[i] lies within the row's IMAGE_SIZE pixels.
  void (*gather)(const std::uint8_t* src, const int* col, std::uint32_t* out, int n);
  // The shrink to half size, the gather of every second pixel:
  // out[i] = the word of source pixel 2 i.
  void (*halve)(const std::uint8_t* src, std::uint32_t* out, int n);
  // The stretch: out[i] = words[col[i]], a converted row of IMAGE_SIZE
  // words whose columns repeat; col[i + 1] - col[i] is 0 or 1.
  void (*repeat)(const std::uint32_t* words, const int* col, std::uint32_t* out, int n);
  // The stretch to twice the size, each source pixel's word twice:
  // out[i] = the word of source pixel i / 2.
  void (*twice)(const std::uint8_t* src, std::uint32_t* out, int n);
};

// Whether this processor runs that set.
bool HasFillKernelSet(FillKernelSet set);

// The set the fill uses now.
FillKernelSet CurrentFillKernelSet();
const FillKernels& CurrentFillKernels();

// From now on the fill uses `set`; false, changing nothing, where the
// processor lacks it. For the tests and benchmarks that compare the sets.
bool UseFillKernelSet(FillKernelSet set);

// The name of a set, for test and benchmark output.
const char* FillKernelSetName(FillKernelSet set);
