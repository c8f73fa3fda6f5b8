#include "engine/platform/host.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <utility>
#endif

namespace hh::host {

#ifndef __EMSCRIPTEN__

void runFrames(std::function<bool()> frame, std::function<void()> finish) {
  while (frame()) {
  }
  finish();
}

bool pacesFrames() { return false; }
void answerPage(std::function<std::string()>, std::function<std::string()>) {}
bool takeHistoryBack() { return false; }
void keepHistoryEntry() {}
void leavePage() {}
void firstFrameShown() {}

#else

namespace {

std::function<bool()> gFrame;
std::function<void()> gFinish;
std::function<std::string()> gReport, gTrace;
std::string gAnswer;  // kept until the page's next question, which copies it first

EM_JS(void, tellPageOfError, (const char* message), {
  if (Module.onAbort) Module.onAbort(UTF8ToString(message));
});

// The page's own history entry, pushed once above the page's, and a count of the backs that
// popped it.
EM_JS(int, takeBacks, (), {
  if (!Module.handholdHistory) {
    Module.handholdHistory = {backs: 0};
    history.replaceState({handhold: 'page'}, '');
    history.pushState({handhold: 'game'}, '');
    addEventListener('popstate', function() { Module.handholdHistory.backs++; });
  }
  var backs = Module.handholdHistory.backs;
  Module.handholdHistory.backs = 0;
  return backs;
});

EM_JS(void, pushEntry, (), { history.pushState({handhold: 'game'}, ''); });
EM_JS(void, goBack, (), { history.back(); });
EM_JS(void, callFirstFrame, (), {
  if (Module.onFirstFrame) Module.onFirstFrame();
});

void oneFrame() {
  try {
    if (gFrame()) return;
    emscripten_cancel_main_loop();
    gFinish();
  } catch (const std::exception& e) {
    // As a desktop run ends on an error that escapes the frame.
    emscripten_cancel_main_loop();
    std::fprintf(stderr, "handhold: %s\n", e.what());
    tellPageOfError(e.what());
  }
}

const char* answer(const std::function<std::string()>& source) {
  gAnswer = source ? source() : std::string();
  return gAnswer.c_str();
}

}  // namespace

void runFrames(std::function<bool()> frame, std::function<void()> finish) {
  gFrame = std::move(frame);
  gFinish = std::move(finish);
  // 0: on the browser's animation frames. 1: leave the caller here, its locals alive.
  emscripten_set_main_loop(oneFrame, 0, 1);
}

bool pacesFrames() { return true; }

void answerPage(std::function<std::string()> report, std::function<std::string()> trace) {
  gReport = std::move(report);
  gTrace = std::move(trace);
}

bool takeHistoryBack() { return takeBacks() > 0; }
void keepHistoryEntry() { pushEntry(); }
void leavePage() { goBack(); }
void firstFrameShown() { callFirstFrame(); }

#endif

}  // namespace hh::host

#ifdef __EMSCRIPTEN__
// Asked by the page (Module.ccall): the closing line as it would read now, and the last
// frame's trace line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* handhold_report() { return hh::host::answer(hh::host::gReport); }
extern "C" EMSCRIPTEN_KEEPALIVE const char* handhold_trace() { return hh::host::answer(hh::host::gTrace); }
#endif
