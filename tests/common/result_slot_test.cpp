#include "common/result_slot.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

ResultSlot slot;

// An export whose body calls the same export again before it makes its own
// result, as a nested call from a dispatched window message does.
const char* nestingExport(int depth, const char** innerSeen) {
  if (depth > 0) {
    const char* inner = nestingExport(depth - 1, innerSeen);
    *innerSeen = inner;
    EXPECT_EQ(std::string(inner), "depth " + std::to_string(depth - 1));  // copied before it is released
  }
  return storeResult(slot, TextResult::made("depth " + std::to_string(depth)));
}

TEST(ResultSlot, NestedCallsEachGetTheirOwnResult) {
  const char* inner = nullptr;
  EXPECT_STREQ(nestingExport(2, &inner), "depth 2");
  EXPECT_STREQ(slot.text(), "depth 2");
}

TEST(ResultSlot, ConstantsAreNeverReleasedAndNoneIsNull) {
  static const char constant[] = "|安全文件|0";
  ResultSlot own;
  EXPECT_EQ(storeResult(own, TextResult::constant(constant)), constant);
  EXPECT_STREQ(storeResult(own, TextResult::made("x")), "x");
  EXPECT_STREQ(constant, "|安全文件|0");
  EXPECT_EQ(storeResult(own, TextResult::none()), nullptr);
}

TEST(ResultSlot, NullArgumentIsTheEmptyText) {
  EXPECT_EQ(argumentText(nullptr), "");
  EXPECT_EQ(argumentText("a"), "a");
}

}  // namespace
}  // namespace korvale
