// The store's index against a plain search of its bytes.
#include "engines/learning/feature_store.h"

#include <gtest/gtest.h>

#include <random>

namespace korvale::orvund {
namespace {

FeatureWindow windowOf(const std::string& bytes) {
  FeatureWindow window;
  std::copy(bytes.begin(), bytes.end(), window.begin());
  return window;
}

std::string text(const FeatureWindow& window) { return std::string(window.begin(), window.end()); }

// The plain cut: scan from the start, cut each match, go on after it.
std::string cutPlainly(const std::string& store, const std::string& pattern) {
  std::string kept;
  std::size_t i = 0;
  while (i < store.size()) {
    if (store.compare(i, pattern.size(), pattern) == 0) {
      i += pattern.size();
    } else {
      kept += store[i++];
    }
  }
  return kept;
}

TEST(FeatureStore, AgreesWithAPlainSearchThroughAppendsCutsAndReplacements) {
  // A two-letter alphabet with the probe byte makes matches, overlaps and
  // matches across stored windows common.
  std::mt19937 random(7);
  auto randomText = [&](std::size_t length) {
    std::string s(length, 'x');
    for (char& c : s) c = "Cxy"[random() % 3];
    return s;
  };
  auto randomWindow = [&]() {
    std::string s = randomText(14);
    if (random() % 8 != 0) s[13] = 'C';  // now and then one that ends otherwise
    return windowOf(s);
  };
  FeatureStore store('C');
  std::string plain;
  for (int step = 0; step < 4000; ++step) {
    const FeatureWindow window = randomWindow();
    switch (random() % 10) {
      case 0:
        plain = randomText(random() % 200);
        store.replace(plain);
        break;
      case 1:
      case 2:
        store.cutAll(window);
        plain = cutPlainly(plain, text(window));
        break;
      case 3:
      case 4:
      case 5:
        store.append(window);
        plain += text(window);
        break;
      default:
        break;
    }
    ASSERT_EQ(store.bytes(), plain);
    ASSERT_EQ(store.contains(window), plain.find(text(window)) != std::string::npos) << step;
    // A window cut from the store's own bytes is always found.
    if (plain.size() >= 14) {
      const std::size_t at = random() % (plain.size() - 13);
      ASSERT_TRUE(store.contains(windowOf(plain.substr(at, 14)))) << step;
    }
  }
}

TEST(FeatureStore, CutMatchesDoNotOverlap) {
  FeatureStore store('C');
  store.replace(std::string(30, 'C'));
  store.cutAll(windowOf(std::string(14, 'C')));
  EXPECT_EQ(store.bytes(), std::string(2, 'C'));
  EXPECT_FALSE(store.contains(windowOf(std::string(14, 'C'))));
}

TEST(FeatureStore, ALargeStoreFindsEveryWindowItHolds) {
  std::mt19937 random(8);
  FeatureStore store('G');
  std::vector<FeatureWindow> held;
  for (int i = 0; i < 50000; ++i) {
    FeatureWindow window;
    for (auto& byte : window) byte = static_cast<std::uint8_t>(random());
    window[13] = 'G';
    store.append(window);
    if (i % 97 == 0) held.push_back(window);
  }
  for (const FeatureWindow& window : held) ASSERT_TRUE(store.contains(window));
  FeatureWindow absent{};
  absent[13] = 'G';
  EXPECT_FALSE(store.contains(absent));
  store.replace(std::string());
  EXPECT_TRUE(store.bytes().empty());
  EXPECT_FALSE(store.contains(held.front()));
}

}  // namespace
}  // namespace korvale::orvund
