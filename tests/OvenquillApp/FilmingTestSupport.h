#pragma once

// A studio model with a recipe project open whose filming plan is seeded from
// three method steps, and movies made at test time by the same GStreamer
// elements the synthetic camera uses.

#include "AudioTestSupport.h"
#include "RecipeActionsTestSupport.h"

#include "OvenquillApp/Model/FilmingActions.h"
#include "OvenquillApp/Model/TimelineActions.h"

#include <QProcess>
#include <QSignalSpy>

#include <csignal>
#include <fstream>
#include <string>

namespace ovenquill {

// Records `frames` frames of the test picture (160×90, 30 fps, H.264) into a
// QuickTime movie, as the synthetic camera writes its takes.
inline void recordTestMovie(const std::filesystem::path& file, int frames = 30) {
    std::filesystem::create_directories(file.parent_path());
    testing::runPipeline("videotestsrc num-buffers=" + std::to_string(frames) +
                         " ! video/x-raw,width=160,height=90,framerate=30/1 ! x264enc ! "
                         "qtmux fragment-duration=200 ! filesink location=\"" +
                         file.string() + "\"");
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

class FilmingTest : public RecipeActionsTest {
protected:
    // Plan: Hook, Ingredients, Step 1, Step 2, Step 3, Finished Dish, Outro.
    void SetUp() override {
        RecipeActionsTest::SetUp();
        model->session().mutateProject([](ProductionProject& p) { p.shotPlan = ShotPlan::seeded(p.recipe); });
        ASSERT_TRUE(model->session().save(false));
    }

    FilmingActions& filming() { return model->filming(); }
    TimelineActions& timeline() { return model->timeline(); }
    const ProductionProject& project() const { return model->session().project(); }
    const std::vector<Shot>& shots() const { return project().shotPlan.shots; }

    const Shot& shotTitled(const std::string& title) const {
        for (const Shot& shot : shots()) {
            if (shot.title.str() == title) return shot;
        }
        throw std::runtime_error("no shot titled " + title);
    }
    const Shot& stepShot(const Uuid& stepID) const {
        for (const Shot& shot : shots()) {
            if (shot.instructionStepID == stepID) return shot;
        }
        throw std::runtime_error("no shot of the step");
    }

    std::vector<Uuid> shotIDs() const {
        std::vector<Uuid> ids;
        for (const Shot& shot : shots()) ids.push_back(shot.id);
        return ids;
    }

    // A take of the shot of the given length, added straight to the project.
    Take addTake(const Uuid& shotID, double seconds, const std::string& path = "media/originals/x/take-001.mov") {
        Take take;
        take.id = Uuid::random();
        take.shotID = shotID;
        take.relativeMediaPath = path;
        take.duration = MediaTime::fromSeconds(seconds);
        take.sha256 = std::string(64, '0');
        model->session().mutateProject([&](ProductionProject& p) { p.takes.push_back(take); });
        return take;
    }

    // A shot with a chosen take of the given length (its clip spans it).
    Take shotWithClip(const Uuid& shotID, double seconds) {
        Take take = addTake(shotID, seconds);
        timeline().selectTake(take);
        return take;
    }

    const EditDecision* clipOf(const Uuid& shotID) const {
        for (const EditDecision& d : project().editDecisions) {
            if (d.shotID == shotID) return &d;
        }
        return nullptr;
    }

    double modifiedAtOnDisk() const { return onDisk().identity.modifiedAt.secondsSinceReferenceDate; }

    // Runs the event loop until the model has no running job.
    bool waitUntilIdle() {
        return waitUntil([this] { return !model->isBusy(); }, 30000);
    }
};

}  // namespace ovenquill
