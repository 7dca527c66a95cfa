// Whole-file playback on the player: files of sound alone play, pause, seek
// and end on the player's clock (a clock the test moves, so nothing depends
// on how busy the machine is); a movie shows its picture whole and upright;
// files that cannot be played say so and never stay playing.

#include "OvenquillApp/Playback/FilePlayback.h"

#include "OvenquillExport/support/TestMedia.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>

namespace ovenquill {
namespace {

using namespace ovenquill::testing;

// Playback time that moves only when the test moves it. A player waiting
// for a time is woken by every move.
class ManualClock final : public PlaybackClock {
public:
    TimePoint now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint) override {
        {
            std::lock_guard own(mutex_);
            waiting_ = &wake;
            waitingMutex_ = lock.mutex();
        }
        wake.wait(lock);
    }
    void advance(double seconds) {
        std::condition_variable* wake = nullptr;
        std::mutex* held = nullptr;
        {
            std::lock_guard lock(mutex_);
            now_ +=
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
            wake = waiting_;
            held = waitingMutex_;
        }
        if (!wake) return;
        // Taking the player's lock first means the player is either waiting
        // already or will read the new time before it waits.
        std::lock_guard lock(*held);
        wake->notify_all();
    }

private:
    mutable std::mutex mutex_;
    TimePoint now_ = std::chrono::steady_clock::now();
    std::condition_variable* waiting_ = nullptr;
    std::mutex* waitingMutex_ = nullptr;
};

struct Playback {
    FilePlayback playback;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QSignalSpy opened{&playback, &FilePlayback::opened};
    QSignalSpy failed{&playback, &FilePlayback::failed};
    QSignalSpy finished{&playback, &FilePlayback::finished};

