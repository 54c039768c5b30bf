// Resource identifiers, shared by every backend (plain #defines, so that a
// Windows resource script can include this file as it stands).
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_RENDER_DIALOG 102
// What a screen reader is told: the render dialog's picture by what it
// shows, the size it is shown at, and the name of the application icon.
#define IDS_PICTURE_PATTERN 103
#define IDS_PICTURE_SCENE 104
#define IDS_PICTURE_PATTERN_DESCRIPTION 105
#define IDS_PICTURE_SCENE_DESCRIPTION 106
#define IDS_PICTURE_SIZE 107
#define IDS_APPICON_NAME 108
// What a screen reader is told of a caption written in Japanese (a button's,
// a window's, a window-menu item's): its English words, for a listener of
// any other language, and where the caption runs kana against kanji or
// Latin letters, the same words spaced for speech, for a Japanese one.
#define IDS_SPOKEN_CANCEL 109
#define IDS_SPOKEN_CLOSE 110
#define IDS_SPOKEN_ABOUT_MENU 111
#define IDS_SPOKEN_ABOUT_TITLE 112
#define IDR_APPICON 128
#define IDC_RENDER 1000
#define IDM_ABOUTBOX 0x0010
