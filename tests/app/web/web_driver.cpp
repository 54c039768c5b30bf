// The contract tests' driver on the web backend, under node with a stand-in
// for the page (stand_in_page.js). The module's own modal loop runs the test:
// when the page has nothing queued it gives the innermost window the user's
// turn, a command no dialog handles, which reaches the application object
// here. Each script runs on a fiber of its own: it takes its turn, queues on
// the page what its user does and gives the loop back until its next turn,
// which comes once the loop has handled all of it (a modal run it opened
// included). The screen is the stand-in's canvas, the picture its element,
// the picture's events what its live region was told.
#include <emscripten/emscripten.h>
#include <emscripten/fiber.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "backend_driver.h"
#include "platform/dialog_core.h"
#include "platform/native_window.h"
#include "render_app.h"

// clang-format off
EM_JS(void, stand_in_take_turns_as, (int command), { Module.page.user.takeTurnsAs(command); });
EM_JS(void, stand_in_use_font, (int lettersWidth, int lineHeight), {
  Module.page.user.useFont(lettersWidth, lineHeight);
});
EM_JS(void, stand_in_script_ended, (), { Module.page.user.scriptEnded(); });
EM_JS(int, stand_in_innermost, (), { return Module.page.user.innermost(); });
EM_JS(int, stand_in_window_count, (), { return Module.page.user.windowCount(); });
EM_JS(int, stand_in_click, (int window, int control), { return Module.page.user.click(window, control); });
EM_JS(int, stand_in_press, (int window, int enter), { return Module.page.user.press(window, enter); });
EM_JS(int, stand_in_close_box, (int window), { return Module.page.user.closeBox(window); });
EM_JS(int, stand_in_sys_command, (int window, unsigned command), {
  return Module.page.user.sysCommand(window, command);
});
EM_JS(int, stand_in_right_click, (int window), { return Module.page.user.rightClick(window); });
EM_JS(int, stand_in_choose_menu_item, (int window, int index), {
  return Module.page.user.chooseMenuItem(window, index);
});
EM_JS(int, stand_in_resize, (int window, int width, int height), {
  return Module.page.user.resize(window, width, height);
});
EM_JS(int, stand_in_paint, (int window), { return Module.page.user.paint(window); });
EM_JS(int, stand_in_paint_screen, (int window, unsigned rgb), { return Module.page.user.paintScreen(window, rgb); });
EM_JS(void, stand_in_canvas_size, (int window, int* size), {
  const c = Module.page.user.canvas(window);
  HEAP32[size >> 2] = c.width;
  HEAP32[(size >> 2) + 1] = c.height;
});
// The canvas's R, G, B, A bytes as 0xRRGGBB words.
EM_JS(void, stand_in_canvas_pixels, (int window, unsigned* words), {
  const p = Module.page.user.canvas(window).pixels;
  for (let i = 0, w = words >> 2; i < p.length; i += 4, ++w) HEAPU32[w] = (p[i] << 16 | p[i + 1] << 8 | p[i + 2]) >>> 0;
});
// 0 where the page shows no picture; else its texts and its place, in CSS
// pixels, and the device pixels per CSS pixel.
EM_JS(int, stand_in_picture, (int window, char* name, char* description, int size, double* place), {
  const p = Module.page.user.picture(window);
  if (!p) return 0;
  stringToUTF8(p.name, name, size);
  stringToUTF8(p.description, description, size);
  [p.left, p.top, p.width, p.height, p.ratio].forEach((v, i) => { HEAPF64[(place >> 3) + i] = v; });
  return 1;
});
EM_JS(void, stand_in_menu, (int window, char* lines, int size), {
  stringToUTF8(Module.page.user.menu(window), lines, size);
});
EM_JS(void, stand_in_take_announced, (int window, char* lines, int size), {
  stringToUTF8(Module.page.user.takeAnnounced(window), lines, size);
});
// clang-format on

namespace {

// The user's turn: a command id that no template uses.
constexpr int kTurnCommand = 0x7E57;
constexpr std::size_t kTextSize = 4096;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text of a line of the page's menu: "-" for a separator, else what
// follows the command id and the tab.
std::string ItemText(const std::string& line) { return line == "-" ? line : line.substr(line.find('\t') + 1); }

class CWebDriver;

// Takes the user's turns for the driver; every other command goes on to
// the program's application object.
class CTurnApp final : public CAppBase {
 public:
  explicit CTurnApp(CWebDriver& driver) : m_driver(driver) {}
  bool InitInstance() override { return false; }
  void OnCommand(int id) override;

 private:
  CWebDriver& m_driver;
};

class CWebDriver final : public CBackendDriver {
 public:
  CWebDriver() : m_app(*this), m_mainAsyncStack(kAsyncStackSize) {
    emscripten_fiber_init_from_current_context(&m_main, m_mainAsyncStack.data(), m_mainAsyncStack.size());
    stand_in_take_turns_as(kTurnCommand);
    // The platform's stand-in base units, as where no font can be measured.
    stand_in_use_font(kDialogBaseUnitX * 52, kDialogBaseUnitY);
  }

