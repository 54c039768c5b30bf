// Resource identifiers, shared by every backend (plain #defines, so that a
// Windows resource script can include this file as it stands).
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_RENDER_DIALOG 102
#define IDR_APPICON 128
#define IDC_RENDER 1000
#define IDM_ABOUTBOX 0x0010
