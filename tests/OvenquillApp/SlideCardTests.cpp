// The intro and outro cards of the video editor's timeline.

#include "OvenquillApp/StyleViewTestSupport.h"
#include "OvenquillApp/Views/Style/TitleSlideTimelineCard.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>

namespace ovenquill {
namespace {

// Checks the timeline's intro and outro cards against a real model with an open project. The tests
// change the project's style through the session or through a card, then read the outcome from the
// card's label, included flag and opacity, or from the session and the status. A card is built
// once and kept while the project changes, so these checks also show that a live card follows
// edits made elsewhere. Deleting is tried twice: with a package that can be written, and with one
// that cannot.
class SlideCardTest : public StyleViewTest {
protected:
    void SetUp() override { openProject(); }
    const VisualPreset& preset() { return *model->presetCatalog().selectedPreset(); }
    // The label is looked up by object name and dereferenced directly, so the card has to keep a
    // QLabel child with exactly this name.
    QString durationText(TitleSlideTimelineCard& card) { return card.findChild<QLabel*>("slideCard.duration")->text(); }
};

TEST_F(SlideCardTest, CardsShowTheTimeThePlanGivesEachSlide) {
    int edits = 0;
    TitleSlideTimelineCard introCard(*model, preset(), BrandedSlideKind::intro, VideoAspect::vertical9x16, true,
                                     [&] { ++edits; });
    TitleSlideTimelineCard outroCard(*model, preset(), BrandedSlideKind::outro, VideoAspect::vertical9x16, false, {});
    EXPECT_EQ(introCard.toolTip(), "Preview the generated intro slide");
    EXPECT_EQ(outroCard.toolTip(), "Preview the generated outro slide");

    struct Case {
        std::optional<bool> include;
        std::optional<double> duration;
        QString text;
        bool included;
    };
    // An unset include flag counts as included as long as the duration is above zero: unset with
    // 4.0 shows the time, unset with 0.0 or -3.0 reads as not included. An explicit false wins
    // over a usable 5.5.
    const std::vector<Case> cases = {
        {{}, 4.0, QString::fromUtf8("4.0 sec · Generated"), true},
        {true, 5.5, QString::fromUtf8("5.5 sec · Generated"), true},
        {false, 5.5, "Not included", false},
        {{}, 0.0, "Not included", false},
        {{}, -3.0, "Not included", false},
    };
    for (const Case& c : cases) {
        // Both fields are assigned on every pass, so no case inherits a value from the one before.
        // Nothing refreshes the card afterwards: it must be up to date by the time mutateProject
        // returns.
        model->session().mutateProject([&](ProductionProject& project) {
            project.style.includeIntroSlide = c.include;
            project.style.introDurationOverride = c.duration;
        });
        EXPECT_EQ(durationText(introCard), c.text);
        EXPECT_EQ(introCard.isIncluded(), c.included);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(introCard.findChild<QGraphicsOpacityEffect*>());
        ASSERT_NE(effect, nullptr);
        EXPECT_DOUBLE_EQ(effect->opacity(), c.included ? 1.0 : 0.65);
    }
    // The last case left the intro excluded, so this click also shows that a dimmed card still
    // runs its edit callback, exactly once.
    introCard.show();
    QTest::mouseClick(&introCard, Qt::LeftButton, Qt::NoModifier, introCard.rect().center());
    EXPECT_EQ(edits, 1);

    // The preview is the slide at the format's full size.
    ASSERT_TRUE(waitForStill(outroCard.preview()));
    EXPECT_EQ(outroCard.preview()->still().size(), QSize(1080, 1920));
}

TEST_F(SlideCardTest, DeleteFromTimelineTakesOnlyItsSlideOffAndSaysSoOnlyWhenSaved) {
    TitleSlideTimelineCard outroCard(*model, preset(), BrandedSlideKind::outro, VideoAspect::square1x1, false, {});
    // The intro is set to true explicitly, so a delete that touched both slides would show up
    // below as a changed value.
    model->session().mutateProject([](ProductionProject& project) { project.style.includeIntroSlide = true; });
    outroCard.deleteFromTimeline();
    EXPECT_EQ(model->session().project().style.includeOutroSlide, false);
    EXPECT_EQ(model->session().project().style.includeIntroSlide, true);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    EXPECT_EQ(model->statusMessage(),
              "Removed the outro slide from the timeline. You can restore it in Intro & Outro Slides.");
    EXPECT_EQ(durationText(outroCard), "Not included");

    // A package that cannot be written: the failure stays in the status.
    TitleSlideTimelineCard introCard(*model, preset(), BrandedSlideKind::intro, VideoAspect::square1x1, false, {});
    const std::filesystem::path package = *model->session().projectURL();
    std::filesystem::rename(package, package.string() + ".moved");
    // A plain file now sits where the package folder was, so the save inside the delete has to
    // fail.
    writeTestFile(package, "not a package");
    introCard.deleteFromTimeline();
    // The failed save does not roll the edit back: the slide stays off in memory while the status
    // and error report the failure.
    EXPECT_EQ(model->session().project().style.includeIntroSlide, false);
    EXPECT_EQ(model->statusMessage(), StudioModel::actionFailedStatus);
    EXPECT_TRUE(model->errorMessage().has_value());
    std::filesystem::remove(package);
    std::filesystem::rename(package.string() + ".moved", package);
}

}  // namespace
}  // namespace ovenquill