  int Run(CDialogBase& dlg, Script script) override {
    m_pTopDialog = &dlg;
    m_topScript = std::move(script);
    const int code = dlg.DoModal();
    FinishEndedScripts();
    if (m_pTopDialog) ADD_FAILURE() << "the window never gave its user a turn";
    for (const auto& [templateId, scripts] : m_pending) {
      if (!scripts.empty()) ADD_FAILURE() << "no modal run of template " << templateId;
    }
    m_pTopDialog = nullptr;
    m_pending.clear();
    return code;
  }

  void WhenModal(int templateId, Script script) override { m_pending[templateId].push_back(std::move(script)); }

  // The user's turn in the innermost window, from its modal loop.
  void TakeTurn() {
    FinishEndedScripts();
    CDialogBase* active = core::ActiveDialog();
    if (!active) return;
    ScriptRun* run = RunOf(*active);
    if (!run) run = Start(*active);
    if (!run) {
      ADD_FAILURE() << "no script for the window of template " << active->TemplateId();
      active->EndDialog(-1);
    } else if (run->done) {
      if (!testing::Test::HasFatalFailure()) ADD_FAILURE() << "the script ended with its window still open";
      active->EndDialog(-1);
    } else {
      Resume(*run);
    }
  }

  void Press(CDialogBase& dlg, Key key) override {
    Act(dlg, [&](int w) { return stand_in_press(w, key == Key::kEnter); });
  }
  void Click(CDialogBase& dlg, int id) override { Act(dlg, [&](int w) { return stand_in_click(w, id); }); }
  void CloseBox(CDialogBase& dlg) override { Act(dlg, stand_in_close_box); }
  void SendSysCommand(CDialogBase& dlg, unsigned id) override {
    Act(dlg, [&](int w) { return stand_in_sys_command(w, id); });
  }
  void Resize(CDialogBase& dlg, int width, int height) override {
    Act(dlg, [&](int w) { return stand_in_resize(w, width, height); });
  }
  void Paint(CDialogBase& dlg) override { Act(dlg, stand_in_paint); }
  bool PaintMinimized(CDialogBase&) override { return false; }  // a page is never minimised

  std::vector<std::string> MenuTexts(CDialogBase& dlg) override {
    std::vector<std::string> texts;
    for (const std::string& line : OpenMenu(dlg)) texts.push_back(ItemText(line));
    if (const int w = PageId(dlg)) stand_in_choose_menu_item(w, -1);
    return texts;
  }

