// The parts of the platform layer that every backend shares: the
// application object's registration and the dialog's ordinary behaviour.
#include "platform.h"

namespace {

CAppBase* g_pApp = nullptr;

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

}  // namespace

CAppBase::CAppBase() { g_pApp = this; }

CAppBase::~CAppBase() {
  if (g_pApp == this) g_pApp = nullptr;
}

CAppBase* CAppBase::Get() { return g_pApp; }

void CAppBase::OnCommand(int) {}

bool CDialogBase::OnInitDialog() { return true; }

void CDialogBase::OnSysCommand(unsigned id, long) {
  // Closing the window is the same as "Cancel".
  if ((id & kSysCommandMask) == kSysClose) OnCommand(kIdCancel, kButtonClicked);
}

void CDialogBase::OnPaint() { Default(); }

IconHandle CDialogBase::OnQueryDragIcon() { return nullptr; }

void CDialogBase::OnCommand(int id, int code) {
  if (id == kIdOk && code == kButtonClicked) {
    OnOK();
  } else if (id == kIdCancel && code == kButtonClicked) {
    OnCancel();
  } else if (CAppBase* app = CAppBase::Get()) {
    app->OnCommand(id);  // not the dialog's: on to the application
  }
}

void CDialogBase::OnOK() { EndDialog(kIdOk); }

void CDialogBase::OnCancel() { EndDialog(kIdCancel); }

Rect DialogUnitsToPixels(int x, int y, int cx, int cy, int baseX, int baseY) {
  const int left = MulDiv(x, baseX, 4);
  const int top = MulDiv(y, baseY, 8);
  return {left, top, left + MulDiv(cx, baseX, 4), top + MulDiv(cy, baseY, 8)};
}

int AverageCharWidth(int widthOf52Letters) { return (widthOf52Letters + 26) / 52; }
