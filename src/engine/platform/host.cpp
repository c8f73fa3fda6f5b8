// In this file: where a browser touch falls in a frame (both builds); the desktop's host (next
// to nothing); the browser's: the page's hooks, the frame loop, history and hiding, the safe
// area, saves and sounds, the page's own touches with their browser times; the page's questions.
#include "engine/platform/host.h"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "engine/platform/app_identity.h"
#else
#include "engine/platform/sdl_library.h"
#endif

namespace hh::host {

float frameTimeOfWall(double wallMs, double startMs, double endMs, float frameSeconds) {
  if (!(endMs > startMs)) return frameSeconds;
  const double share = std::clamp((wallMs - startMs) / (endMs - startMs), 0.0, 1.0);
  return static_cast<float>(share * frameSeconds);
}

#ifndef __EMSCRIPTEN__

void runFrames(std::function<bool()> frame, std::function<void()> finish) {
  while (frame()) {
  }
  finish();
}

void answerPage(std::function<std::string()>, std::function<std::string()>) {}
bool takeHistoryBack() {
  return false;
}
bool takePageHidden() {
  return false;
}
bool pageSafeArea(float*, float&) {
  return false;
}
bool backDone(bool handled) {
  return handled;
}
void filesChanged() {}
void filePutAside(const std::string&) {}
bool shareFragment(const std::string& fragment) {
  // A window's clipboard; a run that never opened SDL (headless) has none.
  return sdl::opened() && sdl::api().SetClipboardText(fragment.c_str()) == 0;
}
bool soundsArriving() {
  return false;
}
bool savesStoring() {
  return false;
}
std::vector<PageTouch> takePageTouches() {
  return {};
}
double pageClockMs() {
  return 0;
}

#else

namespace {

std::function<bool()> gFrame;
std::function<void()> gFinish;
std::function<std::string()> gReport, gTrace;
std::string gAnswer;  // kept until the page's next question, which copies it first
bool gFirstFrameShown = false;
bool gBackFromHistory = false;

// Every function of the page the game calls (Module.NAME), named here and nowhere else.
enum class PageHook { FirstFrame, GameEnd, Abort, FilesChanged, FilePutAside, ShareClimb };
constexpr const char* kPageHooks[] = {"onFirstFrame",   "onGameEnd",      "onAbort",
                                      "onFilesChanged", "onFilePutAside", "onShareClimb"};

// clang-format off: the body is JavaScript, kept as written
EM_JS(void, callPageHook, (const char* name, const char* text), {
  var hook = Module[UTF8ToString(name)];
  if (hook) hook(UTF8ToString(text));
});
// clang-format on

void tellPage(PageHook hook, const char* text = "") {
  callPageHook(kPageHooks[static_cast<int>(hook)], text);
}

// The page's own history entry, pushed once above the page's, and a count of the backs that
// popped it.
// clang-format off
EM_JS(int, takeBacks, (), {
  if (!Module.handholdHistory) {
    Module.handholdHistory = {backs: 0};
    history.replaceState({handhold: "page"}, "");
    history.pushState({handhold: "game"}, "");
    addEventListener("popstate", function() { Module.handholdHistory.backs++; });
  }
  var backs = Module.handholdHistory.backs;
  Module.handholdHistory.backs = 0;
  return backs;
});
// clang-format on

// Counts the times the page was hidden or put away, from the first question on.
// clang-format off
EM_JS(int, takeHides, (), {
  if (!Module.handholdHides) {
    Module.handholdHides = {count: 0};
    document.addEventListener("visibilitychange", function() {
      if (document.visibilityState === "hidden") Module.handholdHides.count++;
    });
    addEventListener("pagehide", function() { Module.handholdHides.count++; });
  }
  var count = Module.handholdHides.count;
  Module.handholdHides.count = 0;
  return count;
});
// clang-format on

// clang-format off
EM_JS(void, pushEntry, (), { history.pushState({handhold: "game"}, ""); });
// clang-format on
// clang-format off
EM_JS(void, goBack, (), { history.back(); });
// clang-format on

void oneFrame() {
  try {
    if (gFrame()) {
      if (!gFirstFrameShown) {
        gFirstFrameShown = true;
        tellPage(PageHook::FirstFrame);
      }
      return;
    }
    emscripten_cancel_main_loop();
    gFinish();
    tellPage(PageHook::GameEnd);
  } catch (const std::exception& e) {
    // As a desktop run ends on an error that escapes the frame.
    emscripten_cancel_main_loop();
    std::fprintf(stderr, "%s: %s\n", app::name().c_str(), e.what());
    tellPage(PageHook::Abort, e.what());
  }
}

const char* answer(const std::function<std::string()>& source) {
  gAnswer = source ? source() : std::string();
  return gAnswer.c_str();
}

}  // namespace

// The page asks for frames one after another instead of once per display frame (for measuring
// the game's own speed: ?back-to-back).
// clang-format off
EM_JS(int, pageWantsBackToBack, (), { return Module.handholdBackToBack ? 1 : 0; });
// clang-format on

void runFrames(std::function<bool()> frame, std::function<void()> finish) {
  gFrame = std::move(frame);
  gFinish = std::move(finish);
  // 0: on the browser's animation frames. 0 (no simulated infinite loop): main returns and
  // the runtime stays alive, so the callers' objects must outlive this call.
  emscripten_set_main_loop(oneFrame, 0, 0);
  if (pageWantsBackToBack()) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
}

void answerPage(std::function<std::string()> report, std::function<std::string()> trace) {
  gReport = std::move(report);
  gTrace = std::move(trace);
}

bool takeHistoryBack() {
  bool back = takeBacks() > 0;
  if (back) gBackFromHistory = true;
  return back;
}

bool takePageHidden() {
  return takeHides() > 0;
}

// Two probe elements padded by the safe-area insets, one by the top and left, one by the
// right and bottom, so that any inset that changes changes a probe's size; the page's own
// styles are left alone. Their style is read again only after a probe's size or the pixel
// ratio changed: computed every frame, it cost a playing frame about 0.15 ms.
// clang-format off
EM_JS(void, readSafeArea, (float* out), {
  var area = Module.handholdSafeArea;
  if (!area) {
    var probe = function(padding) {
      var p = document.createElement("div");
      p.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;padding:" + padding;
      document.body.appendChild(p);
      return p;
    };
    area = Module.handholdSafeArea = {
      topLeft: probe("env(safe-area-inset-top) 0 0 env(safe-area-inset-left)"),
      bottomRight: probe("0 env(safe-area-inset-right) env(safe-area-inset-bottom) 0"),
      stale: true, watched: false, values: [0, 0, 0, 0, 1]
    };
    if (typeof ResizeObserver === "function") {
      var watch = new ResizeObserver(function() { area.stale = true; });
      watch.observe(area.topLeft, {box: "border-box"});
      watch.observe(area.bottomRight, {box: "border-box"});
      area.watched = true;
    }
  }
  var ratio = window.devicePixelRatio || 1;
  if (area.stale || !area.watched || area.values[4] !== ratio) {
    area.stale = false;
    var topLeft = getComputedStyle(area.topLeft), bottomRight = getComputedStyle(area.bottomRight);
    var px = function(v) { var n = parseFloat(v); return isFinite(n) && n > 0 ? n : 0; };
    area.values = [px(topLeft.paddingLeft), px(topLeft.paddingTop), px(bottomRight.paddingRight),
                   px(bottomRight.paddingBottom), ratio];
  }
  for (var i = 0; i < 5; i++) HEAPF32[(out >> 2) + i] = area.values[i];
});
// clang-format on

bool pageSafeArea(float insets[4], float& devicePixelRatio) {
  float v[5] = {0, 0, 0, 0, 1};
  readSafeArea(v);
  for (int i = 0; i < 4; ++i) insets[i] = v[i];
  devicePixelRatio = v[4];
  return true;
}

bool backDone(bool handled) {
  const bool fromHistory = std::exchange(gBackFromHistory, false);
  if (fromHistory) {
    if (handled)
      pushEntry();
    else
      goBack();
  }
  return true;
}

void filesChanged() {
  tellPage(PageHook::FilesChanged);
}

void filePutAside(const std::string& path) {
  tellPage(PageHook::FilePutAside, path.c_str());
}

bool shareFragment(const std::string& fragment) {
  tellPage(PageHook::ShareClimb, fragment.c_str());
  return true;
}

// clang-format off
EM_JS(int, soundsIn, (), { return window.handhold && window.handhold.soundsLoaded ? 1 : 0; });
// clang-format on

bool soundsArriving() {
  return !soundsIn();
}

// clang-format off
EM_JS(int, savesInFlight, (), { return window.handhold ? window.handhold.savesPending : 0; });
// clang-format on

bool savesStoring() {
  return savesInFlight() > 0;
}

namespace {

std::vector<PageTouch> gTouches;
bool gTouchesTaken = false;

// In place of the input library's: each touch keeps the browser's time. Every touch event but
// touchcancel (which cannot be) is cancelled, so the page neither scrolls nor zooms nor makes
// mouse events of it.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
  double width = 0, height = 0;
  emscripten_get_element_css_size("#canvas", &width, &height);
  const PageTouch::Kind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? PageTouch::Kind::Start
                               : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? PageTouch::Kind::Move
                               : type == EMSCRIPTEN_EVENT_TOUCHEND  ? PageTouch::Kind::End
                                                                    : PageTouch::Kind::Cancel;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    gTouches.push_back({kind, t.identifier, width > 0 ? static_cast<float>(t.targetX / width) : 0,
                        height > 0 ? static_cast<float>(t.targetY / height) : 0, e->timestamp});
  }
  // A page that was never read from (no window) must not hold touches for ever.
  if (gTouches.size() > 4096) gTouches.erase(gTouches.begin(), gTouches.begin() + 2048);
  return type != EMSCRIPTEN_EVENT_TOUCHCANCEL;
}

}  // namespace

