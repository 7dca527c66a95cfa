// The Audio Studio page offscreen: tiles, placeholder lanes, the ruler, the
// recorded-take menu, the music library, track cards editing the model, the
// licence editor's checks, the preview's state, bad files, and the page's
// screenshot.

#include "AudioViewTestSupport.h"

#include "OvenquillApp/Playback/FilePlayback.h"
#include "OvenquillApp/Views/Audio/AudioControls.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QUrl>

#include <fstream>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

// Checks the audio page in two stages: first its display and validation rules as plain function
// calls, then the page itself, driven offscreen through the shared fixture. The page tests find a
// widget by its object name, act on it, and compare the project in the model with what the widgets
// show. File panels are answered from a queue, so an answer has to be pushed before the click that
// opens the panel. Imports run as jobs and widgets catch up with the model later, hence the order
// of click, waitForJobs, settle, then read.
TEST(AudioStudioRules, TileValues) {
    ProductionProject p;
    auto track = [](ProjectAudioRole role) {
        ProjectAudioTrack t;
        t.id = Uuid::random();
        t.role = role;
        return t;
    };
    // The four values are, in order, the number of voice-over tracks, of music tracks, of takes,
    // and the longest length as a clock text.
    EXPECT_EQ(audioStudioMetricValues(p), (std::array<QString, 4>{"0", "0", "0", "0:00"}));
    p.audioTracks = {track(ProjectAudioRole::voiceOver), track(ProjectAudioRole::music),
                     track(ProjectAudioRole::voiceOver)};
    for (int i = 0; i < 5; ++i) {
        Take take;
        take.id = Uuid::random();
        // The long take sits in the middle, so a tile that read just the first or the last take
        // would show 0:03 and fail.
        take.duration = MediaTime::fromSeconds(i == 2 ? 42.3 : 3);
        p.takes.push_back(take);
    }
    // The last tile shows the longest length, not the total: the takes add up to 54.3 seconds, but
    // 42.3 is shown, cut down to 0:42.
    EXPECT_EQ(audioStudioMetricValues(p), (std::array<QString, 4>{"2", "1", "5", "0:42"}));
}

TEST(AudioStudioRules, TrackCardBoundsAndTexts) {
    ProjectAudioTrack t;
    t.role = ProjectAudioRole::music;
    t.duration = MediaTime::fromSeconds(42);
    // The second argument is the length of the mix. The trim sliders run to the track's own length
    // (42), the fades stop at 8 seconds however long the track is, and the start slider runs to
    // the end of the mix (95).
    auto b = trackCardBounds(t, 95);
    EXPECT_EQ(b.trimBound, 42);
    EXPECT_EQ(b.fadeBound, 8);
    EXPECT_EQ(b.timelineBound, 95);
    // With no trim set, the card shows the whole track, from 0 to its duration.
    EXPECT_EQ(b.trimInShown, 0);
    EXPECT_EQ(b.trimOutShown, 42);
    EXPECT_EQ(trackKindLine(t), QString::fromUtf8("Music \u00b7 42.0 sec"));
    t.duration = MediaTime::fromSeconds(0);
    // A track of no length in a mix of 0.05 seconds would give sliders with no usable range, so
    // each bound has a floor of 0.1.
    b = trackCardBounds(t, 0.05);
    EXPECT_DOUBLE_EQ(b.trimBound, 0.1);
    EXPECT_DOUBLE_EQ(b.fadeBound, 0.1);
    EXPECT_DOUBLE_EQ(b.timelineBound, 0.1);
    t.role = ProjectAudioRole::voiceOver;
    EXPECT_EQ(trackKindLine(t), QString::fromUtf8("Voice Over \u00b7 0.0 sec"));

    EXPECT_EQ(audioCutLabel({Uuid::random(), MediaTime::fromSeconds(1.5), MediaTime::fromSeconds(3)}),
              QString::fromUtf8("1.5\u20133.0"));
    // A cut needs at least 0.05 seconds. The pair 2 and 2.05 sits on that limit: in doubles 2.05 -
    // 2 comes out slightly below 0.05, so comparing the plain difference with 0.05 would wrongly
    // refuse it. The last pair runs backwards and is refused.
    struct Cut {
        double start, end;
        bool enabled;
    } cuts[] = {{0, 1, true}, {0, 0.04, false}, {2, 2.05, true}, {3, 1, false}};
    for (const Cut& c : cuts) EXPECT_EQ(canCutSelection(c.start, c.end), c.enabled) << c.start << "-" << c.end;
    // With 0.02 seconds left the preview counts as finished and starts over; with 0.1 left it
    // resumes where it stood.
    EXPECT_TRUE(previewRestartsFromStart(9.98, 10));
    EXPECT_FALSE(previewRestartsFromStart(9.90, 10));
}

