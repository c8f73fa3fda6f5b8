// Pointer hit tests across canvases, and press/release/click delivery, headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/ui.h"
#include "support/pointer_feed.h"

namespace hh {
namespace {

// Builds small canvases of images and buttons in a world, then checks them in two ways. hit() asks
// the ray-caster directly which graphic lies under a point, with no frame run. The other way feeds
// pointer input and runs a frame, after which the triggers' callbacks have written to the journal,
// whose order is compared with the expected one. Input has to be fed before or during the frame
// that is to deliver it, and the journal is cleared between cases that share a world.
class UiEventsTest : public ::testing::Test {
 protected:
  UiEventsTest() {
    world.screen() = {540, 1080};
    log::setEcho(false);
    log::clear();
  }
  // Echo is global to the process, so it is put back for the tests that run after this one.
  ~UiEventsTest() override { log::setEcho(true); }

  // On the fixture's world, or another one.
  Canvas& canvas(int sortingOrder, bool raycaster = true, World* in = nullptr) {
    // The order is part of the name, so two canvases of equal order in one world share a name;
    // findObject could not tell them apart.
    SceneObject& o = (in ? *in : world).createObject("Canvas" + std::to_string(sortingOrder));
    Canvas& c = o.addComponent<Canvas>();
    c.sortingOrder = sortingOrder;
    // Without this component the canvas still exists, but its graphics take no hits.
    if (raycaster) o.addComponent<GraphicRaycaster>();
    return c;
  }
  // An image with its lower-left corner at (x, y) pixels on a 1:1 canvas.
  Image& image(Component& parent, const std::string& name, Rect r) {
    SceneObject& o = parent.world().createObject(name);
    o.transform().setParent(&parent.transform(), false);
    Image& img = o.addComponent<Image>();
    RectTransform& rt = img.rectTransform();
    // With anchors and pivot all at the lower-left corner, anchoredPosition is the corner's offset
    // in the parent and sizeDelta the full size: {100, 100, 200, 200} covers 100 to 300 on both
    // axes. Under an image parent, the offset counts from that image's corner.
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0, 0};
    rt.anchoredPosition = {r.x, r.y};
    rt.sizeDelta = {r.width, r.height};
    return img;
  }
  // A button whose trigger notes "<name>:<event>" in the journal.
  EventTrigger& button(Image& img) {
    EventTrigger& t = img.object().addComponent<EventTrigger>();
    std::string name = img.object().name();
    // One entry for each event type, so the journal shows which events came and in what order, not
    // just that the button reacted.
    for (EventType type : {EventType::PointerDown, EventType::PointerUp, EventType::PointerClick}) {
      auto e = std::make_shared<EventTrigger::Entry>();
      e->eventID = type;
      const char* label = type == EventType::PointerDown ? "down"
                          : type == EventType::PointerUp ? "up"
                                                         : "click";
      // The name and label are captured by value because they are locals of this function; the
      // journal is reached through the fixture, which must outlive the button's last event.
      e->callback.push_back(
          [this, name, label](const PointerEventData&) { journal.push_back(name + ":" + label); });
      t.triggers.push_back(e);
    }
    return t;
  }
  // One frame with the pointer at p.
  void frame(Vec2 p, bool held, bool pressed, bool released, World* in = nullptr) {
    // The input goes to the same world that is then stepped; feeding one world and stepping
    // another would deliver nothing.
    World& w = in ? *in : world;
    hh::test::feedFinger(w.pointer(), p, held, pressed, released);
    w.frame(1.0f / 60);
  }
  // Two frames: the press with the finger held, then the release with it lifted. A tap inside a
  // single frame is fed by calling frame() with both flags set.
  void tap(Vec2 down, Vec2 up) {
    frame(down, true, true, false);
    frame(up, false, false, true);
  }
  std::string hit(Vec2 p) {
    Graphic* g = ui::raycast(world, p);
    return g ? g->object().name() : "none";
  }