  void ChooseMenuItem(CDialogBase& dlg, const std::string& text) override {
    const std::vector<std::string> lines = OpenMenu(dlg);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] != "-" && ItemText(lines[i]) == text) {
        Act(dlg, [&](int w) { return stand_in_choose_menu_item(w, static_cast<int>(i)); });
        return;
      }
    }
    ADD_FAILURE() << "no item " << text;
    if (const int w = PageId(dlg)) stand_in_choose_menu_item(w, -1);
  }

  void PaintScreen(CDialogBase& dlg, std::uint32_t rgb) override {
    if (const int w = PageId(dlg)) stand_in_paint_screen(w, rgb);
  }

  std::vector<std::uint32_t> Screen(CDialogBase& dlg) override {
    const int w = PageId(dlg);
    if (!w) return {};
    int size[2];
    stand_in_canvas_size(w, size);
    const Rect client = dlg.GetClientRect();
    EXPECT_EQ(size[0], client.Width()) << "the canvas against the client area";
    EXPECT_EQ(size[1], client.Height()) << "the canvas against the client area";
    std::vector<std::uint32_t> words(static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]));
    stand_in_canvas_pixels(w, words.data());
    return words;
  }

  std::optional<AccessiblePicture> Picture(CDialogBase& dlg) override {
    const int w = PageId(dlg);
    std::string name(kTextSize, '\0');
    std::string description(kTextSize, '\0');
    double place[5];
    if (!w || !stand_in_picture(w, name.data(), description.data(), kTextSize, place)) return std::nullopt;
    const auto device = [&](double css) { return static_cast<int>(std::lround(css * place[4])); };
    const int left = device(place[0]);
    const int top = device(place[1]);
    return AccessiblePicture{name.c_str(), description.c_str(),
                             {left, top, left + device(place[2]), top + device(place[3])}};
  }

  std::vector<std::string> PictureEvents(CDialogBase& dlg) override {
    // The live region reads a change's new name, then its description.
    std::vector<std::string> events;
    const int w = PageId(dlg);
    if (!w) return events;
    std::string text(kTextSize, '\0');
    stand_in_take_announced(w, text.data(), kTextSize);
    const std::vector<std::string> lines = Lines(text.c_str());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!lines[i].empty()) events.push_back(i % 2 ? "description" : "name");
    }
    return events;
  }

  int OpenWindows() override { return stand_in_window_count(); }

 private:
  static constexpr std::size_t kCStackSize = 512 * 1024;
  static constexpr std::size_t kAsyncStackSize = 1024 * 1024;

  // A script and the fiber it runs on, for one modal run.
  struct ScriptRun {
    CWebDriver* driver;
    CDialogBase* dlg;
    int pageId;
    Script script;
    std::vector<char> cStack = std::vector<char>(kCStackSize);
    std::vector<char> asyncStack = std::vector<char>(kAsyncStackSize);
    emscripten_fiber_t fiber{};
    bool done = false;
  };

  static void Body(void* arg) {
    ScriptRun& run = *static_cast<ScriptRun*>(arg);
    // Nothing may leave a fiber's first frame, below which is only the
    // runtime's JavaScript.
    try {
      run.script(*run.dlg);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the script threw: " << e.what();
    }
    run.done = true;
    emscripten_fiber_swap(&run.fiber, &run.driver->m_main);  // never resumed
  }

  ScriptRun* Start(CDialogBase& dlg) {
    Script script;
    if (&dlg == m_pTopDialog) {
      script = std::move(m_topScript);
      m_pTopDialog = nullptr;
    } else if (auto it = m_pending.find(dlg.TemplateId()); it != m_pending.end() && !it->second.empty()) {
      script = std::move(it->second.front());
      it->second.pop_front();
    } else {
      return nullptr;
    }
    auto run = std::make_unique<ScriptRun>(ScriptRun{this, &dlg, stand_in_innermost(), std::move(script)});
    emscripten_fiber_init(&run->fiber, Body, run.get(), run->cStack.data(), run->cStack.size(),
                          run->asyncStack.data(), run->asyncStack.size());
    m_runs.push_back(std::move(run));
    return m_runs.back().get();
  }

  void Resume(ScriptRun& run) {
    m_pCurrent = &run;
    emscripten_fiber_swap(&m_main, &run.fiber);
    m_pCurrent = nullptr;
    if (run.done) stand_in_script_ended();
  }

  // The scripts whose last act ended their windows go on to their ends,
  // innermost first; an act of theirs now fails, as their windows are gone.
  void FinishEndedScripts() {
    while (!m_runs.empty() && !core::WindowOf(*m_runs.back()->dlg)) {
      if (!m_runs.back()->done) Resume(*m_runs.back());
      m_runs.pop_back();
    }
  }

  ScriptRun* RunOf(const CDialogBase& dlg) {
    for (auto& run : m_runs) {
      if (run->dlg == &dlg) return run.get();
    }
    return nullptr;
  }

  // The page's id of the running window of dlg; 0, with a failure, when it
  // has none.
  int PageId(const CDialogBase& dlg) {
    ScriptRun* run = RunOf(dlg);
    if (run && core::WindowOf(dlg)) return run->pageId;
    ADD_FAILURE() << "an act on a window that is not running";
    return 0;
  }

  // Does what the user does on the page, then gives the loop back until the
  // user's next turn, when the loop has handled it.
  template <typename Do>
  void Act(CDialogBase& dlg, Do act) {
    const int w = PageId(dlg);
    if (!w) return;
    if (!act(w)) {
      ADD_FAILURE() << "the page has nothing to take that act";
      return;
    }
    if (!m_pCurrent) {
      ADD_FAILURE() << "an act outside a script";
      return;
    }
    ScriptRun& run = *m_pCurrent;
    emscripten_fiber_swap(&run.fiber, &m_main);
  }

  // Opens the window menu with a right click and gives its lines.
  std::vector<std::string> OpenMenu(CDialogBase& dlg) {
    Act(dlg, stand_in_right_click);
    const int w = PageId(dlg);
    if (!w) return {};
    std::string lines(kTextSize, '\0');
    stand_in_menu(w, lines.data(), kTextSize);
    return Lines(lines.c_str());
  }

  CTurnApp m_app;
  std::vector<char> m_mainAsyncStack;
  emscripten_fiber_t m_main{};
  std::vector<std::unique_ptr<ScriptRun>> m_runs;  // innermost last
  ScriptRun* m_pCurrent = nullptr;                 // the run whose fiber runs
  CDialogBase* m_pTopDialog = nullptr;             // the dialog of Run() until its script starts
  Script m_topScript;
  std::map<int, std::deque<Script>> m_pending;
};

void CTurnApp::OnCommand(int id) {
  if (id == kTurnCommand) {
    m_driver.TakeTurn();
  } else {
    g_app.OnCommand(id);
  }
}

}  // namespace

CBackendDriver& Driver() {
  static CWebDriver driver;
  return driver;
}