// Walks one track through the three states: no record, a record with an unknown basis, and a
// record with a stated basis. The basis decides the state, so a record that has a name but no
// known basis still reads as unconfirmed.
TEST(AudioStudioRules, RightsLineIsConfirmedOnlyForAConfirmedBasis) {
    ProjectAudioTrack t;
    EXPECT_EQ(licenceLine(t).style, LicenceLineStyle::missing);
    EXPECT_EQ(licenceLine(t).text, "Licence details needed");
    EXPECT_EQ(licenceLine(t).symbol, "exclamationmark.triangle.fill");
    AudioLicenseRecord record;
    record.licenseName = Text("Licence details not confirmed");
    record.basis = AudioLicenseBasis::unknown;
    t.licenseRecord = record;
    EXPECT_EQ(licenceLine(t).style, LicenceLineStyle::unconfirmed);
    EXPECT_EQ(licenceLine(t).text, "Licence details not confirmed");
    record.basis = AudioLicenseBasis::commercial;
    record.licenseName = Text("Standard Licence");
    t.licenseRecord = record;
    EXPECT_EQ(licenceLine(t).style, LicenceLineStyle::confirmed);
    EXPECT_EQ(licenceLine(t).symbol, "checkmark.shield.fill");
}

TEST(AudioStudioRules, LicenceDraftChecksAndRecord) {
    // Without a stored record the draft starts with a provider already filled in, so the licence
    // name is the one required field still blank.
    AudioLicenseDraft blank = AudioLicenseDraft::from(std::nullopt);
    EXPECT_EQ(blank.basis, AudioLicenseBasis::unknown);
    EXPECT_EQ(blank.providerName, "Your Files");
    EXPECT_FALSE(canSaveLicenseDraft(blank));  // no licence name yet

    // The provider and the licence name are required. The two addresses may stay empty, but once
    // filled in they must be full http or https addresses without a user name or password; spaces
    // around them are ignored.
    struct Case {
        QString provider, licence, source, page;
        bool canSave;
    } cases[] = {
        {"Pond5", "Standard", "", "", true},
        {"   ", "Standard", "", "", false},
        {"Pond5", " \t ", "", "", false},
        {"Pond5", "\n", "", "", false},                         // a line break is blank too
        {"Pond5", QString::fromUtf8("\u00a0"), "", "", false},  // so is a no-break space
        {"Pond5", "Standard", "https://example.com/track/1", "http://example.com/licence", true},
        {"Pond5", "Standard", "example.com/track", "", false},    // not a full address
        {"Pond5", "Standard", "", "ftp://example.com/l", false},  // not a web address
        {"Pond5", "Standard", "", "https://user:pw@example.com/", false},
        {"Pond5", "Standard", "  https://example.com/a  ", "", true},
    };
    // Each case starts from the blank draft and leaves its basis unknown, so the rows that pass
    // also show that an unknown basis does not block saving.
    for (const Case& c : cases) {
        AudioLicenseDraft d = blank;
        d.providerName = c.provider;
        d.licenseName = c.licence;
        d.sourcePageURL = c.source;
        d.licenseURL = c.page;
        EXPECT_EQ(canSaveLicenseDraft(d), c.canSave) << c.provider.toStdString() << "/" << c.licence.toStdString()
                                                     << "/" << c.source.toStdString() << "/" << c.page.toStdString();
    }

    // Stating a basis drops only the name a record is given before one is
    // stated.
    const QString unconfirmed = "Licence details not confirmed";
    // The placeholder name is matched as a whole, with outer spaces ignored. A longer name that
    // merely begins with it is the user's own text and stays, and choosing the unknown basis keeps
    // the placeholder too.
    struct NameCase {
        QString name;
        AudioLicenseBasis basis;
        QString kept;
    } const names[] = {
        {unconfirmed, AudioLicenseBasis::userSupplied, ""},
        {unconfirmed, AudioLicenseBasis::commercial, ""},
        {" " + unconfirmed + " ", AudioLicenseBasis::publicDomain, ""},
        {unconfirmed, AudioLicenseBasis::unknown, unconfirmed},
        {"Standard Licence", AudioLicenseBasis::userSupplied, "Standard Licence"},
        {"Licence details not confirmed yet", AudioLicenseBasis::commercial, "Licence details not confirmed yet"},
        {"", AudioLicenseBasis::userSupplied, ""},
    };
    for (const NameCase& c : names) EXPECT_EQ(licenseNameForBasis(c.name, c.basis), c.kept) << c.name.toStdString();

    // Saving trims the space around each text, and an optional field with nothing left becomes
    // absent rather than an empty text. Here the item ID holds just spaces and the licence address
    // was never filled in, so both must be missing from the record.
    AudioLicenseDraft d = blank;
    d.basis = AudioLicenseBasis::creativeCommonsAttribution;
    d.providerName = "  Jamendo \n";
    d.sourceItemID = "   ";
    d.sourcePageURL = "  https://example.com/track/7  ";
    d.licenseName = " CC BY 4.0 ";
    d.attributionText = "  Music by A. Cook\nvia Jamendo  ";
    d.receiptRelativePath = "media/audio/licenses/receipt.pdf";
    AudioLicenseRecord r = licenseRecordFromDraft(d, Date{1000});
    EXPECT_EQ(r.basis, AudioLicenseBasis::creativeCommonsAttribution);
    EXPECT_EQ(r.providerName.str(), "Jamendo");
    EXPECT_FALSE(r.sourceItemID);
    // ASSERT rather than EXPECT, because the next line reads through the optional and must not run
    // when it is empty.
    ASSERT_TRUE(r.sourcePageURL);
    EXPECT_EQ(r.sourcePageURL->text(), "https://example.com/track/7");
    EXPECT_EQ(r.licenseName.str(), "CC BY 4.0");
    EXPECT_FALSE(r.licenseURL);
    ASSERT_TRUE(r.attributionText);
    EXPECT_EQ(r.attributionText->str(), "Music by A. Cook\nvia Jamendo");  // inner line break kept
    EXPECT_EQ(r.receiptRelativePath->str(), "media/audio/licenses/receipt.pdf");
    // Reopening shows the saved address as its text.
    EXPECT_EQ(AudioLicenseDraft::from(r).sourcePageURL, "https://example.com/track/7");
    EXPECT_EQ(audioLicenseBasisLabel(AudioLicenseBasis::unknown), "Not confirmed");
    EXPECT_EQ(audioLicenseBasisLabel(AudioLicenseBasis::userSupplied), "I supplied this track");
}

