// Rights records of soundtrack tracks and the receipts kept with them.

#include "SoundtrackTestSupport.h"

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

class MusicRightsTest : public SoundtrackTest {
protected:
    MusicRightsActions& rights() { return model->musicRights(); }

    fs::path receiptSource(const std::string& name, const std::string& bytes = "%PDF-1.4 receipt") {
        fs::path file = root.path() / "receipts" / name;
        writeBytes(file, bytes);
        return file;
    }
};

TEST_F(MusicRightsTest, AReceiptIsCopiedUnderTheTracksNameAndMakesARecord) {
    ProjectAudioTrack theme = addTrack(10);
    model->session().mutateProject([](ProductionProject& p) { p.audioTracks.front().licenseRecord = std::nullopt; });
    fs::path source = receiptSource("Invoice.PDF");
    panels->answers.push_back(source);
    std::optional<std::string> path = rights().presentAudioLicenseReceiptPanel(theme.id);
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].title, "Choose a Licence Receipt or Certificate");
    EXPECT_EQ(panels->requests[0].prompt, "Keep with Project");
    ASSERT_TRUE(path) << model->errorMessage().value_or("");
    EXPECT_TRUE(matchesUuidName(*path, "media/audio/licenses/" + theme.id.toString() + "-", ".pdf")) << *path;
    EXPECT_EQ(readBytes(package / *path), readBytes(source));
    EXPECT_TRUE(fs::exists(source));

    ASSERT_TRUE(track().licenseRecord);
    const AudioLicenseRecord& record = *track().licenseRecord;
    EXPECT_EQ(record.basis, AudioLicenseBasis::unknown);
    EXPECT_EQ(record.providerName.str(), "Your Files");
    EXPECT_EQ(record.licenseName.str(), "Licence details not confirmed");
    EXPECT_EQ(record.receiptRelativePath, Text(*path));
    EXPECT_FALSE(record.sourcePageURL);
    EXPECT_FALSE(record.attributionText);
    EXPECT_EQ(model->statusMessage(), "Saved the licence receipt inside the project.");
    EXPECT_EQ(onDisk().audioTracks.front().licenseRecord, track().licenseRecord);
}

TEST_F(MusicRightsTest, ASecondReceiptKeepsTheFirstAndTheRestOfTheRecord) {
    ProjectAudioTrack theme = addTrack(10);
    AudioLicenseRecord declared;
    declared.basis = AudioLicenseBasis::commercial;
    declared.providerName = "Tune Shop";
    declared.licenseName = "Standard";
    declared.recordedAt = Date{1000};
    rights().updateAudioLicense(theme.id, declared);

    std::optional<std::string> first = rights().attachAudioLicenseReceipt(theme.id, receiptSource("receipt"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->ends_with(".pdf")) << "a receipt without an extension is kept as a PDF";
    std::optional<std::string> second =
        rights().attachAudioLicenseReceipt(theme.id, receiptSource("certificate.png", encodedPicture("PNG")));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->ends_with(".png"));
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(fs::exists(package / *first));
    EXPECT_TRUE(fs::exists(package / *second));
    AudioLicenseRecord expected = declared;
    expected.receiptRelativePath = Text(*second);
    EXPECT_EQ(track().licenseRecord, expected) << "only the receipt path changes";
}

TEST_F(MusicRightsTest, AReceiptIsFoundAgainAfterReopening) {
    ProjectAudioTrack theme = addTrack(10);
    std::optional<std::string> path =
        rights().attachAudioLicenseReceipt(theme.id, receiptSource("licence.txt", "paid"));
    ASSERT_TRUE(path);

    auto reopened = makeModel();
    reopened->session().openProject(package);
    waitForJobs(*reopened);
    const auto& loaded = reopened->session().project().audioTracks;
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_TRUE(loaded.front().licenseRecord);
    std::optional<fs::path> found = reopened->musicRights().receiptURL(*loaded.front().licenseRecord);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, package / *path);
    EXPECT_EQ(readBytes(*found), "paid");

    // A stored receipt path that leaves the package is not followed.
    AudioLicenseRecord forged = *loaded.front().licenseRecord;
    forged.receiptRelativePath = Text("../../outside.pdf");
    EXPECT_FALSE(reopened->musicRights().receiptURL(forged));
}

