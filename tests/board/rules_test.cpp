// The rule sets: one key a rule set, read back to the same rules, and
// nothing else read as a key.
#include "board/rules.h"

#include <gtest/gtest.h>

namespace {

TEST(RuleSets, TheDefaultBoardIsTheGamesDefaults) {
    const RuleSet rules = default_rule_set();
    // The default rule set must produce exactly this key and this title, so any change to the
    // defaults or their wording shows up here.
    EXPECT_EQ(rule_set_key(rules), "10x20-l2-r0-s00fff6ff-b1-u0-p1");
    EXPECT_EQ(rule_set_title(rules),
              "10 \u00d7 20, from level 2, no starting rows, 22 of the 24 extra shapes, bombs, no bouncing, "
              "with the preview");
}

TEST(RuleSets, AKeyNamesItsRulesAndNothingElse) {
    for (const char* key :
         {"10x20-l2-r0-s00fff6ff-b1-u0-p1", "5x5-l1-r4-s00000000-b0-u1-p0", "20x25-l10-r2-s00ffffff-b1-u1-p1"}) {
        // Each accepted key must read back to rules whose key is the same string, so one rule set
        // has one key.
        const std::optional<RuleSet> rules = rule_set_of_key(key);
        ASSERT_TRUE(rules) << key;
        EXPECT_EQ(rule_set_key(*rules), key);
    }
    // Each rejected key breaks one thing: a missing part, a number out of range, upper-case hex, a
    // leading zero, or trailing text such as a space, a path or a quote.
    for (const char* key :
         {"", "10x20", "4x20-l2-r0-s00fb7fff-b1-u0-p1", "10x26-l2-r0-s00fb7fff-b1-u0-p1",
          "10x20-l0-r0-s00fb7fff-b1-u0-p1", "10x20-l11-r0-s00fb7fff-b1-u0-p1", "10x20-l2-r5-s00fb7fff-b1-u0-p1",
          "10x20-l2-r0-s01000000-b1-u0-p1", "10x20-l2-r0-s00FB7FFF-b1-u0-p1", "10x20-l2-r0-s00fb7fff-b2-u0-p1",
          "010x20-l2-r0-s00fff6ff-b1-u0-p1", "10x20-l2-r0-s00fff6ff-b1-u0-p1 ", "10x20-l2-r0-s00fff6ff-b1-u0-p1/../x",
          "10x20-l2-r0-s00fff6ff-b1-u0-p1'--"})
        EXPECT_FALSE(rule_set_of_key(key)) << key;
}

}  // namespace
