// A dialog on the render dialog's template whose handlers record what
// reaches them and do what a test asks, for the platform's dialog behaviour.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "resource.h"

inline const QString kProbeCaption = QStringLiteral("Pelora");

// The colour of DrawBlock(), and the surface word it gives.
constexpr ColorRef kBlockColor = 0x0000FF;  // red
constexpr std::uint32_t kBlockPixel = 0xFFFF0000u;

class CProbeDlg : public CDialogBase {
 public:
  CProbeDlg() : CDialogBase(IDD_RENDER_DIALOG) {}

  std::function<bool(CProbeDlg&)> m_fnInit;
  std::function<void(CProbeDlg&)> m_fnPaint;
  std::function<void(CProbeDlg&, unsigned)> m_fnSysCommand;
  std::vector<std::pair<int, int>> m_vCommands;  // (id, code)
  int m_nPaints = 0;

  using CDialogBase::Default;
  using CDialogBase::DrawIcon;
  using CDialogBase::EraseIconBackground;

  // A red block drawn through GetDC() at (x, y), 10 x 10.
  void DrawBlock(int x, int y) {
    CSurface* dc = GetDC();
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) dc->SetPixel(x + i, y + j, kBlockColor);
    ReleaseDC(dc);
  }

 protected:
  bool OnInitDialog() override { return m_fnInit ? m_fnInit(*this) : CDialogBase::OnInitDialog(); }
  void OnPaint() override {
    ++m_nPaints;
    if (m_fnPaint) {
      m_fnPaint(*this);
    } else {
      CDialogBase::OnPaint();
    }
  }
  void OnSysCommand(unsigned id, std::intptr_t param) override {
    if (m_fnSysCommand) {
      m_fnSysCommand(*this, id);
    } else {
      CDialogBase::OnSysCommand(id, param);
    }
  }
  void OnCommand(int id, int code) override {
    m_vCommands.emplace_back(id, code);
    CDialogBase::OnCommand(id, code);
  }
};
