// Fontconfig's start, out of the window's way. The first font Qt asks for
// makes fontconfig read its configuration and its caches, about 3 ms; a
// dialog asks for its font before its window can show, since it is laid
// out in the font's units. Begun in a thread of its own as soon as the
// QApplication exists, that time passes while the program asks the
// accessibility service, makes its scene and its first window's controls.
//
// Not begun before the QApplication, beside the toolkit's own start: that
// slows the toolkit's start by as much (its libraries are loaded then, and
// every change to the process's mappings stops the other thread's
// processor), and Qt changes the environment and the C locale there, which
// fontconfig reads. Nothing changes the environment while the thread runs:
// the program's own changes wait for it (FontConfigReady()).
#pragma once

#include <thread>

class CFontConfigStart {
 public:
  // Starts fontconfig in a thread; where no thread can be made, Qt starts
  // it when it first needs it, as it would anyway. One at a time.
  CFontConfigStart();
  ~CFontConfigStart() { Wait(); }
  CFontConfigStart(const CFontConfigStart&) = delete;
  CFontConfigStart& operator=(const CFontConfigStart&) = delete;

  // Returns once fontconfig has started.
  void Wait();

 private:
  std::thread m_thread;
};

// Waits for the CFontConfigStart in progress, if any. Call before the
// first font is asked for (Qt's own start of fontconfig would otherwise
// read it all again beside the thread's) and before any change to the
// environment.
void FontConfigReady();