  World world;
  std::vector<std::string> journal;
};

// The panel overlaps the upper right of LowTop: LowTop spans 100 to 300 and HighPanel 200 to 400,
// so (250, 250) lies in all three images and the answer there shows which one wins.
TEST_F(UiEventsTest, TopmostCanvasUnderThePointerTakesTheHit) {
  Canvas& low = canvas(0);
  Canvas& high = canvas(10);
  image(low, "LowBig", {0, 0, 540, 1080});
  image(low, "LowTop", {100, 100, 200, 200});  // drawn after LowBig in the same canvas
  Image& panel = image(high, "HighPanel", {200, 200, 200, 200});
  struct Case {
    Vec2 p;
    const char* expected;
  };
  // (350, 350) is in the panel but outside LowTop, and (399, 201) is one pixel inside two of the
  // panel's edges.
  const Case cases[] = {
      {{50, 50}, "LowBig"},      {{150, 150}, "LowTop"}, {{250, 250}, "HighPanel"},
      {{350, 350}, "HighPanel"}, {{450, 450}, "LowBig"}, {{399, 201}, "HighPanel"},
  };
  for (const Case& k : cases) EXPECT_EQ(hit(k.p), k.expected) << k.p.x << "," << k.p.y;

  // Not a target, an invisible one, a disabled canvas, a canvas without a ray-caster.
  panel.setRaycastTarget(false);
  // A graphic that is no target lets the hit fall through to the next one below, here on another
  // canvas.
  EXPECT_EQ(hit({250, 250}), "LowTop");
  panel.setRaycastTarget(true);
  panel.setColor({0, 0, 0, 0});
  // Zero alpha does not take a graphic out of the hit test; only the target flag does.
  EXPECT_EQ(hit({250, 250}), "HighPanel");
  high.setEnabled(false);
  EXPECT_EQ(hit({250, 250}), "LowTop");
  high.setEnabled(true);
  high.object().getComponent<GraphicRaycaster>()->setEnabled(false);
  EXPECT_EQ(hit({250, 250}), "LowTop");
  // Sorting order, not creation order, decides.
  high.object().getComponent<GraphicRaycaster>()->setEnabled(true);
  // The panel's canvas was created last, yet at order -1 it lies below the canvas of order 0.
  high.sortingOrder = -1;
  EXPECT_EQ(hit({250, 250}), "LowTop");
  EXPECT_EQ(hit({350, 350}), "LowBig");  // the full-screen image now covers the panel
  // x = 600 is past the 540-pixel width of LowBig, so no image is there.
  EXPECT_EQ(hit({600, 600}), "none");
}

TEST_F(UiEventsTest, ACanvasSwitchedOffInItsFileTakesNoHitsUntilEnabled) {
  // The template names its components by type string, so the types are registered before it is
  // parsed and instantiated.
  registerUiComponents();
  auto t = assets::parseTemplate(R"({"objects": [{"name": "Overlay",
      "components": [{"type": "Canvas", "sortingOrder": 5, "enabled": false}, {"type": "GraphicRaycaster"}],
      "children": [{"name": "Cover", "components": [{"type": "Image", "raycastTarget": true},
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}]}]}]})",
                                 "overlay.json");
  assets::instantiateAll(world, *t);
  EXPECT_EQ(hit({10, 10}), "none");
  // Only the canvas was off; its ray-caster and image were enabled all along, so this one switch
  // is enough.
  world.findObject("Overlay")->getComponent<Canvas>()->setEnabled(true);
  EXPECT_EQ(hit({10, 10}), "Cover");
  // Anchors from 0 to 1 with no size delta stretch the cover over the whole 540 by 1080 screen, so
  // a point near the far corner hits it too.
  EXPECT_EQ(hit({530, 1070}), "Cover");
}