// The empty state has to be complete without any model change: the lanes stand in for the track
// cards, and the ruler still needs a length to draw.
TEST_F(AudioStudioTest, EmptyProjectShowsTilesLanesRulerAndNoTakes) {
    openAudioStudio();
    EXPECT_EQ(audio()->shownMetricValues(), (std::array<QString, 4>{"0", "0", "0", "0:00"}));
    for (const char* lane : {"audio.emptyLane.Camera sound", "audio.emptyLane.Voice-over", "audio.emptyLane.Music"}) {
        auto* w = find(lane);
        ASSERT_NE(w, nullptr) << lane;
        EXPECT_TRUE(w->isVisible()) << lane;
    }
    // The ruler does not go below 10 seconds, whereas the length tile above has no such floor and
    // shows 0:00 for the same project.
    EXPECT_EQ(mix()->ruler()->duration(), 10);
    EXPECT_TRUE(mix()->trackCards().empty());
    QMenu* menu = mix()->recordedTakeMenu();
    // The menu is not opened on screen here, so the signal that Qt sends just before showing a
    // menu is emitted by hand. The entries are read after it.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "No recorded takes");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    screenshot("audio-studio-empty");
}

TEST_F(AudioStudioTest, MusicLibraryAddsMusicAndListsCataloguesAsNotConnected) {
    openAudioStudio();
    std::vector<QUrl> opened;
    // Replaces the handler that opens links, so the clicks below are recorded instead of starting
    // a browser. The lambda refers to the local vector and must not outlive this test.
    MusicLibrarySheet::setOpenURLHandler([&](const QUrl& url) { opened.push_back(url); });
    mix()->showMusicLibrary();
    settle();
    auto* sheet = mix()->musicLibrary();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 650);
    // Both catalogue rows use the same object name for their badge, so they are collected as a
    // list instead of looked up singly.
    EXPECT_EQ(sheet->findChildren<QLabel*>("audio.library.badge").size(), 2);
    for (auto* badge : sheet->findChildren<QLabel*>("audio.library.badge")) EXPECT_EQ(badge->text(), "Not connected");
    clickIn(sheet, "audio.library.details.Pond5");
    clickIn(sheet, "audio.library.details.Jamendo");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_EQ(opened[1].scheme(), "https");
    screenshotOf(sheet, "audio-music-library");

    // A cancelled panel changes nothing and the sheet stays open.
    clickIn(sheet, "audio.library.choose");
    EXPECT_TRUE(project().audioTracks.empty());
    EXPECT_NE(mix()->musicLibrary(), nullptr);
    // The panel was still asked for, even though it gave no file: its request is recorded with the
    // title the user would see.
    ASSERT_FALSE(panels->requests.empty());
    EXPECT_EQ(panels->requests.back().title, "Choose Music");

    // Queued before the click, because the panel takes its answer while the click is being
    // handled.
    panels->answers.push_back(toneFile("Sunday Jazz.wav", 3));
    clickIn(sheet, "audio.library.choose");
    // The import ends in a job, and the cards and tiles follow the model only after that, so both
    // waits are needed before reading either.
    waitForJobs(*model);
    settle();
    ASSERT_EQ(project().audioTracks.size(), 1u);
    EXPECT_EQ(project().audioTracks[0].role, ProjectAudioRole::music);
    EXPECT_NE(mix()->musicLibrary(), nullptr);  // still open
    clickIn(sheet, "audio.library.done");
    EXPECT_EQ(mix()->musicLibrary(), nullptr);
    // The placeholder lanes gave way to the track's card.
    EXPECT_FALSE(find("audio.emptyLane.Music")->isVisible());
    ASSERT_EQ(mix()->trackCards().size(), 1u);
    EXPECT_EQ(audio()->shownMetricValues()[1], "1");
    // The handler is shared by all sheets and still refers to the local vector, so it is cleared
    // before that vector goes away.
    MusicLibrarySheet::setOpenURLHandler({});
}

