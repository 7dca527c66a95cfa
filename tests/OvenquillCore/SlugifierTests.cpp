#include "OvenquillCore/Slugifier.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace ovenquill;

namespace {

struct SlugCase {
    const char* label;
    std::string text;
    std::string expected;
};

}  // namespace

TEST(Slugifier, SlugsOfSampleTexts) {
    const std::vector<SlugCase> cases = {
        {"accents and punctuation", "Crème Brûlée!", "creme-brulee"},
        {"digits", "Top 10 Tips", "top-10-tips"},
        {"apostrophe", "Grandma's Pie", "grandma-s-pie"},
        {"leading and trailing separators", "--Hello__World--", "hello-world"},
        {"full-width letters", "ＥＣＬＡＩＲ", "eclair"},
        {"full-width digits", "Ｔｏｐ１０", "top10"},
        {"German sharp s", "Straße", "strasse"},
        {"capital sharp s", "STRAẞE", "strasse"},
        {"Latin with many accents", "Ćevapčići à la Crème", "cevapcici-a-la-creme"},
        // A stroke is not an accent: "ł" has no decomposition and stays.
        {"letter with stroke", "Łódź", "\xC5\x82odz"},
        {"Cyrillic", "Борщ", "bors"},
        {"Greek", "Μουσακάς", "mousakas"},
        {"Han", "寿司", "shou-si"},
        {"Japanese kana", "すし", "sushi"},
        {"Korean", "김치", "gimchi"},
        {"mixed scripts", "Пирог & Dumplings", "pirog-dumplings"},
        // The soft sign becomes a modifier letter, which counts as a letter.
        {"Cyrillic soft sign", "Пельмени", "pel\xCA\xB9meni"},
        {"decomposed accent", "Cre\xCC\x80me", "creme"},
        {"symbols separate", "Salt+Pepper=Taste", "salt-pepper-taste"},
        {"tabs and line breaks", "a\tb\nc", "a-b-c"},
        {"emoji between words", "Cake 🎂 Day", "cake-day"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Slugifier::slug(c.text, "fallback"), c.expected) << c.label;
    }
}

TEST(Slugifier, TextWithoutLettersOrDigitsGivesTheFallbackUnchanged) {
    const std::vector<std::string> texts = {"", "    ", "!?.,;:--__", "🎂🍰", "\t\n"};
    for (const auto& t : texts) {
        EXPECT_EQ(Slugifier::slug(t, "untitled-recipe"), "untitled-recipe") << t;
        // The fallback is returned as given, not slugified.
        EXPECT_EQ(Slugifier::slug(t, "Not A Slug!"), "Not A Slug!") << t;
    }
}

TEST(Slugifier, LongTextsAreCutToNinetySixCharacters) {
    std::string words;
    while (words.size() < 200) words += "abc ";
    std::string slug = Slugifier::slug(words, "x");
    EXPECT_EQ(slug.size(), 96u);
    // Character 96 is the hyphen after the 24th word of three letters: kept.
    EXPECT_EQ(slug.back(), '-');
    EXPECT_EQ(slug.substr(0, 8), "abc-abc-");

    std::string fours;
    while (fours.size() < 200) fours += "abcd ";
    EXPECT_EQ(Slugifier::slug(fours, "x").back(), 'a');

    // 200 letters with no separators.
    EXPECT_EQ(Slugifier::slug(std::string(200, 'q'), "x"), std::string(96, 'q'));
}

TEST(Slugifier, CutCountsUserPerceivedCharactersNotBytes) {
    // "a" with a combining enclosing circle (a mark that folding keeps) is one
    // character of two scalars and four bytes.
    std::string circled;
    for (int i = 0; i < 150; ++i) circled += "a\xE2\x83\x9D";
    std::string slug = Slugifier::slug(circled, "x");
    EXPECT_EQ(slug.size(), 96u * 4u);
    EXPECT_EQ(slug.substr(0, 8),
              "a\xE2\x83\x9D"
              "a\xE2\x83\x9D");

    // A long Japanese title turns into more than 96 Latin letters and is cut.
    std::string title;
    for (int i = 0; i < 60; ++i) title += "すし ";
    std::string sushi = Slugifier::slug(title, "x");
    EXPECT_EQ(sushi.size(), 96u);
    EXPECT_EQ(sushi.substr(0, 11), "sushi-sushi");
}

TEST(Slugifier, IsSafeToCallFromManyThreads) {
    std::vector<std::thread> threads;
    threads.reserve(8);
    std::vector<std::string> results(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i, &results] {
            std::string last;
            for (int n = 0; n < 50; ++n) last = Slugifier::slug("Борщ Crème 寿司", "x");
            results[static_cast<size_t>(i)] = last;
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, "bors-creme-shou-si");
}

TEST(Slugifier, OnlyABoundedPrefixOfAHugeTitleIsTransformed) {
    // A million Han characters give the slug of their first few hundred.
    std::string han;
    for (int i = 0; i < 1'000'000; ++i) han += "寿";
    std::string shortHan;
    for (int i = 0; i < 200; ++i) shortHan += "寿";
    std::string slug = Slugifier::slug(han, "x");
    EXPECT_EQ(slug, Slugifier::slug(shortHan, "x"));
    EXPECT_EQ(slug.size(), 96u);

    // Separators that give nothing are skipped until letters come, within
    // the examined prefix; what lies beyond it is not read.
    std::string symbols;
    while (symbols.size() < 8000) symbols += "★ ";
    EXPECT_EQ(Slugifier::slug(symbols + "Crème", "x"), "creme");
    std::string beyond;
    while (beyond.size() < Slugifier::maximumExaminedBytes + 10) beyond += "★";
    EXPECT_EQ(Slugifier::slug(beyond + "Crème", "fallback"), "fallback");

    // A mark at a piece boundary stays with its letter.
    std::string marks;
    for (int i = 0; i < 300; ++i) marks += "e\xCC\x81";  // e + combining acute
    EXPECT_EQ(Slugifier::slug(marks, "x"), std::string(96, 'e'));
}
