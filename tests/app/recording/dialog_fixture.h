// What the dialog tests share: a clean backend and frame buffer for every
// test, and the screen words the frame buffer should show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "frame_buffer.h"
#include "platform/platform.h"
#include "platform/recording/recording.h"
#include "scene.h"

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recording::Reset();
    InitScene();
  }

  // A script that never ran asserted nothing: the test would pass blind.
  void TearDown() override {
    EXPECT_EQ(recording::PendingScripts(), 0) << "a queued script never ran";
  }

  // Runs dlg modally with script as its user; returns DoModal()'s result.
  static int Run(CDialogBase& dlg, recording::Script script) {
    recording::OnModal(dlg.TemplateId(), std::move(script));
    return dlg.DoModal();
  }
};

// The screen word of a frame buffer pixel: 0xFFRRGGBB.
inline std::uint32_t Shown(const std::uint8_t* pixel) {
  return 0xFF000000u | std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
}

// The frame buffer pixel at that row and column, as the screen shows it.
inline std::uint32_t ShownSource(int row, int col) {
  return Shown(GetImage() + (row * IMAGE_SIZE + col) * PIXEL_BYTES);
}

inline std::uint32_t ScreenAt(CDialogBase& dlg, int x, int y) {
  return recording::Screen(dlg).at(static_cast<std::size_t>(y * dlg.GetClientRect().Width() + x));
}

// Draws one pixel outside any image and presents it, so that a later erase
// shows as its loss.
inline void MarkPixel(CDialogBase& dlg, int x, int y) {
  CSurface* dc = dlg.GetDC();
  dc->SetPixel(x, y, 0x0000FF);
  dlg.ReleaseDC(dc);
}