// Each edit goes from the control to the model and back: the project is read right after the edit,
// and the widget's own text after settle(), once the card has been refreshed.
TEST_F(AudioStudioTest, TrackCardWritesEveryControlThroughTheModel) {
    openAudioStudio();
    addMusic(toneFile("Market Day.wav", 20));
    clickIn(mix()->musicLibrary(), "audio.library.done");
    ProjectAudioTrackCard* c = card(0);
    ASSERT_NE(c, nullptr);
    const Uuid id = c->trackID();
    // Looks the track up afresh on each call, so an edit that replaces the project's data cannot
    // leave the test with a stale reference.
    auto track = [&]() -> const ProjectAudioTrack& { return project().audioTracks.at(0); };
    EXPECT_EQ(in<QLabel>(c, "audio.track.kind")->text(), QString::fromUtf8("Music \u00b7 20.0 sec"));
    EXPECT_EQ(mix()->ruler()->duration(), 20);

    auto* volume = in<AudioSlider>(c, "audio.track.volume");
    volume->editTo(0.5);
    EXPECT_NEAR(track().volume, 0.5, 1e-3);
    in<AudioSlider>(c, "audio.track.start")->editTo(5);
    EXPECT_NEAR(track().startTime.seconds(), 5, 0.01);
    settle();
    EXPECT_EQ(in<QLabel>(c, "audio.track.startText")->text(), "0:05");
    // The track now starts at 5 and lasts 20 seconds, so the mix ends at 25.
    EXPECT_NEAR(mix()->ruler()->duration(), 25, 0.01);  // the mix follows the track's end

    clickIn(c, "audio.track.mute");
    EXPECT_TRUE(track().isMuted);
    EXPECT_EQ(in<SymbolView>(c, "audio.track.speaker")->symbol(), "speaker.slash.fill");
    // The flag is read first, so the check holds whatever the default for new music is.
    bool looping = track().loopToFit;
    clickIn(c, "audio.track.loop");
    EXPECT_EQ(track().loopToFit, !looping);

    in<AudioSlider>(c, "audio.track.trimIn")->editTo(2);
    ASSERT_TRUE(track().trimIn);
    EXPECT_NEAR(track().trimIn->seconds(), 2, 0.01);
    in<AudioSlider>(c, "audio.track.trimOut")->editTo(18);
    EXPECT_NEAR(track().trimOut->seconds(), 18, 0.01);
    settle();
    EXPECT_EQ(in<QLabel>(c, "audio.track.trimOut.value")->text(), "18.0s");
    in<AudioSlider>(c, "audio.track.fadeIn")->editTo(1.5);
    EXPECT_NEAR(track().fadeInSeconds, 1.5, 0.01);
    // A drag past the model's limit shows the clamped value.
    in<AudioSlider>(c, "audio.track.trimIn")->editTo(19);
    settle();
    // Trim in has to stay 0.05 seconds before trim out. With trim out at 18, the 19 asked for
    // becomes 17.95, and the slider must fall back to that value instead of staying where the drag
    // left it.
    EXPECT_NEAR(track().trimIn->seconds(), 17.95, 0.01);
    EXPECT_NEAR(in<AudioSlider>(c, "audio.track.trimIn")->value(), 17.95, 0.01);
    // Moves trim in back, so that the section removed below, 3 to 4.5, lies inside the kept part
    // from 2 to 18.
    in<AudioSlider>(c, "audio.track.trimIn")->editTo(2);

    // Removed sections: the fields' values are sent as typed.
    auto* start = in<DecimalField>(c, "audio.track.cutStart");
    auto* end = in<DecimalField>(c, "audio.track.cutEnd");
    // The text is made with the user's locale because the field reads it the same way: where the
    // decimal sign is a comma, "3.0" would not stand for three.
    start->setText(QLocale().toString(3.0, 'f', 1));
    emit start->editingFinished();
    end->setText(QLocale().toString(3.04, 'f', 2));
    emit end->editingFinished();
    // The field holds one decimal, so 3.04 is kept as 3.0, as the check on its value below shows.
    // The selection then runs from 3.0 to 3.0 and is too short to cut.
    EXPECT_FALSE(in<QAbstractButton>(c, "audio.track.cutSelection")->isEnabled());
    end->setText("nonsense");
    emit end->editingFinished();
    EXPECT_NEAR(end->value(), 3.0, 1e-9);  // the last valid value stays
    end->setText(QLocale().toString(4.5, 'f', 1));
    emit end->editingFinished();
    clickIn(c, "audio.track.cutSelection");
    ASSERT_TRUE(track().cuts);
    ASSERT_EQ(track().cuts->size(), 1u);
    // Taken by value, because the cut's id is needed further down, after more events have run, and
    // a reference would depend on the project's list staying in place.
    const ClipCut cut = track().cuts->front();
    EXPECT_NEAR(cut.start.seconds(), 3, 0.01);
    EXPECT_NEAR(cut.end.seconds(), 4.5, 0.01);
    settle();
    // A removed section is shown as a button whose object name ends in the cut's id. Pressing it
    // later puts the section back.
    auto* cutButton = in<BrandButton>(c, "audio.track.cut." + QString::fromStdString(cut.id.toString()));
    ASSERT_NE(cutButton, nullptr);
    EXPECT_EQ(cutButton->title(), QString::fromUtf8("3.0\u20134.5"));
    // The card survived every change: it is the same widget.
    EXPECT_EQ(card(0), c);
    // Waveforms are worked out in the background. Once ready, there must be one value for each bar
    // that fits the widget's present width.
    waitForWaveforms();
    EXPECT_EQ(static_cast<int>(c->waveform()->samples().values.size()), waveformBarTarget(c->waveform()->width()));
    screenshot("audio-studio-track");

    clickIn(c, "audio.track.cut." + QString::fromStdString(cut.id.toString()));
    // Restoring the last section leaves an empty list rather than no list, so reading through the
    // optional is still valid here.
    EXPECT_TRUE(track().cuts->empty());

    // Saved: mute and loop at once, the sliders by the autosave.
    model->session().flushAutosave();
    // Reads the package back from disk, so the checks below see what was written and not the
    // project in memory. Without the flush above, the volume edit might not be on disk yet.
    ProductionProject saved = ProjectPackageStore::load(package);
    ASSERT_EQ(saved.audioTracks.size(), 1u);
    EXPECT_EQ(saved.audioTracks[0].id, id);
    EXPECT_TRUE(saved.audioTracks[0].isMuted);
    EXPECT_NEAR(saved.audioTracks[0].volume, 0.5, 1e-3);

    // Removing the sole track takes its card away as well, so the pointer to the card is not used
    // after this.
    clickIn(c, "audio.track.remove");
    EXPECT_TRUE(project().audioTracks.empty());
    settle();
    EXPECT_TRUE(mix()->trackCards().empty());
    EXPECT_TRUE(find("audio.emptyLane.Music")->isVisible());
}