    Playback() { playback.player().setClock(clock); }
    bool open(const fs::path& file) {
        playback.open(file);
        return opened.wait(10000);
    }
};

TEST(FilePlayback, SoundAlonePlaysPausesSeeksAndEnds) {
    TemporaryFolder folder;
    TestAudio aac;
    TestAudio wav;
    wav.muxer = "wav";
    wav.sampleRate = 22050;
    wav.channels = 1;
    writeAudio(folder / "music.m4a", aac);
    writeAudio(folder / "voice.wav", wav);
    for (const char* name : {"music.m4a", "voice.wav"}) {
        SCOPED_TRACE(name);
        Playback p;
        FilePlayback& playback = p.playback;
        ASSERT_TRUE(p.open(folder / name));
        EXPECT_TRUE(playback.isOpen());
        EXPECT_NEAR(playback.duration(), 1.0, 0.05);
        EXPECT_FALSE(playback.hasPicture());
        EXPECT_FALSE(playback.isPlaying());
        EXPECT_DOUBLE_EQ(playback.currentTime(), 0);

        QSignalSpy playing(&playback, &FilePlayback::playingChanged);
        playback.play();
        EXPECT_TRUE(playback.isPlaying());
        p.clock->advance(0.25);
        EXPECT_NEAR(playback.currentTime(), 0.25, 1e-6);

        // Paused, the time stands still.
        playback.pause();
        EXPECT_FALSE(playback.isPlaying());
        p.clock->advance(0.25);
        EXPECT_NEAR(playback.currentTime(), 0.25, 1e-6);

        // Seeking paused and while playing; playing goes on from there.
        playback.seek(0.6);
        EXPECT_NEAR(playback.currentTime(), 0.6, 1e-6);
        playback.play();
        p.clock->advance(0.1);
        EXPECT_NEAR(playback.currentTime(), 0.7, 1e-6);
        playback.seek(0.2);
        EXPECT_TRUE(playback.isPlaying());
        p.clock->advance(0.1);
        EXPECT_NEAR(playback.currentTime(), 0.3, 1e-6);
        playback.seek(-4);
        EXPECT_DOUBLE_EQ(playback.currentTime(), 0);

        // Past the end: it stops there, once, and says so.
        p.clock->advance(3);
        ASSERT_TRUE(p.finished.wait(10000));
        EXPECT_FALSE(playback.isPlaying());
        EXPECT_NEAR(playback.currentTime(), playback.duration(), 1e-6);
        ASSERT_GE(playing.size(), 1);
        EXPECT_FALSE(playing.last()[0].toBool());
        EXPECT_TRUE(p.failed.isEmpty());

        // Played again from the end, it starts from the beginning.
        playback.play();
        EXPECT_LT(playback.currentTime(), 0.05);
        p.clock->advance(3);
        ASSERT_TRUE(p.finished.wait(10000));
        EXPECT_EQ(p.finished.size(), 2);
    }
}

TEST(FilePlayback, PlayAndSeekAskedForWhileOpeningTakeEffectOnceOpen) {
    TemporaryFolder folder;
    writeAudio(folder / "music.m4a", TestAudio{});
    Playback p;
    FilePlayback& playback = p.playback;
    playback.open(folder / "music.m4a");
    playback.seek(0.5);
    playback.play();
    EXPECT_TRUE(playback.isPlaying());
    EXPECT_DOUBLE_EQ(playback.currentTime(), 0.5);
    ASSERT_TRUE(p.opened.wait(10000));
    EXPECT_TRUE(playback.isPlaying());
    EXPECT_NEAR(playback.currentTime(), 0.5, 1e-6);
    p.clock->advance(0.2);
    EXPECT_NEAR(playback.currentTime(), 0.7, 1e-6);
}

TEST(FilePlayback, AMovieShowsItsWholePictureUpright) {
    TemporaryFolder folder;
    struct Case {
        const char* name;
        bool portrait;
        QSize shown;  // the picture's size as seen
    } const cases[] = {
        {"landscape.mov", false, {160, 90}},
        {"phone.mov", true, {90, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMovie movie;
        movie.audio = true;
        // Left half red, right half blue, as stored.
        movie.paint = halves(QColor(220, 30, 30), QColor(30, 30, 220));
        if (c.portrait) movie.displayMatrix = portraitDisplayMatrix(movie.height);
        writeMovie(folder / c.name, movie);

        Playback p;
        QSignalSpy pictures(&p.playback, &FilePlayback::frameChanged);
        ASSERT_TRUE(p.open(folder / c.name));
        EXPECT_TRUE(p.playback.hasPicture());
        // The first picture shows before playing.
        ASSERT_TRUE(pictures.wait(10000));
        const QImage frame = p.playback.frame();
        ASSERT_EQ(frame.size(), c.shown);
        // Turned upright, the stored left half lies on top.
        const QPoint first = c.portrait ? QPoint(45, 20) : QPoint(20, 45);
        const QPoint second = c.portrait ? QPoint(45, 140) : QPoint(140, 45);
        EXPECT_TRUE(near(averageColour(frame, first.x(), first.y()), QColor(220, 30, 30), 40))
            << describe(averageColour(frame, first.x(), first.y()));
        EXPECT_TRUE(near(averageColour(frame, second.x(), second.y()), QColor(30, 30, 220), 40))
            << describe(averageColour(frame, second.x(), second.y()));
    }
}

TEST(FilePlayback, FilesThatCannotBePlayedSaySoAndStopPlaying) {
    TemporaryFolder folder;
    { std::ofstream(folder / "notes.m4a") << "not sound"; }
    fs::create_directories(folder / "folder.wav");
    struct Case {
        const char* name;
        const char* message;
    } const cases[] = {
        {"missing.wav", "The media file missing.wav could not be read: the file does not exist."},
        {"notes.m4a",
         "The media file notes.m4a could not be read: the file is damaged or incomplete (Invalid data found "
         "when processing input)."},
        {"folder.wav", "The media file folder.wav could not be read: it is not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p;
        QSignalSpy playing(&p.playback, &FilePlayback::playingChanged);
        p.playback.open(folder / c.name);
        p.playback.play();
        EXPECT_TRUE(p.playback.isPlaying());
        ASSERT_TRUE(p.failed.wait(10000));
        EXPECT_EQ(p.failed[0][0].toString().toStdString(), c.message);
        EXPECT_FALSE(p.playback.isPlaying());
        EXPECT_FALSE(p.playback.isOpen());
        ASSERT_EQ(playing.size(), 2);
        EXPECT_FALSE(playing[1][0].toBool());
    }

    // A file of no length opens, and playing it is over at once.
    TestAudio empty;
    empty.muxer = "wav";
    empty.seconds = 0;
    writeAudio(folder / "empty.wav", empty);
    Playback p;
    ASSERT_TRUE(p.open(folder / "empty.wav"));
    EXPECT_DOUBLE_EQ(p.playback.duration(), 0);
    p.playback.play();
    EXPECT_EQ(p.finished.size(), 1);
    EXPECT_FALSE(p.playback.isPlaying());
}

}  // namespace
}  // namespace ovenquill
