/*
 * One process-wide object holds the script queues and the run log, and the functions in namespace
 * recording forward to it. BeginRun() hands out the index that SetInitResult() and FinishRun()
 * take, and each BeginRun() needs its FinishRun(), or m_nDepth stays above 0 and Reset() throws.
 */
#include "recorder.h"

#include <stdexcept>

#include "platform/dialog_core.h"

CRecorder g_recorder;

std::size_t CRecorder::BeginRun(int templateId) {
  // The depth is read before it grows: an outermost run logs 0, one begun inside it 1.
  m_vRuns.push_back({templateId, m_nDepth, false, std::nullopt, false});
  ++m_nDepth;
  // An index stays valid when a nested run's push_back moves the entries; a reference would not.
  return m_vRuns.size() - 1;
}

void CRecorder::SetInitResult(std::size_t run, bool result) { m_vRuns.at(run).initResult = result; }

void CRecorder::FinishRun(std::size_t run, std::optional<int> endCode) {
  recording::ModalRun& r = m_vRuns.at(run);
  r.endCode = endCode;
  r.finished = true;
  --m_nDepth;
}

recording::Script CRecorder::TakeScript(int templateId) {
  auto it = m_mapScripts.find(templateId);
  // A queue whose scripts are used up stays in the map, so both cases mean none.
  if (it == m_mapScripts.end() || it->second.empty()) return {};
  recording::Script script = std::move(it->second.front());
  it->second.pop_front();
  return script;
}

void CRecorder::Queue(int templateId, recording::Script script) {
  // TakeScript() returns an empty script for "none queued", so a queued one would look the same.
  if (!script) throw std::logic_error("recording: an empty script was queued");
  m_mapScripts[templateId].push_back(std::move(script));
}

int CRecorder::Pending() const {
  int n = 0;
  for (const auto& [id, queue] : m_mapScripts) n += static_cast<int>(queue.size());
  return n;
}

void CRecorder::Reset() {
  // A run in progress would finish into a log that no longer holds it.
  if (m_nDepth != 0) throw std::logic_error("recording: Reset() inside a modal run");
  m_mapScripts.clear();
  m_vRuns.clear();
  core::ClearStringOverrides();
  m_nHelp = 0;
  m_nLanguage = kResourceLanguage;
}

namespace recording {

void OnModal(int templateId, Script script) { g_recorder.Queue(templateId, std::move(script)); }

int PendingScripts() { return g_recorder.Pending(); }

const std::vector<ModalRun>& Runs() { return g_recorder.Runs(); }

int HelpRequests() { return g_recorder.HelpCount(); }

void SetUserLanguage(unsigned language) { g_recorder.SetUserLanguage(language); }

void Reset() { g_recorder.Reset(); }

}  // namespace recording