// Covers the two ways in which a preview stops without a press: the file reaches its end, or it
// cannot be read. In both cases the button has to return to its play symbol by itself.
TEST_F(AudioStudioTest, PreviewNeverShowsPlayingAfterTheFileEnded) {
    openAudioStudio();
    addMusic(toneFile("Short.wav", 0.3));
    clickIn(mix()->musicLibrary(), "audio.library.done");
    ProjectAudioTrackCard* c = card(0);
    ASSERT_NE(c, nullptr);
    // Read at once after each press: the file is short.
    auto* play = in<QToolButton>(c, "audio.track.play");
    play->click();
    // No events are handled between the press and this check, so the 0.3 second file cannot have
    // ended in the meantime.
    EXPECT_TRUE(c->isPlaying());
    EXPECT_EQ(play->property("symbol").toString(), "pause.fill");
    ASSERT_TRUE(testing::waitUntil([&] { return !c->isPlaying(); }, 10000));
    EXPECT_EQ(play->property("symbol").toString(), "play.fill");
    // The position stays near the end after playback. That is what makes the next press start over
    // instead of resuming with nothing left to play.
    EXPECT_GE(c->preview()->currentTime(), c->preview()->duration() - 0.05);
    // The next press starts again from the beginning.
    play->click();
    EXPECT_TRUE(c->isPlaying());
    EXPECT_LT(c->preview()->currentTime(), c->preview()->duration() - 0.05);
    play->click();
    EXPECT_FALSE(c->isPlaying());

    // A file that cannot be played never shows as playing.
    addMusic(toneFile("Broken.wav", 1));
    // The file is imported while it is still good, because a damaged one would be refused and get
    // no card. It is the second track, hence index 1.
    ProjectAudioTrackCard* broken = card(1);
    ASSERT_NE(broken, nullptr);
    {
        // Overwrites the project's own copy of the file. The inner block closes the stream, so the
        // new content is on disk before the preview is started.
        std::ofstream damaged(package / project().audioTracks.at(1).relativePath.str(), std::ios::trunc);
        damaged << "not sound";
    }
    clickIn(mix()->musicLibrary(), "audio.library.done");
    // The file is read off the GUI thread: the press shows playing until
    // the player says the file cannot be read.
    clickIn(broken, "audio.track.play");
    ASSERT_TRUE(testing::waitUntil([&] { return !broken->isPlaying(); }, 10000));
    EXPECT_EQ(in<QToolButton>(broken, "audio.track.play")->property("symbol").toString(), "play.fill");
    // The next press tries the file again, and fails again.
    clickIn(broken, "audio.track.play");
    ASSERT_TRUE(testing::waitUntil([&] { return !broken->isPlaying(); }, 10000));
}

