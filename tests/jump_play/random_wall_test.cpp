// The jump mode's random wall: a box's front, left, right and top faces as quads whose grid
// points move by random draws. In this file:
//   Face, BuiltWall .. kSizes                  a wall built face by face; grid points; draws
//   QuadVertex*, QuadsComeIn*, EveryTriangle*  quad counts, loop order, outward winding
//   owner, displacedBy, SharedPoints*          shared points, each moved by its owner's rule
//   BuildersDrawOnly* .. PointsTakeTheir*      which draws each face takes, and in what order
//   DegenerateSizes                            walls of no width, height or depth
//   SameDrawsSameWall, KeysAndDisplacements    the seed decides the wall; point keys; draw range
#include "jump_play/random_wall.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/platform/random.h"

namespace {

using handhold::RandomWall;
using hh::Int3;
using hh::Vec3;

enum Face { Front, Left, Right, Top };
constexpr Face kFaces[] = {Front, Left, Right, Top};
const char* const kFaceNames[] = {"front", "left", "right", "top"};

// One wall built face by face, remembering which quads and how many random draws each face
// added.
struct BuiltWall {
  std::unordered_map<int64_t, Vec3> vecDict;
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  int idx = 0;
  int firstQuad[5] = {};  // quads of face f are firstQuad[f] .. firstQuad[f + 1] - 1
};

BuiltWall buildByFace(Int3 size) {
  RandomWall wall;
  wall.size = size;
  BuiltWall w;
  for (Face f : kFaces) {
    w.firstQuad[f] = static_cast<int>(w.vertices.size() / 4);
    wall.addFace(static_cast<RandomWall::Face>(f), w.vecDict, w.vertices, w.triangles, w.idx);
  }
  w.firstQuad[4] = static_cast<int>(w.vertices.size() / 4);
  return w;
}

// No point moves by half a unit, so rounding a vertex gives back its grid point.
Int3 gridPoint(Vec3 v) {
  return {static_cast<int32_t>(std::lround(v.x)), static_cast<int32_t>(std::lround(v.y)),
          static_cast<int32_t>(std::lround(v.z))};
}

std::tuple<int, int, int> asTuple(Int3 p) {
  return {p.x, p.y, p.z};
}

bool bitsEqual(Vec3 a, Vec3 b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

// The next n draws of range(0, 21) after seeding.
std::vector<int> draws(uint64_t seed, int n) {
  hh::random::seed(seed);
  std::vector<int> r;
  for (int i = 0; i < n; ++i) r.push_back(hh::random::range(0, 21));
  return r;
}

// True when exactly n draws of range(0, 21) have been taken since seed(seed): the next
// value from the shared source matches the one that follows n draws on a fresh sequence.
::testing::AssertionResult drewExactly(uint64_t seed, int n) {
  int next = hh::random::range(0, 1 << 30);
  draws(seed, n);
  int want = hh::random::range(0, 1 << 30);
  if (next == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the random source was not " << n << " draws in";
}

const Int3 kSizes[] = {{0, 0, 0}, {1, 1, 1}, {3, 2, 4}, {10, 40, 2},
                       {4, 0, 3}, {0, 3, 2}, {2, 3, 0}, {5, 1, 1}};

TEST(RandomWall, QuadVertexAndIndexCounts) {
  for (Int3 s : kSizes) {
    SCOPED_TRACE(::testing::Message() << s.x << "x" << s.y << "x" << s.z);
    hh::random::seed(7);
    BuiltWall w = buildByFace(s);
    const int perFace[] = {s.x * s.y, s.y * s.z, s.y * s.z, s.x * s.z};
    int quads = 0;
    for (Face f : kFaces) {
      EXPECT_EQ(w.firstQuad[f + 1] - w.firstQuad[f], perFace[f]) << kFaceNames[f];
      quads += perFace[f];
    }
    EXPECT_EQ(w.vertices.size(), 4u * quads);
    EXPECT_EQ(w.idx, static_cast<int>(w.vertices.size()));
    // Quad q owns vertices 4q .. 4q+3, as (4q, 4q+1, 4q+2) and (4q+2, 4q+1, 4q+3).
    ASSERT_EQ(w.triangles.size(), 6u * quads);
    for (int q = 0; q < quads; ++q) {
      const int b = 4 * q;
      const std::vector<int> want{b, b + 1, b + 2, b + 2, b + 1, b + 3};
      ASSERT_EQ(std::vector<int>(w.triangles.begin() + 6 * q, w.triangles.begin() + 6 * q + 6),
                want)
          << "quad " << q;
    }
    // Grid points on the front (z = 0), left (x = 0), right (x = X) or top (y = Y).
    size_t points = 0;
    for (int i = 0; i <= s.x; ++i)
      for (int j = 0; j <= s.y; ++j)
        for (int k = 0; k <= s.z; ++k) points += (k == 0 || i == 0 || i == s.x || j == s.y) ? 1 : 0;
    EXPECT_EQ(w.vecDict.size(), points);

    RandomWall::WallMesh mesh = RandomWall::build(s);
    EXPECT_EQ(mesh.vertices.size(), w.vertices.size());
    EXPECT_EQ(mesh.triangles, w.triangles);
  }
}

// Each quad's corners A, B, C, D (grid points), for a 2 x 2 x 2 wall, worked out by hand from
// the loops: front j then i upward; left j upward, k downward; right j then k upward; top k
// then i downward.
TEST(RandomWall, QuadsComeInLoopOrderWithTheirCornersInPlace) {
  using P = std::tuple<int, int, int>;
  const std::vector<std::vector<P>> want = {
      // front: A = (i-1, j-1, 0), B = (i-1, j, 0), C = (i, j-1, 0), D = (i, j, 0)
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}},
      {{1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}},
      {{0, 1, 0}, {0, 2, 0}, {1, 1, 0}, {1, 2, 0}},
      {{1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {2, 2, 0}},
      // left: A = (0, j-1, k), B = (0, j, k), C = (0, j-1, k-1), D = (0, j, k-1)
      {{0, 0, 2}, {0, 1, 2}, {0, 0, 1}, {0, 1, 1}},
      {{0, 0, 1}, {0, 1, 1}, {0, 0, 0}, {0, 1, 0}},
      {{0, 1, 2}, {0, 2, 2}, {0, 1, 1}, {0, 2, 1}},
      {{0, 1, 1}, {0, 2, 1}, {0, 1, 0}, {0, 2, 0}},
      // right: A = (X, j-1, k-1), B = (X, j, k-1), C = (X, j-1, k), D = (X, j, k)
      {{2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {2, 1, 1}},
      {{2, 0, 1}, {2, 1, 1}, {2, 0, 2}, {2, 1, 2}},
      {{2, 1, 0}, {2, 2, 0}, {2, 1, 1}, {2, 2, 1}},
      {{2, 1, 1}, {2, 2, 1}, {2, 1, 2}, {2, 2, 2}},
      // top: A = (i, Y, k), B = (i, Y, k-1), C = (i-1, Y, k), D = (i-1, Y, k-1)
      {{2, 2, 2}, {2, 2, 1}, {1, 2, 2}, {1, 2, 1}},
      {{1, 2, 2}, {1, 2, 1}, {0, 2, 2}, {0, 2, 1}},
      {{2, 2, 1}, {2, 2, 0}, {1, 2, 1}, {1, 2, 0}},
      {{1, 2, 1}, {1, 2, 0}, {0, 2, 1}, {0, 2, 0}},
  };
  hh::random::seed(11);
  RandomWall::WallMesh mesh = RandomWall::build({2, 2, 2});
  ASSERT_EQ(mesh.vertices.size(), 4 * want.size());
  for (size_t q = 0; q < want.size(); ++q) {
    std::vector<P> got;
    for (int c = 0; c < 4; ++c) got.push_back(asTuple(gridPoint(mesh.vertices[4 * q + c])));
    EXPECT_EQ(got, want[q]) << "quad " << q;
  }
}

// The winding is the builders' part, checked on the rest grid: the displacements (up to 0.45
// across on inner lines) are large enough to fold a thin triangle over, about 1 in 90 on a
// 10 x 40 x 2 wall, so the displaced triangles are not all outward.
TEST(RandomWall, EveryTriangleWindsOutOfTheBox) {
  const Int3 outward[] = {{0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  auto minus = [](Int3 a, Int3 b) { return Int3{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto cross = [](Int3 a, Int3 b) {
    return Int3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  for (Int3 s : kSizes) {
    SCOPED_TRACE(::testing::Message() << s.x << "x" << s.y << "x" << s.z);
    hh::random::seed(1);
    BuiltWall w = buildByFace(s);
    for (Face f : kFaces) {
      for (int q = w.firstQuad[f]; q < w.firstQuad[f + 1]; ++q) {
        for (int t = 0; t < 2; ++t) {
          const int* tri = &w.triangles[6 * q + 3 * t];
          Int3 p = gridPoint(w.vertices[tri[0]]);
          Int3 a = gridPoint(w.vertices[tri[1]]);
          Int3 b = gridPoint(w.vertices[tri[2]]);
          // Half a unit cell's worth of area, straight out.
          EXPECT_EQ(asTuple(cross(minus(a, p), minus(b, p))), asTuple(outward[f]))
              << kFaceNames[f] << " quad " << q << " triangle " << t;
        }
      }
    }
  }
}

// Which face set a grid point, with the builders run front, left, right, top.
Face owner(Int3 p, Int3 s) {
  if (p.z == 0) return Front;
  if (p.x == 0) return Left;
  if (p.x == s.x) return Right;
  return Top;
}

// d is a whole multiple m * scale, |m| <= 10, of the scale its rule gives.
::testing::AssertionResult displacedBy(float coordinate, int rest, float scale) {
  float d = coordinate - static_cast<float>(rest);
  if (scale == 0) {
    if (d == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "moved by " << d << " where it must stay";
  }
  long m = std::lround(d / scale);
  if (std::labs(m) <= 10 && coordinate == static_cast<float>(rest) + static_cast<float>(m) * scale)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << coordinate << " is not " << rest << " + m * " << scale << " with |m| <= 10";
}

float border(int n, int cells) {
  return (n < 1 || n >= cells) ? 0.02f : 0.045f;
}

TEST(RandomWall, SharedPointsAreOnePointAndMoveWithinTheirOwnersRules) {
  for (Int3 s : kSizes) {
    for (uint64_t seed : {4u, 5u}) {
      SCOPED_TRACE(::testing::Message() << s.x << "x" << s.y << "x" << s.z << " seed " << seed);
      hh::random::seed(seed);
      BuiltWall w = buildByFace(s);

      // Every vertex is its grid point's stored position, so all the quads of all the faces
      // that meet at a point use the very same position: no cracks.
      std::map<std::tuple<int, int, int>, int> uses;
      for (const Vec3& v : w.vertices) {
        Int3 g = gridPoint(v);
        auto it = w.vecDict.find(RandomWall::getKey(g.x, g.y, g.z));
        ASSERT_NE(it, w.vecDict.end());
        EXPECT_TRUE(bitsEqual(v, it->second));
        ++uses[asTuple(g)];
      }

      for (const auto& [key, v] : w.vecDict) {
        Int3 g = gridPoint(v);
        ASSERT_EQ(RandomWall::getKey(g.x, g.y, g.z), key);
        const bool innerRow = 0 < g.y && g.y < s.y;
        const float height = innerRow ? 0.045f : 0.0f;  // bottom and top rows stay put
        float sx = 0, sy = 0, sz = 0;
        switch (owner(g, s)) {
          case Front:
            sx = border(g.x, s.x), sy = height, sz = 0.015f;
            break;
          case Left:
          case Right:
            sx = 0.015f, sy = height, sz = border(g.z, s.z);
            break;
          case Top:
            sx = border(g.x, s.x), sy = 0.01f, sz = border(g.z, s.z);
            break;
        }
        SCOPED_TRACE(::testing::Message() << "point " << g.x << "," << g.y << "," << g.z << " of "
                                          << kFaceNames[owner(g, s)]);
        EXPECT_TRUE(displacedBy(v.x, g.x, sx));
        EXPECT_TRUE(displacedBy(v.y, g.y, sy));
        EXPECT_TRUE(displacedBy(v.z, g.z, sz));
      }
      // Points where three faces meet serve the quads of all three (top front corners).
      if (s.x > 0 && s.y > 0 && s.z > 0) {
        EXPECT_EQ(uses[std::make_tuple(0, s.y, 0)], 3);    // front, left, top
        EXPECT_EQ(uses[std::make_tuple(s.x, s.y, 0)], 3);  // front, right, top
      }
    }
  }
}

// How many numbers each builder draws, run in order: a face draws nothing for a point that
// is already there (the left face's front column, the right face of a zero-width wall).
TEST(RandomWall, BuildersDrawOnlyForPointsTheyCreate) {
  struct Case {
    Int3 size;
    int front, left, right, top;  // draws, counted by hand
  };
  // front: 2 per point (x, z) plus y on inner rows; left/right: the same for k >= 1;
  // top: 3 per point with k >= 1 and 0 < i < X.
  const Case cases[] = {
      {{0, 0, 0}, 2, 0, 0, 0},
      {{1, 1, 1}, 8, 4, 4, 0},
      {{2, 2, 1}, 21, 7, 7, 3},
      {{3, 2, 4}, 4 * 2 * 3 + 4, 4 * 7, 4 * 7, 2 * 4 * 3},
      {{0, 3, 2}, 4 * 2 + 2, 2 * 10, 0, 0},
      {{4, 0, 3}, 5 * 2, 3 * 2, 3 * 2, 3 * 3 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size.x << "x" << c.size.y << "x" << c.size.z);
    RandomWall wall;
    wall.size = c.size;
    std::unordered_map<int64_t, Vec3> dict;
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    int idx = 0;
    const uint64_t seed = 99;
    hh::random::seed(seed);
    wall.addFace(RandomWall::Face::Front, dict, vertices, triangles, idx);
    const auto afterFront = dict;
    EXPECT_TRUE(drewExactly(seed, c.front));

    hh::random::seed(seed);
    wall.addFace(RandomWall::Face::Left, dict, vertices, triangles, idx);
    EXPECT_TRUE(drewExactly(seed, c.left));
    for (int j = 0; j <= c.size.y; ++j) {  // the front column is the front's, untouched
      int64_t key = RandomWall::getKey(0, j, 0);
      EXPECT_TRUE(bitsEqual(dict.at(key), afterFront.at(key))) << "j = " << j;
    }

    hh::random::seed(seed);
    wall.addFace(RandomWall::Face::Right, dict, vertices, triangles, idx);
    EXPECT_TRUE(drewExactly(seed, c.right));
    hh::random::seed(seed);
    wall.addFace(RandomWall::Face::Top, dict, vertices, triangles, idx);
    EXPECT_TRUE(drewExactly(seed, c.top));
  }
}

// A 1 x 1 x 1 wall from a known sequence of draws R0..R15, placed by hand: the front draws x
// then z for (0,0,0), (1,0,0), (0,1,0), (1,1,0); the left z then x for (0,0,1), (0,1,1); the
// right likewise for (1,0,1), (1,1,1); the top finds all its points present. Every line of a
// one-cell face is a border (scale 0.02 across), and no row is inner (no height draws).
TEST(RandomWall, OneCellWallFromKnownDraws) {
  const uint64_t seed = 2024;
  const std::vector<int> R = draws(seed, 16);
  auto d = [&](int n, float scale) { return static_cast<float>(R[n] - 10) * scale; };
  const Vec3 p000{0 + d(0, 0.02f), 0, d(1, 0.015f)};
  const Vec3 p100{1 + d(2, 0.02f), 0, d(3, 0.015f)};
  const Vec3 p010{0 + d(4, 0.02f), 1, d(5, 0.015f)};
  const Vec3 p110{1 + d(6, 0.02f), 1, d(7, 0.015f)};
  const Vec3 p001{d(9, 0.015f), 0, 1 + d(8, 0.02f)};
  const Vec3 p011{d(11, 0.015f), 1, 1 + d(10, 0.02f)};
  const Vec3 p101{1 + d(13, 0.015f), 0, 1 + d(12, 0.02f)};
  const Vec3 p111{1 + d(15, 0.015f), 1, 1 + d(14, 0.02f)};
  const std::vector<Vec3> want = {
      p000, p010, p100, p110,  // front
      p001, p011, p000, p010,  // left
      p100, p110, p101, p111,  // right
      p111, p110, p011, p010,  // top
  };

  hh::random::seed(seed);
  RandomWall wall;
  wall.size = {1, 1, 1};
  RandomWall::WallMesh mesh = wall.buildMesh();
  ASSERT_EQ(mesh.vertices.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(bitsEqual(mesh.vertices[i], want[i])) << "vertex " << i;
  EXPECT_TRUE(drewExactly(seed, 16));
}

// Single points placed by hand from the draw sequence, where the order of the draws within
// a point shows: inner rows (a height draw between the two others) and a point the top
// creates (x, z, then y). Draw n scaled by s is (R[n] - 10) * s; -1 leaves the coordinate at
// rest.
TEST(RandomWall, PointsTakeTheirDrawsInOrder) {
  struct Axis {
    int draw;
    float scale;
  };
  struct Point {
    Int3 at;
    Axis x, y, z;
  };
  struct Case {
    Int3 size;
    int totalDraws;
    std::vector<Point> points;
  };
  const Case cases[] = {
      // front rows j = 0, 1, 2 take draws 0-3, 4-9, 10-13; left 14-20; right 21-27
      {{1, 2, 1},
       28,
       {{{1, 1, 0}, {7, 0.02f}, {8, 0.045f}, {9, 0.015f}},
        {{0, 1, 1}, {18, 0.015f}, {17, 0.045f}, {16, 0.02f}},
        {{1, 1, 1}, {25, 0.015f}, {24, 0.045f}, {23, 0.02f}},
        {{0, 2, 1}, {20, 0.015f}, {-1, 0}, {19, 0.02f}}}},
      // front 0-5, left 6-7, right 8-9, then the top's own point (1, 0, 1)
      {{2, 0, 1}, 13, {{{1, 0, 1}, {10, 0.045f}, {12, 0.01f}, {11, 0.02f}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size.x << "x" << c.size.y << "x" << c.size.z);
    const uint64_t seed = 77;
    const std::vector<int> R = draws(seed, c.totalDraws);
    auto coord = [&](int rest, Axis a) {
      float r = static_cast<float>(rest);
      return a.draw < 0 ? r : r + static_cast<float>(R[a.draw] - 10) * a.scale;
    };
    hh::random::seed(seed);
    BuiltWall w = buildByFace(c.size);
    EXPECT_TRUE(drewExactly(seed, c.totalDraws));
    for (const Point& p : c.points) {
      Vec3 want{coord(p.at.x, p.x), coord(p.at.y, p.y), coord(p.at.z, p.z)};
      EXPECT_TRUE(bitsEqual(w.vecDict.at(RandomWall::getKey(p.at.x, p.at.y, p.at.z)), want))
          << "point " << p.at.x << "," << p.at.y << "," << p.at.z;
    }
  }
}

TEST(RandomWall, DegenerateSizes) {
  // (0, 0, 0): the front stores the one point; the others find it; no quads.
  {
    hh::random::seed(3);
    BuiltWall w = buildByFace({0, 0, 0});
    EXPECT_EQ(w.vecDict.size(), 1u);
    EXPECT_EQ(w.vecDict.count(0), 1u);
    EXPECT_TRUE(w.vertices.empty());
    EXPECT_TRUE(w.triangles.empty());
    EXPECT_EQ(w.idx, 0);
  }
  // Y = 0: only the top has quads, flat at y = 0, its rows and edges borrowed from the front,
  // left and right (none of which move a bottom-row point up or down).
  {
    hh::random::seed(3);
    BuiltWall w = buildByFace({4, 0, 3});
    EXPECT_EQ(w.firstQuad[Top], 0);
    EXPECT_EQ(w.firstQuad[4] - w.firstQuad[Top], 12);
    for (const Vec3& v : w.vertices) {
      Int3 g = gridPoint(v);
      if (g.z == 0 || g.x == 0 || g.x == 4) {
        EXPECT_EQ(v.y, 0.0f);
      }
    }
  }
  // X = 0: the left and the right both lie at x = 0, the right made wholly of the left's
  // points; the front and the top have no quads.
  {
    hh::random::seed(3);
    BuiltWall w = buildByFace({0, 3, 2});
    EXPECT_EQ(w.firstQuad[Left], 0);
    ASSERT_EQ(w.firstQuad[Right] - w.firstQuad[Left], 6);
    ASSERT_EQ(w.firstQuad[Top] - w.firstQuad[Right], 6);
    EXPECT_EQ(w.firstQuad[4], w.firstQuad[Top]);
    std::map<std::tuple<int, int, int>, Vec3> left;
    for (int v = 4 * w.firstQuad[Left]; v < 4 * w.firstQuad[Right]; ++v)
      left[asTuple(gridPoint(w.vertices[v]))] = w.vertices[v];
    for (int v = 4 * w.firstQuad[Right]; v < 4 * w.firstQuad[Top]; ++v) {
      auto it = left.find(asTuple(gridPoint(w.vertices[v])));
      ASSERT_NE(it, left.end());
      EXPECT_TRUE(bitsEqual(w.vertices[v], it->second));
    }
  }
}

TEST(RandomWall, SameDrawsSameWall) {
  hh::random::seed(42);
  RandomWall::WallMesh a = RandomWall::build({6, 9, 3});
  hh::random::seed(42);
  RandomWall::WallMesh b = RandomWall::build({6, 9, 3});
  hh::random::seed(43);
  RandomWall::WallMesh c = RandomWall::build({6, 9, 3});
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  for (size_t i = 0; i < a.vertices.size(); ++i)
    ASSERT_TRUE(bitsEqual(a.vertices[i], b.vertices[i])) << "vertex " << i;
  EXPECT_EQ(a.triangles, b.triangles);
  bool differs = false;
  for (size_t i = 0; i < a.vertices.size() && !differs; ++i)
    differs = !bitsEqual(a.vertices[i], c.vertices[i]);
  EXPECT_TRUE(differs) << "another seed gave the same wall";
}

TEST(RandomWall, KeysAndDisplacements) {
  EXPECT_EQ(RandomWall::getKey(0, 0, 0), 0);
  EXPECT_EQ(RandomWall::getKey(7, 8, 9), 9008007);
  EXPECT_EQ(RandomWall::getKey(999, 999, 5000), 5000999999LL);  // past 32 bits
  EXPECT_EQ(RandomWall::getKey(-1, 0, 0), -1);

  // Over many draws: whole multiples of v from -10v to 10v, both ends reached.
  hh::random::seed(8);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    float r = RandomWall::getRandVal(0.5f);
    float m = r / 0.5f;
    ASSERT_EQ(m, std::round(m));
    ASSERT_LE(std::fabs(m), 10.0f);
    sawLow |= m == -10.0f;
    sawHigh |= m == 10.0f;
  }
  EXPECT_TRUE(sawLow && sawHigh);
}

}  // namespace
