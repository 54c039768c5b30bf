// The application-wide part of the platform: start-up, resources, metrics
// and help, with no toolkit behind them.
#include <cstdio>
#include <map>
#include <span>

#include "platform/platform.h"
#include "recorder.h"
#include "resources.h"

struct IconResource {
  int id;
  std::span<const std::byte> bytes;  // the .ico file
};

void CAppBase::OnHelp() { g_recorder.CountHelp(); }

IconHandle CAppBase::LoadIcon(int id) const {
  // Entries of a map keep their addresses, so a handle stays valid and the
  // same for every load of its icon.
  static std::map<int, IconResource> icons;
  if (auto it = icons.find(id); it != icons.end()) return &it->second;
  const std::span<const std::byte> bytes = FindIcon(id);
  if (bytes.empty()) return nullptr;
  return &icons.emplace(id, IconResource{id, bytes}).first->second;
}

int RunApplication(int, char**) {
  CAppBase* app = CAppBase::Get();
  if (!app) {
    std::fputs("pelora: no application object\n", stderr);
    return 1;
  }
  // There is no display to open and no event loop beyond the modal runs.
  app->InitInstance();
  return 0;
}

std::string LoadResString(int id) {
  if (const std::string* text = g_recorder.FindOverride(id)) return *text;
  return std::string(FindString(id));
}

int GetSystemMetric(int index) {
  switch (index) {
    case kMetricIconWidth:
    case kMetricIconHeight:
      return recording::kIconSide;
    default:
      return 0;
  }
}

std::vector<MenuItem> recording::PlatformMenuItems() {
  return {{kMenuString, kSysClose, "閉じる(&C)"}};
}
