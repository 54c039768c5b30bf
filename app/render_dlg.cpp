#include "render_dlg.h"

#include "about_box.h"
#include "draw_image.h"
#include "frame_buffer.h"
#include "picture_description.h"
#include "resource.h"
#include "scene.h"

CRenderDlg::CRenderDlg() : CDialogBase(IDD_RENDER_DIALOG), m_hIcon(CAppBase::Get()->LoadIcon(IDR_APPICON)) {}

bool CRenderDlg::OnInitDialog() {
  CDialogBase::OnInitDialog();

  // The About command goes at the end of the system menu.
  if (CMenu* pSysMenu = GetSystemMenu(false)) {
    const std::string strAboutMenu = LoadResString(IDS_ABOUTBOX);
    if (!strAboutMenu.empty()) {
      pSysMenu->AppendMenu(kMenuSeparator, 0, std::string());
      pSysMenu->AppendMenu(kMenuString, IDM_ABOUTBOX, strAboutMenu);
    }
  }

  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  return true;  // focus on the first tab stop, "OK"
}

void CRenderDlg::OnSysCommand(unsigned id, std::intptr_t param) {
  if ((id & kSysCommandMask) == IDM_ABOUTBOX) {
    CAboutBox dlgAbout;
    dlgAbout.DoModal();
  } else {
    CDialogBase::OnSysCommand(id, param);
  }
}

void CRenderDlg::OnPaint() {
  if (IsIconic()) {
    // Minimised: the icon, centred in the client area.
    CPaintContext dc(this);
    EraseIconBackground(dc.Surface());
    const int cxIcon = GetSystemMetric(kMetricIconWidth);
    const int cyIcon = GetSystemMetric(kMetricIconHeight);
    const Rect rect = GetClientRect();
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    DrawIcon(dc.Surface(), x, y, m_hIcon);
  } else {
    Default();
    DrawImage(this);
  }
}

IconHandle CRenderDlg::OnQueryDragIcon() { return m_hIcon; }

void CRenderDlg::OnCommand(int id, int code) {
  if (id == IDC_RENDER && code == kButtonClicked) {
    OnRenderButton();
  } else {
    CDialogBase::OnCommand(id, code);
  }
}

void CRenderDlg::OnRenderButton() {
  RenderImage();
  // Drawn at once rather than on the next paint message. The message in
  // progress is the click, so nothing is erased first: the new picture is
  // drawn over the old one and reaches the screen before this returns.
  OnPaint();
  // Now that it is seen, it may be heard of.
  NotifyPictureChanged();
}

std::optional<AccessiblePicture> CRenderDlg::OnGetAccessiblePicture() const {
  // The square DrawImage fills, and what the frame buffer holds.
  const ImageArea area = ImageAreaIn(GetClientRect(), GetDpi());
  std::optional<AccessiblePicture> picture = DescribePicture(GetImageContent(), area.side);
  if (picture) picture->rect = {area.left, area.top, area.left + area.side, area.top + area.side};
  return picture;
}
