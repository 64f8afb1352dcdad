// The learning index: bounded by the store's own length whatever its bytes,
// and answering exactly as a plain search of the store does.
#include "engines/learning/feature_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace korvale::orvund {
namespace {

constexpr std::uint8_t Probe = 'C';

// Stores whose bytes put the probe byte where an index pays the most for it.
struct Shape {
  const char* name;
  std::function<char(std::size_t at, std::mt19937&)> byteAt;
};

char notProbe(std::mt19937& random) {
  char c;
  do c = static_cast<char>(random());
  while (c == static_cast<char>(Probe));
  return c;
}

// Runs of `run` probe bytes, each after one other byte.
Shape runsOf(std::size_t run) {
  return {"runs", [run](std::size_t at, std::mt19937& random) {
            return at % (run + 1) == 0 ? notProbe(random) : static_cast<char>(Probe);
          }};
}

const Shape Shapes[] = {
    {"crafted: the probe at every other offset", runsOf(1).byteAt},
    {"runs of 2", runsOf(2).byteAt},
    {"runs of 3", runsOf(3).byteAt},
    {"runs of 13", runsOf(13).byteAt},
    {"nothing but the probe", [](std::size_t, std::mt19937&) { return static_cast<char>(Probe); }},
    {"random bytes", [](std::size_t, std::mt19937& random) { return static_cast<char>(random()); }},
    {"the probe and one other letter",
     [](std::size_t, std::mt19937& random) { return random() % 2 ? static_cast<char>(Probe) : 'x'; }},
};

std::string storeOf(const Shape& shape, std::size_t length, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string store(length, '\0');
  for (std::size_t at = 0; at < length; ++at) store[at] = shape.byteAt(at, random);
  return store;
}

FeatureWindow windowAt(const std::string& store, std::size_t at) {
  FeatureWindow window;
  std::copy_n(store.begin() + static_cast<std::ptrdiff_t>(at), window.size(), window.begin());
  return window;
}

bool occurs(const std::string& store, const FeatureWindow& window) {
  return store.find(std::string(window.begin(), window.end())) != std::string::npos;
}

TEST(FeatureIndex, StaysWithinTwiceTheStoresLengthWhateverItsBytes) {
  const std::size_t length = 1 << 20;
  for (const Shape& shape : Shapes) {
    const std::string store = storeOf(shape, length, 1);
    FeatureIndex index(Probe);
    index.rebuild(store);
    EXPECT_LE(index.memoryBytes(), 2 * store.size()) << shape.name;
  }
}

TEST(FeatureIndex, AnswersAsAPlainSearchOfTheStore) {
  for (const Shape& shape : Shapes) {
    for (std::size_t length : {0, 13, 14, 15, 16, 29, 3000}) {
      const std::string store = storeOf(shape, length, static_cast<std::uint32_t>(length));
      FeatureIndex index(Probe);
      index.rebuild(store);
      // Every window the store holds, wherever it starts.
      for (std::size_t at = 0; at + FeatureWindowSize <= store.size(); ++at) {
        if (store[at + FeatureWindowSize - 1] != static_cast<char>(Probe)) continue;
        ASSERT_TRUE(index.contains(store, windowAt(store, at))) << shape.name << ", " << length << " bytes, at " << at;
      }
      // Windows of the same kind of bytes, held or not.
      std::mt19937 random(static_cast<std::uint32_t>(length) + 1);
      const std::string others = storeOf(shape, 4000, static_cast<std::uint32_t>(length) + 2);
      for (std::size_t at = 0; at + FeatureWindowSize <= others.size(); ++at) {
        FeatureWindow window = windowAt(others, at);
        window.back() = Probe;
        if (random() % 4 == 0) window[random() % 13] = static_cast<std::uint8_t>(random());
        ASSERT_EQ(index.contains(store, window), occurs(store, window))
            << shape.name << ", " << length << " bytes, window from " << at;
      }
    }
  }
}

}  // namespace
}  // namespace korvale::orvund
