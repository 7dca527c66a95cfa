#pragma once

// The main window at 1280 × 800 with a saved project open in the Video
// Studio's Audio section, sound files made at test time, and helpers to drive
// the audio views and write their screenshots.

#include "AudioTestSupport.h"
#include "CaptureTestSupport.h"
#include "ShellTestSupport.h"
#include "ReviewScreenshots.h"

#include "OvenquillApp/Views/Audio/AudioLicenseEditor.h"
#include "OvenquillApp/Views/Audio/AudioMixWorkspace.h"
#include "OvenquillApp/Views/Audio/AudioTrackWaveform.h"
#include "OvenquillApp/Views/Audio/AudioWorkspace.h"
#include "OvenquillApp/Views/Audio/MusicLibrarySheet.h"
#include "OvenquillApp/Views/Audio/ProjectAudioTrackCard.h"
#include "OvenquillApp/Views/Shell/StudioView.h"
#include "OvenquillApp/Views/Shell/VideoStudioHub.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <filesystem>

namespace ovenquill {

class AudioStudioTest : public ShellTest {
protected:
    std::filesystem::path package;

    void openAudioStudio(const std::string& name = "Weeknight Dal") {
        start();
        window->resize(1280, 800);
        package = createOpenProject(name);
        click("sidebar.row.video");
        auto* hub = qobject_cast<VideoStudioWorkspace*>(view().currentWorkspace());
        ASSERT_NE(hub, nullptr);
        hub->setSection(VideoStudioWorkspace::Section::audio);
        settle();
        ASSERT_NE(audio(), nullptr);
    }

    AudioWorkspace* audio() { return window->findChild<AudioWorkspace*>(); }
    AudioMixWorkspace* mix() { return audio()->mix(); }
    const ProductionProject& project() { return model->session().project(); }

    // A file outside the package.
    std::filesystem::path source(const std::string& name) { return root.path() / "sources" / name; }
    std::filesystem::path toneFile(const std::string& name, double seconds, double amplitude = 0.5) {
        std::filesystem::path file = source(name);
        testing::writeWav(file, seconds, 48000, 2, testing::tone(amplitude));
        return file;
    }

    // Adds a music file through the music library, as a cook does.
    void addMusic(const std::filesystem::path& file) {
        mix()->showMusicLibrary();
        settle();
        ASSERT_NE(mix()->musicLibrary(), nullptr);
        panels->answers.push_back(file);
        click("audio.library.choose");
        waitForJobs(*model);
        settle();
    }

    ProjectAudioTrackCard* card(std::size_t index) {
        auto cards = mix()->trackCards();
        return index < cards.size() ? cards[index] : nullptr;
    }

    template <class T = QWidget>
    static T* in(QWidget* parent, const QString& name) {
        return parent ? parent->findChild<T*>(name) : nullptr;
    }

    static void clickIn(QWidget* parent, const QString& name) {
        auto* button = in<QAbstractButton>(parent, name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isVisible()) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        settle();
    }

    // Waits for every waveform shown to finish loading.
    void waitForWaveforms() {
        for (auto* strip : window->findChildren<AudioTrackWaveform*>()) {
            EXPECT_TRUE(testing::waitUntil([&] { return !strip->isLoading(); })) << "a waveform did not load";
        }
        settle();
    }

    static std::filesystem::path screenshotFolder() {
        std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
        std::filesystem::create_directories(folder);
        return folder;
    }
    void screenshot(const std::string& name) { ovenquill::testing::writeReviewScreenshots(window.get(), name, settle); }
    // The window dimmed with a sheet drawn over it at its top edge.
    void screenshotOf(QWidget* sheet, const std::string& name) {
        ovenquill::testing::writeReviewScreenshots(window.get(), name, settle, sheet);
    }
};

}  // namespace ovenquill
