// What the recording backend keeps across windows: the scripts queued for
// modal runs, the log of those runs and help requests.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "platform/recording/recording.h"
#include "resources.h"

class CRecorder {
 public:
  // Logs the start of a DoModal() and returns its index in the log.
  std::size_t BeginRun(int templateId);
  void SetInitResult(std::size_t run, bool result);
  void FinishRun(std::size_t run, std::optional<int> endCode);

  // The oldest script queued for the template; an empty one if there is none.
  recording::Script TakeScript(int templateId);

  void Queue(int templateId, recording::Script script);
  int Pending() const;
  const std::vector<recording::ModalRun>& Runs() const { return m_vRuns; }

  void CountHelp() { ++m_nHelp; }
  int HelpCount() const { return m_nHelp; }

  void SetUserLanguage(unsigned language) { m_nLanguage = language; }
  unsigned UserLanguage() const { return m_nLanguage; }

  void Reset();

 private:
  std::map<int, std::deque<recording::Script>> m_mapScripts;
  std::vector<recording::ModalRun> m_vRuns;
  int m_nHelp = 0;
  unsigned m_nLanguage = kResourceLanguage;
  int m_nDepth = 0;  // runs in progress
};

extern CRecorder g_recorder;