TEST_F(AudioStudioTest, LicenceEditorChecksWhatItSavesAndKeepsReceipts) {
    openAudioStudio();
    addMusic(toneFile("Night Market.wav", 2));
    clickIn(mix()->musicLibrary(), "audio.library.done");
    ProjectAudioTrackCard* c = card(0);
    ASSERT_NE(c, nullptr);
    const Uuid id = c->trackID();
    clickIn(c, "audio.track.licence");
    AudioLicenseEditor* editor = c->licenseEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->width(), 590);
    auto* save = editor->saveButton();
    auto* licenceName = in<QLineEdit>(editor, "audio.licence.licenseName");
    auto* licensePage = in<QLineEdit>(editor, "audio.licence.licensePage");
    auto* hint = in<QLabel>(editor, "audio.licence.licensePage.hint");

    // The name imported music was given until its licence is stated goes
    // once the basis is stated.
    EXPECT_EQ(licenceName->text(), "Licence details not confirmed");
    auto* basis = in<QComboBox>(editor, "audio.licence.basis");
    // The basis is chosen by its place in the list, so the entry at that place is checked first.
    ASSERT_EQ(basis->itemText(0), "I supplied this track");
    basis->setCurrentIndex(0);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it. Without it the editor would not take over the new basis.
    emit basis->activated(0);
    EXPECT_EQ(licenceName->text(), "");
    EXPECT_EQ(editor->draft().licenseName, "");
    EXPECT_FALSE(save->isEnabled());

    licenceName->clear();
    // setText and clear do not send textEdited, which Qt keeps for typing. Each change to a line
    // edit in this test is therefore followed by the signal.
    emit licenceName->textEdited("");
    EXPECT_FALSE(save->isEnabled());
    licenceName->setText("Standard Music Licence");
    emit licenceName->textEdited(licenceName->text());
    EXPECT_TRUE(save->isEnabled());
    licensePage->setText("pond5 licence page");
    emit licensePage->textEdited(licensePage->text());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), AudioLicenseEditor::invalidAddressHint);
    // The spaces around the address are deliberate: they must neither block saving nor bring up
    // the hint.
    licensePage->setText(" https://www.pond5.com/legal/license ");
    emit licensePage->textEdited(licensePage->text());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(hint->isVisible());

    // A receipt that is not a document (a folder) is refused and changes nothing.
    fs::create_directories(source("receipts-folder"));
    panels->answers.push_back(source("receipts-folder"));
    clickIn(editor, "audio.licence.attach");
    EXPECT_EQ(in<QLabel>(editor, "audio.licence.receipt")->text(), "No receipt stored");
    EXPECT_TRUE(model->errorMessage().has_value());
    // Clears the message, so the refusal of the folder is not carried into the next attachment.
    model->dismissError();

    // A receipt is stored at once, and kept when the editor is cancelled.
    writeTestFile(source("Receipt.PDF"), "%PDF-1.4 receipt");
    panels->answers.push_back(source("Receipt.PDF"));
    clickIn(editor, "audio.licence.attach");
    EXPECT_EQ(in<QLabel>(editor, "audio.licence.receipt")->text(), "Receipt stored with project");
    ASSERT_TRUE(project().audioTracks[0].licenseRecord);
    ASSERT_TRUE(project().audioTracks[0].licenseRecord->receiptRelativePath);
    // Kept as a copy, to compare with the path after the cancel and again after the save.
    const std::string receipt = project().audioTracks[0].licenseRecord->receiptRelativePath->str();
    // rfind with position 0 tests whether the path begins with this folder, which shows that the
    // project refers to its own copy and not to the picked file.
    EXPECT_EQ(receipt.rfind("media/audio/licenses/", 0), 0u);
    screenshotOf(editor, "audio-licence-editor");
    clickIn(editor, "audio.licence.cancel");
    settle();
    EXPECT_EQ(project().audioTracks[0].licenseRecord->receiptRelativePath->str(), receipt);

    // Saving writes the trimmed record.
    clickIn(c, "audio.track.licence");
    // Pressing the button again opens the editor anew, so the editor and each field used below are
    // looked up again; the earlier pointers belonged to the cancelled one.
    editor = c->licenseEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(in<QLabel>(editor, "audio.licence.receipt")->text(), "Receipt stored with project");
    basis = in<QComboBox>(editor, "audio.licence.basis");
    // Entry 3 is the commercial basis, as the saved record shows below.
    basis->setCurrentIndex(3);
    emit basis->activated(3);
    auto* provider = in<QLineEdit>(editor, "audio.licence.provider");
    provider->setText("  Pond5  ");
    emit provider->textEdited(provider->text());
    licenceName = in<QLineEdit>(editor, "audio.licence.licenseName");
    licenceName->setText(" Standard Music Licence ");
    emit licenceName->textEdited(licenceName->text());
    // Unlike the line edits, this field needs no signal sent by hand: setPlainText raises
    // textChanged itself.
    in<QPlainTextEdit>(editor, "audio.licence.credit")->setPlainText("  Music: Pond5  ");
    clickIn(editor, "audio.licence.save");
    const AudioLicenseRecord& record = *project().audioTracks[0].licenseRecord;
    EXPECT_EQ(project().audioTracks[0].id, id);
    EXPECT_EQ(record.basis, AudioLicenseBasis::commercial);
    EXPECT_EQ(record.providerName.str(), "Pond5");
    EXPECT_EQ(record.licenseName.str(), "Standard Music Licence");
    EXPECT_EQ(record.attributionText->str(), "Music: Pond5");
    // The receipt was attached in the earlier, cancelled session and must not be lost when the
    // other fields are saved.
    EXPECT_EQ(record.receiptRelativePath->str(), receipt);
    EXPECT_EQ(model->statusMessage(), "Saved the licence details for Night Market.");
    settle();
    EXPECT_EQ(in<QLabel>(c, "audio.track.licenceText")->text(), "Standard Music Licence");
    EXPECT_EQ(in<SymbolView>(c, "audio.track.licenceIcon")->symbol(), "checkmark.shield.fill");
}

