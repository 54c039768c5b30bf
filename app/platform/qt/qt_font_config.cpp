#include "qt_font_config.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace {

CFontConfigStart* g_pStart = nullptr;  // the one in progress

}  // namespace

CFontConfigStart::CFontConfigStart() {
  try {
    // FcInit() loads the configuration that Qt's font database then finds
    // loaded.
    m_thread = std::thread([] { FcInit(); });
    g_pStart = this;
  } catch (const std::system_error&) {
  }
}

void CFontConfigStart::Wait() {
  if (m_thread.joinable()) m_thread.join();
  if (g_pStart == this) g_pStart = nullptr;
}

void FontConfigReady() {
  if (g_pStart) g_pStart->Wait();
}