// A spans x from 0 to 200 and B from 300 to 500. The release goes to the trigger that took the
// press, wherever the finger is by then; the click follows only if the finger is still over that
// trigger.
TEST_F(UiEventsTest, AClickIsAPressAndAReleaseOnTheSameTrigger) {
  Canvas& c = canvas(0);
  button(image(c, "A", {0, 0, 200, 200}));
  button(image(c, "B", {300, 0, 200, 200}));
  struct Case {
    const char* what;
    Vec2 down, up;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"press and release on A", {50, 50}, {60, 60}, {"A:down", "A:up", "A:click"}},
      {"press on A, release on B", {50, 50}, {350, 50}, {"A:down", "A:up"}},
      {"press on B, release on A", {350, 50}, {50, 50}, {"B:down", "B:up"}},
      {"press on nothing, release on A", {250, 500}, {50, 50}, {}},
      {"press on A, drag off, release on nothing", {50, 50}, {250, 500}, {"A:down", "A:up"}},
  };
  for (const Case& k : cases) {
    // The world is shared by the cases, and each tap ends its own press, so only the journal needs
    // resetting.
    journal.clear();
    tap(k.down, k.up);
    EXPECT_EQ(journal, k.expected) << k.what;
  }
  // Holding between press and release changes nothing; the click comes on the release frame.
  journal.clear();
  // The finger travels from (50, 50) to (90, 90) while held, but stays on A, so the movement does
  // not cost the click.
  frame({50, 50}, true, true, false);
  frame({80, 80}, true, false, false);
  frame({90, 90}, true, false, false);
  EXPECT_EQ(journal, (std::vector<std::string>{"A:down"}));
  frame({90, 90}, false, false, true);
  EXPECT_EQ(journal, (std::vector<std::string>{"A:down", "A:up", "A:click"}));
  // A tap within one frame still clicks once.
  journal.clear();
  // Held is false because the finger is already up when the frame ends; the press and release
  // flags alone carry the tap.
  frame({350, 50}, false, true, true);
  EXPECT_EQ(journal, (std::vector<std::string>{"B:down", "B:up", "B:click"}));
}

// Each event at its own position and in order: two taps inside one frame click each button once,
// and a touch the system cancels lets go of its button without a click.
TEST_F(UiEventsTest, TheFramesEventsAreDeliveredInOrderAndACancelDoesNotClick) {
  Canvas& c = canvas(0);
  button(image(c, "A", {0, 0, 200, 200}));
  button(image(c, "B", {300, 0, 200, 200}));
  using K = PointerEvent::Kind;
  struct Case {
    const char* what;
    std::vector<PointerEvent> events;
    std::vector<std::string> expected;
  } cases[] = {
      {"a tap on A then one on B",
       {{K::Down, {50, 50}, 0.001f},
        {K::Up, {50, 50}, 0.004f},
        {K::Down, {350, 50}, 0.008f},
        {K::Up, {350, 50}, 0.012f}},
       {"A:down", "A:up", "A:click", "B:down", "B:up", "B:click"}},
      {"a press on A, cancelled",
       {{K::Down, {50, 50}, 0.001f}, {K::Cancel, {50, 50}, 0.01f}},
       {"A:down", "A:up"}},
      {"a press on A, moved onto B and lifted",
       {{K::Down, {50, 50}, 0}, {K::Move, {350, 50}, 0.005f}, {K::Up, {350, 50}, 0.01f}},
       {"A:down", "A:up"}},
  };
  // In the last case the finger is over B when it lifts, yet B hears nothing: the press belongs to
  // A, which gets the up without a click.
  for (const Case& k : cases) {
    journal.clear();
    FrameHooks hooks;
    // The events are added one by one from the input hook, since feedFinger describes one finger
    // state and could not give two taps in a frame. The hook borrows the case by reference, which
    // holds because it runs inside the frame() call below.
    hooks.input = [&](World& w) {
      for (const PointerEvent& e : k.events) w.pointer().add(e);
    };
    world.frame(1.0f / 60, hooks);
    EXPECT_EQ(journal, k.expected) << k.what;
  }
}