TEST_F(MusicRightsTest, ReceiptsThatAreNotPlainFilesAreRefusedAndNothingIsCopied) {
    ProjectAudioTrack theme = addTrack(10);
    fs::path real = receiptSource("real.pdf");
    fs::create_directories(root.path() / "receipts" / "folder.pdf");
    fs::create_symlink(real, root.path() / "receipts" / "link.pdf");
    struct Case {
        fs::path file;
        const char* expect;
    };
    const std::vector<Case> cases = {
        {root.path() / "receipts" / "folder.pdf", "“folder.pdf” is a folder. Choose a receipt file."},
        {root.path() / "receipts" / "link.pdf", "“link.pdf” is a symbolic link. Choose the receipt file itself."},
        {root.path() / "receipts" / "missing.pdf", "missing.pdf"},
    };
    std::optional<AudioLicenseRecord> before = track().licenseRecord;
    for (const Case& c : cases) {
        model->dismissError();
        EXPECT_FALSE(rights().attachAudioLicenseReceipt(theme.id, c.file)) << c.file;
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        ASSERT_TRUE(model->errorMessage());
        EXPECT_NE(model->errorMessage()->find(c.expect), std::string::npos) << *model->errorMessage();
        EXPECT_EQ(track().licenseRecord, before);
        EXPECT_TRUE(filesIn(package / "media/audio/licenses").empty());
    }

    // The receipts folder replaced by a link out of the package.
    fs::remove_all(package / "media/audio/licenses");
    fs::create_directories(package / "media/audio");
    fs::create_directories(root.path() / "elsewhere");
    fs::create_symlink(root.path() / "elsewhere", package / "media/audio/licenses");
    model->dismissError();
    EXPECT_FALSE(rights().attachAudioLicenseReceipt(theme.id, real));
    EXPECT_TRUE(model->errorMessage());
    EXPECT_TRUE(filesIn(root.path() / "elsewhere").empty());
}

TEST_F(MusicRightsTest, WithoutAPackageTrackOrChoiceNothingHappens) {
    ProjectAudioTrack theme = addTrack(10);
    model->showStatus("before");
    EXPECT_FALSE(rights().presentAudioLicenseReceiptPanel(Uuid::random()));
    EXPECT_TRUE(panels->requests.empty()) << "no panel for an unknown track";
    EXPECT_FALSE(rights().presentAudioLicenseReceiptPanel(theme.id));  // cancelled
    EXPECT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(model->statusMessage(), "before");
    EXPECT_FALSE(model->errorMessage());

    auto fresh = makeModel();
    fresh->session().mutateProject([&](ProductionProject& p) { p.audioTracks.push_back(theme); });
    fresh->showStatus("idle");
    EXPECT_FALSE(fresh->musicRights().presentAudioLicenseReceiptPanel(theme.id));
    EXPECT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(fresh->statusMessage(), "idle");
}

TEST_F(MusicRightsTest, ARecordIsStoredExactlyAsGiven) {
    ProjectAudioTrack theme = addTrack(10, ProjectAudioRole::music, "Sunday Theme");
    AudioLicenseRecord blank;
    blank.basis = AudioLicenseBasis::creativeCommonsAttribution;
    blank.providerName = "  ";
    blank.licenseName = "";
    blank.attributionText = Text("");
    blank.sourcePageURL = Url::parse("https://music.example/track/7");
    blank.recordedAt = Date{42};
    rights().updateAudioLicense(theme.id, blank);
    EXPECT_EQ(track().licenseRecord, blank);
    EXPECT_EQ(onDisk().audioTracks.front().licenseRecord, blank);
    EXPECT_EQ(model->statusMessage(), "Saved the licence details for Sunday Theme.");

    model->showStatus("before");
    rights().updateAudioLicense(Uuid::random(), AudioLicenseRecord{});
    EXPECT_EQ(model->statusMessage(), "before");
    EXPECT_EQ(track().licenseRecord, blank);
}

}  // namespace
}  // namespace ovenquill
