// What the Win32 backend's own tests share: the scene and the strings as
// at start-up for every test, and the Win32 dialog behind a running one.
#pragma once

#include <gtest/gtest.h>

#include "platform/dialog_core.h"
#include "scene.h"
#include "win32_dialog.h"

class Win32DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitScene();
    core::ClearStringOverrides();
  }

  // The native window of a dialog whose DoModal() runs.
  static CWin32Dialog& Native(CDialogBase& dlg) { return *static_cast<CWin32Dialog*>(core::WindowOf(dlg)); }
};
