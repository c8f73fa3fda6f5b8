#include "app/event.h"

#include <gtest/gtest.h>

#include <string>

namespace handhold {
namespace {

TEST(EventTest, SubscribeUnsubscribeRunInOrder) {
  Event<> e;
  std::string seen;
  int a = e.subscribe([&] { seen += "a"; });
  e.subscribe([&] { seen += "b"; });
  e.raise();
  e.unsubscribe(a);
  e.raise();
  EXPECT_EQ(seen, "abb");
}

// A handler that unsubscribes another (or subscribes one) changes the next raise, not this one.
TEST(EventTest, HandlersChangingTheListDuringARaiseTakeEffectNextTime) {
  Event<const std::string&> e;
  std::string seen;
  int second = 0;
  e.subscribe([&](const std::string& s) {
    seen += "1" + s;
    e.unsubscribe(second);
    e.subscribe([&](const std::string& t) { seen += "3" + t; });
  });
  second = e.subscribe([&](const std::string& s) { seen += "2" + s; });
  e.raise("x");
  EXPECT_EQ(seen, "1x2x");
  seen.clear();
  e.raise("y");
  EXPECT_EQ(seen, "1y3y");
}

// A handler that unsubscribes itself runs to its end; one raise inside another sees the list
// as it is by then.
TEST(EventTest, AHandlerMayUnsubscribeItselfAndRaiseAgainInside) {
  Event<int> e;
  std::string seen;
  int self = 0;
  self = e.subscribe([&](int depth) {
    e.unsubscribe(self);
    seen += "a" + std::to_string(depth);
    if (depth == 0) e.raise(1);
    seen += "!";
  });
  e.subscribe([&](int depth) { seen += "b" + std::to_string(depth); });
  e.raise(0);
  EXPECT_EQ(seen, "a0b1!b0");
  EXPECT_EQ(e.subscriberCount(), 1u);
  seen.clear();
  e.raise(2);
  EXPECT_EQ(seen, "b2");
}

}  // namespace
}  // namespace handhold