TEST_F(UiEventsTest, AnOverlayAboveBlocksClicksBelowEvenWhenTransparent) {
  Canvas& game = canvas(0);
  button(image(game, "Retry", {0, 0, 200, 200}));
  Canvas& fade = canvas(100);
  Image& cover = image(fade, "Cover", {0, 0, 540, 1080});
  cover.rectTransform().stretchToParent();
  cover.setColor({0, 0, 0, 0});
  tap({50, 50}, {50, 50});
  // The cover has no trigger of its own or on its canvas, and the press still does not pass
  // through to Retry: the topmost hit decides, whether or not anything listens there.
  EXPECT_TRUE(journal.empty());
  fade.object().destroy();
  // A frame runs between the destroy and the next tap, so the result does not depend on when the
  // cover is actually removed.
  world.frame(1.0f / 60);
  tap({50, 50}, {50, 50});
  EXPECT_EQ(journal, (std::vector<std::string>{"Retry:down", "Retry:up", "Retry:click"}));
}

TEST_F(UiEventsTest, OneEntrySharedByTwoTriggersServesBoth) {
  Canvas& c = canvas(0);
  Image& next = image(c, "Next", {0, 0, 100, 100});
  Image& retry = image(c, "Retry", {200, 0, 100, 100});
  auto entry = std::make_shared<EventTrigger::Entry>();
  entry->eventID = EventType::PointerClick;
  std::vector<std::string> clicked;
  // Both triggers run this same callback, so it can learn which button was clicked only from the
  // event's pointerPress.
  entry->callback.push_back(
      [&](const PointerEventData& d) { clicked.push_back(d.pointerPress->name()); });
  next.object().addComponent<EventTrigger>().triggers.push_back(entry);
  retry.object().addComponent<EventTrigger>().triggers.push_back(entry);
  tap({50, 50}, {50, 50});
  tap({250, 50}, {250, 50});
  EXPECT_EQ(clicked, (std::vector<std::string>{"Next", "Retry"}));
}

TEST_F(UiEventsTest, AChildGraphicClicksItsAncestorsTrigger) {
  Canvas& c = canvas(0);
  Image& panel = image(c, "Panel", {0, 0, 300, 300});
  button(panel);
  // The label gets no trigger. It takes the hit at (20, 20), and the search for a trigger goes up
  // from it to the panel.
  image(panel, "Label", {10, 10, 50, 50});
  tap({20, 20}, {280, 280});  // press on the label, release on the panel: one trigger
  EXPECT_EQ(journal, (std::vector<std::string>{"Panel:down", "Panel:up", "Panel:click"}));
}

TEST_F(UiEventsTest, DeliversOnceAndSurvivesAThrowingCallback) {
  Canvas& c = canvas(0);
  Image& a = image(c, "A", {0, 0, 200, 200});
  EventTrigger& t = a.object().addComponent<EventTrigger>();
  auto entry = std::make_shared<EventTrigger::Entry>();
  int calls = 0;
  // The throwing callback comes first on purpose: the count below reaches 1 only if the exception
  // is contained and the rest of the list still runs.
  entry->callback.push_back([](const PointerEventData&) { throw std::runtime_error("boom"); });
  entry->callback.push_back([&](const PointerEventData&) { ++calls; });
  // The entry keeps its default eventID, so the single call expected below also relies on that
  // default matching just one of the tap's down, up and click events.
  t.triggers.push_back(entry);
  world.frame(1.0f / 60, {.input =
                              [](World& w) {
                                hh::test::feedFinger(w.pointer(), {50, 50}, false, true, true);
                              },
                          .draw = nullptr});
  EXPECT_EQ(calls, 1);
  // The exception ends up as one logged error instead of leaving frame().
  EXPECT_EQ(log::errorCount(), 1);
}

TEST_F(UiEventsTest, APressOnADestroyedButtonClicksNothing) {
  Canvas& c = canvas(0);
  Image& a = image(c, "A", {0, 0, 200, 200});
  button(a);
  frame({50, 50}, true, true, false);
  // The button goes away while its press is still in progress; the frame after it has no new
  // input.
  a.object().destroy();
  world.frame(1.0f / 60);
  // The replacement sits exactly where A was, so a release matched by position alone would wrongly
  // click it.
  button(image(c, "A2", {0, 0, 200, 200}));
  frame({50, 50}, false, false, true);
  EXPECT_EQ(journal, (std::vector<std::string>{"A:down"}));
}

