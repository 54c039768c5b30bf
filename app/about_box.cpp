/*
 * Binds the dialog to template IDD_ABOUTBOX; its behaviour comes from CDialogBase.
 */
#include "about_box.h"

#include "resource.h"

CAboutBox::CAboutBox() : CDialogBase(IDD_ABOUTBOX) {}