// Uses one take that belongs to a planned shot and one that does not, to show how the menu names
// them and what choosing an entry adds.
TEST_F(AudioStudioTest, RecordedTakeMenuAddsTheTakesSound) {
    openAudioStudio();
    ASSERT_FALSE(project().shotPlan.shots.empty());
    const Shot shot = project().shotPlan.shots.front();
    fs::path movie = package / "media" / "originals" / "take-001.mov";
    // The movie lasts 2 seconds while the take below states 9.96. The menu text goes by the stated
    // duration, rounded to one decimal, and so shows 10.0.
    testing::writeMovieWithSound(movie, 2);
    Take planned = takeOf(shot.id);
    planned.duration = MediaTime::fromSeconds(9.96);
    // A random shot id matches no planned shot, so this take gets the general name. Its file does
    // not exist either, yet it is still listed.
    Take orphan = takeOf(Uuid::random());
    orphan.relativeMediaPath = "media/originals/missing.mov";
    orphan.duration = MediaTime::fromSeconds(2);
    model->session().mutateProject([&](ProductionProject& p) { p.takes = {planned, orphan}; });
    settle();
    EXPECT_EQ(audio()->shownMetricValues()[2], "2");
    QMenu* menu = mix()->recordedTakeMenu();
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(),
              QString::fromStdString(shot.title.str()) + QString::fromUtf8(" \u00b7 10.0 sec"));
    EXPECT_EQ(menu->actions()[1]->text(), QString::fromUtf8("Recorded take \u00b7 2.0 sec"));
    // Choosing a take turns the movie's sound into a voice-over track. That runs as a job, so the
    // project is read only after the wait.
    menu->actions()[0]->trigger();
    waitForJobs(*model);
    settle();
    ASSERT_EQ(project().audioTracks.size(), 1u);
    EXPECT_EQ(project().audioTracks[0].role, ProjectAudioRole::voiceOver);
    EXPECT_EQ(project().audioTracks[0].displayName.str(), shot.title.str() + " \u00b7 camera audio");
    EXPECT_EQ(audio()->shownMetricValues()[0], "1");
}

TEST_F(AudioStudioTest, BadFilesLeaveTheMixUnchangedWithAClearMessage) {
    openAudioStudio();
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Saving an image does not create missing folders, so the source folder has to exist first.
    fs::create_directories(source(""));
    ASSERT_TRUE(image.save(QString::fromStdString(source("cover.png").string())));
    fs::path cut = toneFile("cut.wav", 2);
    fs::resize_file(cut, 30);  // less than a header
    // The first file is no sound at all and the second is a WAV cut off after 30 bytes. Both must
    // fail in the job without leaving a track behind.
    for (const fs::path& bad : {source("cover.png"), cut}) {
        panels->answers.push_back(bad);
        click("audio.mix.import");
        waitForJobs(*model);
        settle();
        EXPECT_TRUE(project().audioTracks.empty()) << bad;
        ASSERT_TRUE(model->errorMessage().has_value()) << bad;
        EXPECT_NE(model->errorMessage()->find(bad.filename().string()), std::string::npos) << *model->errorMessage();
        // Dismissed in each round; otherwise the message about the first file could pass for the
        // second one's.
        model->dismissError();
    }
    EXPECT_TRUE(find("audio.emptyLane.Voice-over")->isVisible());
}

}  // namespace
}  // namespace ovenquill