// Each world has its own pointer and press in progress: a press in one world and a release in
// another click nothing, and a later world being current changes nothing for an earlier one.
TEST_F(UiEventsTest, EachWorldKeepsItsOwnPointerAndPress) {
  button(image(canvas(0), "Here", {0, 0, 200, 200}));
  World other;
  other.screen() = {540, 1080};
  // Buttons of both worlds write to the one journal of the fixture, which shows the order of
  // events across worlds.
  button(image(canvas(0, true, &other), "There", {0, 0, 200, 200}));

  frame({50, 50}, true, true, false);
  // The release is fed to a world that saw no press, so There stays silent and Here's press
  // remains open.
  frame({50, 50}, false, false, true, &other);
  EXPECT_EQ(journal, (std::vector<std::string>{"Here:down"}));
  ASSERT_EQ(test::frameInput(world).events().size(), 1u);
  EXPECT_EQ(test::frameInput(world).events()[0].kind, PointerEvent::Kind::Down);
  EXPECT_TRUE(test::frameInput(world).events()[0].takenByUi) << "this world's button took it";
  ASSERT_EQ(test::frameInput(other).events().size(), 1u);
  // With no press to end, the release reaches this world as a plain move.
  EXPECT_EQ(test::frameInput(other).events()[0].kind, PointerEvent::Kind::Move) << "no press there";

  journal.clear();
  // The press made before the other world ran its frame is completed here, so Here still gets its
  // click.
  frame({50, 50}, false, false, true);
  frame({50, 50}, true, true, false, &other);
  frame({50, 50}, false, false, true, &other);
  EXPECT_EQ(journal, (std::vector<std::string>{"Here:up", "Here:click", "There:down", "There:up",
                                               "There:click"}));
}

// One press path: the UI says as a press arrives whether it is a button's. Play reads a press
// the UI took, and its release, as none of its own, in the step as in the frame; a press off
// the buttons is play's and no button hears of it.
TEST_F(UiEventsTest, APressTheUiTookIsNotPlays) {
  button(image(canvas(0), "Pause", {0, 0, 200, 200}));
  struct Case {
    Vec2 at;
    bool ui;
  };
  // The button spans x from 0 to 200, so the two points lie one pixel inside and one pixel outside
  // its right edge.
  for (Case c : {Case{{199, 100}, true}, Case{{201, 100}, false}}) {
    SCOPED_TRACE(c.at.x);
    journal.clear();
    bool stepHeld = false, stepWentDown = false;
    SceneObject& probe = world.createObject("Probe");
    struct StepProbe : Component {
      bool* held;
      bool* wentDown;
      void onPhysicsStep() override {
        *held = *held || test::stepInput(world()).held();
        *wentDown = *wentDown || test::stepInput(world()).wentDown();
      }
    };
    auto& p = probe.addComponent<StepProbe>();
    // Both pointers are set before the first frame, because the step callback dereferences them
    // without a check.
    p.held = &stepHeld;
    p.wentDown = &stepWentDown;
    hh::test::feedFinger(world.pointer(), c.at, true, true, false);
    // A frame of 0.02 s is long enough to hold a physics step; without one the probe would see
    // nothing and the checks on the step's input would say nothing.
    world.frame(0.02f);
    EXPECT_EQ(test::frameInput(world).wentDown(), !c.ui);
    EXPECT_EQ(test::frameInput(world).held(), !c.ui);
    EXPECT_EQ(test::frameInput(world).position(), c.at) << "the cursor follows either press";
    hh::test::feedFinger(world.pointer(), c.at, false, false, true);
    world.frame(0.02f);
    EXPECT_EQ(test::frameInput(world).wentUp(), !c.ui);
    // The step's flags are read after both frames, so for a press the UI took they show that
    // neither the press nor its release leaked into a step.
    EXPECT_EQ(stepHeld, !c.ui);
    EXPECT_EQ(stepWentDown, !c.ui);
    EXPECT_EQ(journal, c.ui ? (std::vector<std::string>{"Pause:down", "Pause:up", "Pause:click"})
                            : std::vector<std::string>{});
    probe.destroy();
  }
}

}  // namespace
}  // namespace hh
