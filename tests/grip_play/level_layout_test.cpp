// The five shipped levels as a player meets them. In this file:
//   holdsOf, goalOf, shared   each level's holds as built; how many two levels share
//   LevelFiles                distinct layouts, each goal higher in the play order, holds apart,
//                             an upright flag with nothing on it
//   Route .. SwipeSpeed       move orders: the shipped ones longer in the play order, others
//                             that win, a trap that does not, hurried and slower swipes
//   around the climb          the level's label and badge, the camera's start, the tutorial
//   the end of a level        the fail and success panels: when they come up, where, Retry
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/ui/rect_transform.h"
#include "grip_play/clear_effect.h"
#include "grip_play/level_label.h"
#include "grip_play/panel_reveal.h"
#include "grip_play/support/replay_plan.h"

namespace handhold::test {
namespace {

using P = Grip::Position;
constexpr int kLevels = 5;

struct HoldAt {
  std::string name;
  hh::Vec3 at;
  bool goal;
};

// Each level's holds as the game builds them from its file.
const std::vector<HoldAt>& holdsOf(int level) {
  static std::map<int, std::vector<HoldAt>> cache;
  auto [it, fresh] = cache.try_emplace(level);
  if (fresh) {
    PlayHarness h(level, "layout");
    h.idle(1);  // the controller builds the level on its first frame
    for (Block* b : h.world().findAll<Block>())
      it->second.push_back({b->object().name(), b->transform().position(), b->isGoal});
  }
  return it->second;
}

hh::Vec3 goalOf(int level) {
  for (const HoldAt& h : holdsOf(level))
    if (h.goal) return h.at;
  ADD_FAILURE() << "level " << level << " has no goal";
  return {};
}

float planar(hh::Vec3 a, hh::Vec3 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// Holds of `a` that have a hold of `b` within 0.05 units.
int shared(const std::vector<HoldAt>& a, const std::vector<HoldAt>& b) {
  int n = 0;
  for (const HoldAt& p : a)
    for (const HoldAt& q : b)
      if (planar(p.at, q.at) <= 0.05f) {
        ++n;
        break;
      }
  return n;
}

TEST(LevelFiles, NoTwoShareMoreThanAThirdOfTheirHolds) {
  for (int i = 1; i <= kLevels; ++i)
    for (int j = i + 1; j <= kLevels; ++j) {
      const auto &a = holdsOf(i), &b = holdsOf(j);
      ASSERT_GE(a.size(), 8u);
      ASSERT_GE(b.size(), 8u);
      const size_t fewer = std::min(a.size(), b.size());
      // Mirrored too: a layout flipped left for right is the same level to a player.
      std::vector<HoldAt> mirrored = b;
      for (HoldAt& h : mirrored) h.at.x = -h.at.x;
      SCOPED_TRACE("levels " + std::to_string(i) + " and " + std::to_string(j));
      EXPECT_LE(3 * static_cast<size_t>(shared(a, b)), fewer);
      EXPECT_LE(3 * static_cast<size_t>(shared(b, a)), fewer);
      EXPECT_LE(3 * static_cast<size_t>(shared(a, mirrored)), fewer);
    }
}

// The comparison itself: a level against itself shares everything, against a copy moved by
// just under and just over the tolerance all or nothing.
TEST(LevelFiles, SharedHoldsCountWithinTheTolerance) {
  const auto& a = holdsOf(2);
  EXPECT_EQ(shared(a, a), static_cast<int>(a.size()));
  for (auto [shift, all] : {std::pair{0.049f, true}, std::pair{0.051f, false}}) {
    std::vector<HoldAt> moved = a;
    for (HoldAt& h : moved) h.at.x += shift;
    int n = shared(a, moved);
    if (all)
      EXPECT_EQ(n, static_cast<int>(a.size())) << shift;
    else
      EXPECT_LT(n, static_cast<int>(a.size())) << shift;
  }
}

// The progression plays the files in this order, then 2 and 4 for ever.
constexpr int kPlayOrder[] = {1, 3, 5, 2, 4};

TEST(LevelFiles, EachGoalIsHigherThanTheLevelPlayedBefore) {
  for (size_t i = 1; i < std::size(kPlayOrder); ++i)
    EXPECT_GT(goalOf(kPlayOrder[i]).y, goalOf(kPlayOrder[i - 1]).y + 0.2f)
        << "level " << kPlayOrder[i] << " after " << kPlayOrder[i - 1];
}

TEST(LevelFiles, HoldsStandApartAndTheFlagStandsUprightWithNothingOnIt) {
  for (int n = 1; n <= kLevels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const auto& holds = holdsOf(n);
    int goals = 0;
    for (size_t i = 0; i < holds.size(); ++i) {
      goals += holds[i].goal;
      for (size_t j = i + 1; j < holds.size(); ++j)
        EXPECT_GE(planar(holds[i].at, holds[j].at), 0.3f)
            << holds[i].name << " and " << holds[j].name
            << ": a limb passing one would catch the other";
    }
    EXPECT_EQ(goals, 1);
    PlayHarness h(n, "flag");
    h.idle(1);
    hh::SceneObject* flag = h.world().findObject("GoalFlag");
    ASSERT_NE(flag, nullptr);
    hh::Vec3 goal = goalOf(n);
    // Upright: neither the flag nor anything above it turns or stretches it.
    for (const char* part : {"GoalFlag", "Pole", "Cloth"}) {
      hh::SceneObject* o = h.world().findObject(part);
      ASSERT_NE(o, nullptr) << part;
      EXPECT_GT((o->transform().rotation() * hh::Vec3{0, 1, 0}).y, 0.999f) << part << " leans";
    }
    for (hh::Transform* t = &flag->transform(); t; t = t->parent())
      EXPECT_EQ(t->localScale(), (hh::Vec3{1, 1, 1})) << t->object().name();
    hh::SceneObject* pole = h.world().findObject("Pole");
    ASSERT_NE(pole, nullptr);
    hh::Vec3 top =
        pole->transform().position() + hh::Vec3{0, pole->transform().lossyScale().y / 2, 0};
    EXPECT_GT(top.y, goal.y + 0.7f) << "the flag stands well above its hold";
    for (const HoldAt& o : holds) {
      if (o.goal) continue;
      bool onFlag = o.at.x > goal.x - 0.15f && o.at.x < goal.x + 0.5f && o.at.y > goal.y &&
                    o.at.y < top.y + 0.1f;
      EXPECT_FALSE(onFlag) << o.name << " sits on the goal's flag";
    }
  }
}

struct Route {
  int level;
  std::string name, outcome;
  std::vector<Move> moves;
};

std::vector<Route> routes(const std::string& file, bool named) {
  std::ifstream in(std::string(HANDHOLD_ASSET_DIR) + "/../tools/grip_levels/" + file);
  std::vector<Route> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    Route r;
    int limb;
    std::string hold;
    if (named) {
      s >> r.level >> r.name >> r.outcome >> limb >> hold;
    } else {
      s >> r.level >> limb >> hold;
      r.name = "shipped";
      r.outcome = "cleared";
    }
    if (!s) continue;
    if (out.empty() || out.back().level != r.level || out.back().name != r.name) out.push_back(r);
    out.back().moves.push_back(Move{static_cast<P>(limb), hold});
  }
  return out;
}

TEST(LevelRoutes, TheShippedRoutesGrowLongerInThePlayOrder) {
  std::vector<Route> shipped = routes("routes.txt", false);
  ASSERT_EQ(shipped.size(), static_cast<size_t>(kLevels));
  for (int n = 1; n <= kLevels; ++n) EXPECT_EQ(shipped[static_cast<size_t>(n - 1)].level, n);
  for (size_t i = 1; i < std::size(kPlayOrder); ++i)
    EXPECT_GT(shipped[static_cast<size_t>(kPlayOrder[i] - 1)].moves.size(),
              shipped[static_cast<size_t>(kPlayOrder[i - 1] - 1)].moves.size())
        << "level " << kPlayOrder[i] << " after " << kPlayOrder[i - 1];
}

void PrintTo(const Route& r, std::ostream* os) {
  *os << "level " << r.level << " " << r.name;
}

class OtherRoutes : public ::testing::TestWithParam<Route> {};

// More than one order wins where a player would expect it to (the left foot before the right,
// the hands the other way round). The trap on level 4 leaves the climber stuck: its last grab
// at the goal stops well short of it, and the level goes on.
TEST_P(OtherRoutes, EndAsTheirDesignSays) {
  const Route& r = GetParam();
  PlanRunner runner(Plan{r.level, r.moves});
  PlanResult res = runner.run();
  if (r.outcome == "cleared") {
    EXPECT_TRUE(res.cleared);
    EXPECT_FALSE(res.dead);
    return;
  }
  ASSERT_EQ(r.outcome, "stuck");
  EXPECT_FALSE(res.cleared);
  const Move& last = r.moves.back();
  Block* target = runner.harness().hold(last.hold);
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(target->isGoal) << "a trap ends with a grab at the goal";
  if (!res.dead) {
    EXPECT_GT(planar(runner.harness().grip(last.limb)->transform().position(),
                     target->transform().position()),
              0.3f);
  }
}

// The shipped routes done in a hurry, as a new player does them: presses off the limb's
// centre, 0.15-second swipes, a let-go a quarter of a second after the finger stops (once the
// limb, which moves at a bounded speed, has caught up) and the next press as soon as the
// camera has come to rest.
class HurriedRoutes : public ::testing::TestWithParam<int> {};

TEST_P(HurriedRoutes, StillClear) {
  std::vector<Route> shipped = routes("routes.txt", false);
  ASSERT_GE(shipped.size(), static_cast<size_t>(GetParam()));
  Plan plan{GetParam(), shipped[static_cast<size_t>(GetParam() - 1)].moves};
  const hh::Vec2 offsets[] = {{14, -9}, {-12, 11}, {8, 15}, {-15, -6}};
  for (size_t i = 0; i < plan.moves.size(); ++i) {
    Move& m = plan.moves[i];
    m.dragFrames = 9;
    m.holdFrames = 15;
    m.restFrames = 32;
    m.pressOffset = offsets[i % 4];
  }
  PlanResult res = PlanRunner(plan).run();
  EXPECT_TRUE(res.cleared);
  EXPECT_FALSE(res.dead);
}

// Each route, the shipped one and the others, swiped in 0.3 s and in 0.6 s (let go a tenth of
// a second after the finger stops): both end alike, cleared, fallen or stuck.
class SwipeSpeed : public ::testing::TestWithParam<Route> {};

TEST_P(SwipeSpeed, ARouteEndsAlikeAtThreeAndSixTenthsOfASecond) {
  auto outcome = [&](int dragFrames) {
    Plan plan{GetParam().level, GetParam().moves};
    for (Move& m : plan.moves) {
      m.dragFrames = dragFrames;
      m.holdFrames = 6;
    }
    PlanResult r = PlanRunner(plan).run();
    return std::string(r.cleared ? "cleared" : (r.dead ? "fallen" : "stuck"));
  };
  const std::string quick = outcome(18), slow = outcome(36);
  EXPECT_EQ(quick, slow);
  EXPECT_EQ(slow, GetParam().outcome);
}

std::vector<Route> allRoutes() {
  std::vector<Route> out = routes("routes.txt", false);
  for (const Route& r : routes("other_routes.txt", true)) out.push_back(r);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, SwipeSpeed, ::testing::ValuesIn(allRoutes()),
                         [](const auto& info) {
                           return "Lv" + std::to_string(info.param.level) + "_" + info.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(Levels, HurriedRoutes, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& info) { return "Lv" + std::to_string(info.param); });

INSTANTIATE_TEST_SUITE_P(Levels, OtherRoutes, ::testing::ValuesIn(routes("other_routes.txt", true)),
                         [](const auto& info) {
                           return "Lv" + std::to_string(info.param.level) + "_" + info.param.name;
                         });

TEST(LevelRoutes, EveryLevelHasAnotherWinningOrderAndLevelFourATrap) {
  std::map<int, int> wins;
  bool trap = false;
  for (const Route& r : routes("other_routes.txt", true)) {
    wins[r.level] += r.outcome == "cleared";
    trap = trap || (r.level == 4 && r.outcome == "stuck");
  }
  // Level 1's tutorial leads through one order, step by step; the others leave it open.
  for (int n = 2; n <= kLevels; ++n) EXPECT_GE(wins[n], 1) << "level " << n;
  EXPECT_TRUE(trap);
}

// ---- around the climb -------------------------------------------------------------------

TEST(LevelLabelText, NumberFromTheLevelsName) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"Lv003", "Level 3"}, {"Lv010", "Level 10"},  {"Lv1", "Level 1"},
               {"Lv000", "Level 0"}, {"Boulder", "Boulder"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(LevelLabel::textFor(c.name, "Level "), c.text) << c.name;
}

TEST(PlayHud, ShowsTheLevelNumberDuringPlay) {
  for (int n : {1, 3, 5}) {
    PlayHarness h(n, "label");
    h.idle(2);
    LevelLabel* label = h.world().findFirst<LevelLabel>();
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->label);
    EXPECT_EQ(label->label->text(), "Level " + std::to_string(n));
    EXPECT_TRUE(label->label->isActiveAndEnabled());
  }
}

// The badge sits where no level puts its goal: the hold, the pole and the cloth stay in sight
// as the camera starts and once it has settled.
// No piece of the HUD (the level badge, the pause button, the heart) covers the goal hold or
// any part of its flag (the pole, its knob, the cloth's corners), nor comes within 12 px of
// them, at the start or once the climber has settled.
TEST(PlayHud, NoHudPieceHidesTheGoal) {
  constexpr float kClear = 12;
  for (int n = 1; n <= kLevels; ++n) {
    PlayHarness h(n, "badge");
    for (int frames : {2, 120}) {
      h.idle(frames);
      std::vector<std::pair<std::string, hh::Vec3>> points;
      for (const char* part : {"goal", "Pole", "Knob"})
        points.push_back({part, h.world().findObject(part)->transform().position()});
      const hh::Transform& cloth = h.world().findObject("Cloth")->transform();
      for (float dx : {-0.5f, 0.5f})
        for (float dy : {-0.5f, 0.5f})
          points.push_back({"a corner of the cloth", cloth.transformPoint({dx, dy, 0})});
      for (const char* piece : {"LevelBadge", "PauseButton", "Heart"}) {
        hh::SceneObject* hud = h.world().findObject(piece);
        ASSERT_NE(hud, nullptr) << piece;
        auto* rect = hud->getComponent<hh::RectTransform>();
        ASSERT_NE(rect, nullptr) << piece;
        for (const auto& [part, at] : points) {
          const hh::Vec3 p = hh::Camera::main(h.world())->worldToScreenPoint(at);
          bool covered = false;
          for (float dx : {-kClear, 0.0f, kClear})
            for (float dy : {-kClear, 0.0f, kClear})
              covered = covered || rect->containsScreenPoint({p.x + dx, p.y + dy});
          EXPECT_FALSE(covered) << "level " << n << ": " << piece << " covers " << part << " at "
                                << p.x << ", " << p.y;
        }
      }
    }
  }
}

TEST(PlayCamera, StartsAtTheClimbersRestSoTheFirstGlideDoesNotDropTheView) {
  PlayHarness h(1, "camera");
  const float startY = hh::Camera::main(h.world())->transform().position().y;
  h.idle(120);
  EXPECT_NEAR(startY, h.controller().playerCenterRB->position().y, 0.03f);
  // A press and a release on the spot: the glide goes to the climber's centre.
  hh::Vec2 foot = h.screenOf(h.grip(P::RightFoot)->transform().position());
  h.frameAt(foot, true);
  h.frameAt(foot, true);
  h.frameAt(foot, false);
  h.idle(60);
  EXPECT_NEAR(hh::Camera::main(h.world())->transform().position().y, startY, 0.03f);
}

TEST(Tutorial, LevelOneSaysFeetFirstThenMovesOnStepByStep) {
  PlayHarness h(1, "hint");
  h.idle(2);
  Tutorial* t = h.controller().tutorial.get();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->hintText);
  ASSERT_EQ(t->hints.size(), t->positions.size());
  ASSERT_FALSE(t->positions.empty());
  EXPECT_TRUE(t->positions[0].position == P::LeftFoot || t->positions[0].position == P::RightFoot);
  EXPECT_NE(t->hintText->text().find("feet first"), std::string::npos) << t->hintText->text();
  // The first step's foot picked and set down where it was: it takes the hold it left again,
  // and the step, not made, shows again; set on its step's hold, the next step shows its words.
  hh::Vec2 foot = h.screenOf(h.grip(t->positions[0].position)->transform().position());
  h.frameAt(foot, true);
  h.frameAt(foot, true);
  h.frameAt(foot, false);
  h.idle(45);
  EXPECT_EQ(t->hintText->text(), t->hints[0]);
  EXPECT_TRUE(h.grip(t->positions[0].position)->joint) << "back on its hold";
  foot = h.screenOf(h.grip(t->positions[0].position)->transform().position());
  const hh::Vec2 hold = h.screenOf(t->positions[0].block->transform().position());
  for (int i = 0; i <= 20; ++i) h.frameAt(foot + (hold - foot) * (i / 20.0f), true);
  for (int i = 0; i < 30; ++i) h.frameAt(hold, true);
  h.frameAt(hold, false);
  h.idle(45);
  EXPECT_EQ(t->hintText->text(), t->hints[1]);
}

