// The main window: the three buttons and the image beside them.
#pragma once

#include "platform/platform.h"

class CRenderDlg : public CDialogBase {
 public:
  CRenderDlg();

 protected:
  bool OnInitDialog() override;
  void OnSysCommand(unsigned id, std::intptr_t param) override;
  void OnPaint() override;
  IconHandle OnQueryDragIcon() override;
  void OnCommand(int id, int code) override;
  std::optional<AccessiblePicture> OnGetAccessiblePicture() const override;

 private:
  void OnRenderButton();

  IconHandle m_hIcon;
};
