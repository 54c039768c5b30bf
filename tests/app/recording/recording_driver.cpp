// The contract tests' driver on the recording backend: the user's input is
// the backend's scripted messages, the screen its last presentation.
#include <algorithm>
#include <stdexcept>

#include "backend_driver.h"
#include "platform/dialog_core.h"
#include "platform/recording/recording.h"

namespace {

// Turns the contract tests' actions into calls on the recording backend, most of them passed
// straight on. The rest bridge a difference: keys and menu texts become the ids and positions the
// backend takes, and screen words lose their top byte. The one piece of state is how many picture
// changes were already handed out, which Run() sets back before it queues the script and opens the
// dialog.
class CRecordingDriver final : public CBackendDriver {
 public:
  int Run(CDialogBase& dlg, Script script) override {
    m_nPictureChangesSeen = 0;  // a new window, a new record
    recording::OnModal(dlg.TemplateId(), std::move(script));
    return dlg.DoModal();
  }

  // Queues a script without opening anything, for a dialog that other code will run. The count of
  // changes seen stays as it is.
  void WhenModal(int templateId, Script script) override {
    recording::OnModal(templateId, std::move(script));
  }

  void Press(CDialogBase& dlg, Key key) override {
    // The dialog manager's keys: Enter is the default button, Esc Cancel.
    recording::Click(dlg, key == Key::kEnter ? DefaultButton(dlg) : kIdCancel);
  }

  void Click(CDialogBase& dlg, int id) override { recording::Click(dlg, id); }

  void CloseBox(CDialogBase& dlg) override { recording::SysCommand(dlg, kSysClose); }

  // One entry for each item, separators as "-", so a text's index is also its item's position in
  // the menu. Without a system menu the list is empty.
  std::vector<std::string> MenuTexts(CDialogBase& dlg) override {
    std::vector<std::string> texts;
    const CMenu* menu = core::EventsOf(dlg)->SystemMenu();
    if (!menu) return texts;
    for (const MenuItem& item : menu->Items()) texts.push_back(item.flags & kMenuSeparator ? "-" : item.text);
    return texts;
  }

  // The first item with that text is taken; with no menu or no match it throws.
  void ChooseMenuItem(CDialogBase& dlg, const std::string& text) override {
    const std::vector<std::string> texts = MenuTexts(dlg);
    const auto it = std::find(texts.begin(), texts.end(), text);
    if (it == texts.end()) throw std::logic_error("no such item: " + text);
    recording::ChooseSystemMenuItem(dlg, static_cast<std::size_t>(it - texts.begin()));
  }

  void SendSysCommand(CDialogBase& dlg, unsigned id) override { recording::SysCommand(dlg, id); }

  void Resize(CDialogBase& dlg, int width, int height) override { recording::Resize(dlg, width, height); }

  // Adds the opaque top byte that screen words carry; Screen() takes it off again, so 0x0000FF is
  // stored as 0xFF0000FF and read back as 0x0000FF.
  void PaintScreen(CDialogBase& dlg, std::uint32_t rgb) override { recording::PaintScreen(dlg, 0xFF000000u | rgb); }

  void Paint(CDialogBase& dlg) override { recording::Paint(dlg); }

  int OpenWindows() override { return recording::OpenWindows(); }

  // The window must be iconic before the paint, and it stays so afterwards.
  bool PaintMinimized(CDialogBase& dlg) override {
    recording::SetIconic(dlg, true);
    recording::Paint(dlg);
    return true;
  }

  // With the top byte gone, a blank word and opaque black both read as 0.
  std::vector<std::uint32_t> Screen(CDialogBase& dlg) override {
    std::vector<std::uint32_t> words = recording::Screen(dlg);
    for (std::uint32_t& word : words) word &= 0xFFFFFFu;
    return words;
  }

  std::optional<AccessiblePicture> Picture(CDialogBase& dlg) override { return recording::Picture(dlg); }

  // Gives just the changes since the last call. A change with both bits adds two strings, name
  // first.
  std::vector<std::string> PictureEvents(CDialogBase& dlg) override {
    const std::vector<recording::PictureChange>& all = recording::Record(dlg).pictureChanges;
    std::vector<std::string> events;
    for (std::size_t i = m_nPictureChangesSeen; i < all.size(); ++i) {
      if (all[i].changes & CNativeWindow::kPictureName) events.push_back("name");
      if (all[i].changes & CNativeWindow::kPictureDescription) events.push_back("description");
    }
    m_nPictureChangesSeen = all.size();
    return events;
  }

 private:
  static int DefaultButton(const CDialogBase& dlg) {
    for (const ControlTemplate& ctl : FindDialogTemplate(dlg.TemplateId())->controls) {
      if (ctl.kind == ControlKind::DefPushButton) return ctl.id;
    }
    throw std::logic_error("the dialog has no default button");
  }

  std::size_t m_nPictureChangesSeen = 0;  // of the window of the current Run()
};

}  // namespace

// Built on the first call and shared by all callers, so its count outlives a test until the next
// Run().
CBackendDriver& Driver() {
  static CRecordingDriver driver;
  return driver;
}