std::vector<PageTouch> takePageTouches() {
  if (!gTouchesTaken) {
    gTouchesTaken = true;
    // A null callback removes the input library's handlers for the event; then ours.
    emscripten_set_touchstart_callback("#canvas", nullptr, 0, nullptr);
    emscripten_set_touchmove_callback("#canvas", nullptr, 0, nullptr);
    emscripten_set_touchend_callback("#canvas", nullptr, 0, nullptr);
    emscripten_set_touchcancel_callback("#canvas", nullptr, 0, nullptr);
    emscripten_set_touchstart_callback("#canvas", nullptr, 0, onTouch);
    emscripten_set_touchmove_callback("#canvas", nullptr, 0, onTouch);
    emscripten_set_touchend_callback("#canvas", nullptr, 0, onTouch);
    emscripten_set_touchcancel_callback("#canvas", nullptr, 0, onTouch);
  }
  return std::exchange(gTouches, {});
}

double pageClockMs() {
  return emscripten_get_now();
}

#endif

}  // namespace hh::host

#ifdef __EMSCRIPTEN__
// Asked by the page (Module.ccall): the closing line as it would read now, and the trace line
// of the frame just run.
extern "C" EMSCRIPTEN_KEEPALIVE const char* handhold_report() {
  return hh::host::answer(hh::host::gReport);
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* handhold_trace() {
  return hh::host::answer(hh::host::gTrace);
}
#endif