// ---- the end of a level -------------------------------------------------------------------

// A rectangle's box on the screen, in pixels from the bottom-left corner.
hh::Rect onScreen(const hh::RectTransform& rt) {
  auto c = rt.screenCorners();
  hh::Vec2 lo = c[0], hi = c[0];
  for (hh::Vec2 p : c) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

struct PanelAt {
  PanelReveal* reveal;
  hh::RectTransform* card;
  hh::Rect rect() const { return onScreen(*card); }
};

PanelAt panelOf(hh::SceneObject* panel) {
  PanelReveal* r = panel->getComponent<PanelReveal>();
  EXPECT_NE(r, nullptr);
  return {r, r ? r->card.get() : nullptr};
}

// Level 1's first foot dropped on bare wall, left to swing, then picked where it swings and
// set on its step's hold: no fall, and it takes the hold.
TEST(Tutorial, AFootLeftSwingingIsPickedAndPlacedWithoutAFall) {
  PlayHarness h(1, "swinging");
  h.idle(60);
  Tutorial* t = h.controller().tutorial.get();
  ASSERT_NE(t, nullptr);
  const P limb = t->positions[0].position;
  Block* to = t->positions[0].block.get();
  Grip* foot = h.grip(limb);
  const hh::Vec2 from = h.screenOf(foot->transform().position());
  const hh::Vec2 bare = from + hh::Vec2{limb == P::RightFoot ? 100.0f : -100.0f, -40};
  for (int i = 0; i <= 18; ++i) h.frameAt(from + (bare - from) * (i / 18.0f), true);
  for (int i = 0; i < 18; ++i) h.frameAt(bare, true);
  h.frameAt(bare, false);
  h.idle(20);  // a third of a second: still swinging
  ASSERT_FALSE(foot->joint) << "it hangs";
  const hh::Vec2 swinging = h.screenOf(foot->transform().position());
  h.frameAt(swinging, true);
  ASSERT_EQ(h.controller().heldGrip(), foot);
  const hh::Vec2 hold = h.screenOf(to->transform().position());
  for (int i = 0; i <= 30; ++i) h.frameAt(swinging + (hold - swinging) * (i / 30.0f), true);
  for (int i = 0; i < 30; ++i) h.frameAt(hold, true);
  h.frameAt(hold, false);
  h.idle(60);
  EXPECT_FALSE(h.controller().isDead);
  ASSERT_TRUE(foot->joint);
  EXPECT_EQ(foot->joint->connectedBody(), to->rb.get());
}

// The fall plays out first: for nearly a second the card is below the screen; then it comes
// up low on the screen, and Retry on it reloads the level.
TEST(EndPanels, FailPanelWaitsThenComesUpLowAndRetryReloads) {
  PlayHarness h(2, "panel");
  h.idle(30);
  GameController1* before = &h.controller();
  ASSERT_FALSE(before->isDead);
  hh::RectTransform* card = panelOf(before->uiFail.get()).card;
  ASSERT_NE(card, nullptr);
  const hh::Rect atRest = onScreen(*card);
  before->gripOnJointBreak();
  ASSERT_TRUE(before->uiFail->activeSelf());
  const float screenH = static_cast<float>(h.world().screen().height);
  for (int f = 0; f < 54; ++f) {  // 0.9 s
    h.idle(1);
    ASSERT_LE(onScreen(*card).max().y, 0.0f) << "frame " << f << ": the card is in view too soon";
  }
  h.idle(36);  // to 1.5 s
  PanelAt p = panelOf(before->uiFail.get());
  EXPECT_TRUE(p.reveal->arrived());
  EXPECT_EQ(onScreen(*card), atRest);
  EXPECT_LT(atRest.max().y, 0.4f * screenH) << "low on the screen";
  EXPECT_GT(atRest.y, 0.0f);

  hh::SceneObject* retry = h.world().findObject("RetryButton");
  ASSERT_NE(retry, nullptr);
  hh::Vec2 c = onScreen(*retry->getComponent<hh::RectTransform>()).center();
  h.frameAt(c, true);
  h.frameAt(c, false);
  h.idle(60);
  // A fresh controller on a climber back on its starting holds (it may reuse the old one's
  // memory, so it is told apart by its state).
  EXPECT_FALSE(h.controller().isDead) << "the scene was loaded again";
  EXPECT_FALSE(h.controller().uiFail->activeSelf());
  EXPECT_EQ(h.controller().templateName(), "LevelData/Lv002");
}

// The win: the hand on the flag stays in view above the card once it has come up.
TEST(EndPanels, SuccessPanelLeavesTheGoalInView) {
  PlanRunner runner(Plan{1, routes("routes.txt", false).at(0).moves});
  PlanResult r = runner.run();
  ASSERT_TRUE(r.cleared);
  PlayHarness& h = runner.harness();
  PanelAt p = panelOf(h.controller().uiSuccess.get());
  ASSERT_NE(p.card, nullptr);
  h.idle(90);
  ASSERT_TRUE(p.reveal->arrived());
  hh::Vec2 goal = h.screenOf(goalOf(1));
  EXPECT_GT(goal.y, p.rect().max().y + 60) << "the goal shows above the card";
  EXPECT_GT(goal.y, static_cast<float>(h.world().screen().height) * 0.4f);
}

TEST(EndPanels, SuccessCardAndBannerWaitForTheMoment) {
  PlayHarness h(3, "win");
  h.idle(30);
  GameController1& gc = h.controller();
  PanelAt p = panelOf(gc.uiSuccess.get());
  ASSERT_NE(p.card, nullptr);
  auto* effect = gc.clearEffect->getComponent<ClearEffect>();
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(effect->banner);
  gc.levelClear();
  for (int f = 0; f < 54; ++f) {
    h.idle(1);
    ASSERT_LE(p.rect().max().y, 0.0f) << "frame " << f;
    ASSERT_EQ(effect->banner->transform().localScale().x, 0.0f) << "frame " << f;
  }
  h.idle(60);
  EXPECT_TRUE(p.reveal->arrived());
  EXPECT_NEAR(effect->banner->transform().localScale().x, 1.0f, 1e-3f);
  EXPECT_LT(onScreen(*effect->banner).max().y,
            0.6f * static_cast<float>(h.world().screen().height));
}

TEST(EndPanels, ARevealShownAgainStartsFromBelow) {
  PlayHarness h(3, "again");
  h.idle(2);
  hh::SceneObject* panel = h.controller().uiSuccess.get();
  PanelAt p = panelOf(panel);
  ASSERT_NE(p.card, nullptr);
  const hh::Rect atRest = p.rect();
  panel->setActive(true);
  h.idle(120);
  EXPECT_EQ(p.rect(), atRest);
  panel->setActive(false);
  panel->setActive(true);
  EXPECT_FALSE(p.reveal->arrived());
  EXPECT_LE(p.rect().max().y, 0.0f);
  h.idle(120);
  EXPECT_EQ(p.rect(), atRest) << "the rest place is kept, not the hidden one";
}

}  // namespace
}  // namespace handhold::test
