// The renderer's shared state, put back as a test found it: g_image, what
// it is said to hold, and g_camera. A test or fixture that changes any of
// them holds a SavedScene, so the tests pass in any order, in one process
// or many.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "camera.h"
#include "frame_buffer.h"

class SavedScene {
 public:
  SavedScene() : m_image(g_image, g_image + IMAGE_BYTES), m_content(GetImageContent()), m_camera(g_camera) {}
  ~SavedScene() {
    std::copy(m_image.begin(), m_image.end(), g_image);
    SetImageContent(m_content);
    g_camera = m_camera;
  }
  SavedScene(const SavedScene&) = delete;
  SavedScene& operator=(const SavedScene&) = delete;

 private:
  std::vector<std::uint8_t> m_image;
  ImageContent m_content;
  CCamera m_camera;
};

// A test of its own that changes the shared state.
class SceneChangingTest : public ::testing::Test {
  SavedScene m_saved;
};
