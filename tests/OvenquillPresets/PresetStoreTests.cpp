/*
 * Runs the preset store against real files: inspect reads one file and throws when it must refuse
 * it, loadInstalled lists a folder and quietly skips what it cannot use, and install checks a
 * source file and writes it into a target folder. Sources are mostly written under "downloads" in
 * a temporary folder made afresh for each fixture test. The target folder is not created in
 * advance, so its absence after a failed install shows that the refusal came before anything was
 * written. The last test stands outside the fixture because it works on environment variables
 * instead of files.
 */
#include "PresetTestSupport.h"

#include "OvenquillPresets/LocalPresetStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::soundPreset;
using testing::TemporaryFolder;
using testing::writeFile;
using Kind = LocalPresetStoreError::Kind;

// GoogleTest builds a new fixture object for each test, so files left by one test cannot show up
// in the listing of another.
class PresetStoreTest : public ::testing::Test {
protected:
    // Must stay declared before the next member, whose initializer uses it: members are
    // initialized in declaration order.
    TemporaryFolder temp;
    // Only a path, with nothing created on disk. It lies two levels below the temporary folder, so
    // a first install has to make the parent folder as well.
    fs::path installed = temp / "Brasswick Studio" / "Presets";

    // Encodes the preset into "downloads" and returns the path. With the default name a second
    // call overwrites the first file, so a path kept from an earlier call then leads to the newer
    // preset.
    fs::path sourceFile(const VisualPreset& preset, const std::string& name = "source.ovenquillpreset") {
        fs::path file = temp / "downloads" / name;
        writeFile(file, json::encode(preset));
        return file;
    }

    // Runs the action and returns the kind of the store error it throws, with its text if a
    // message pointer is given. Other exception types, such as a file system or decoding error,
    // are not caught here and fail the test by escaping.
    static Kind failureKind(const std::function<void()>& action, std::string* message = nullptr) {
        try {
            action();
        } catch (const LocalPresetStoreError& e) {
            if (message) *message = e.what();
            return e.kind();
        }
        // Reached when the action throws nothing. The failure is recorded without leaving the
        // function, so a value must still be returned; the test fails even if the caller expected
        // that very kind.
        ADD_FAILURE() << "no LocalPresetStoreError";
        return Kind::invalidPreset;
    }

    // Keeps the order in which the store returns the presets, so tests can check the sorting
    // through it.
    std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& p : LocalPresetStore::loadInstalled(folder)) names.push_back(p.name.str());
        return names;
    }

    // Lists what is really on disk, hidden entries and leftovers included, where namesIn shows
    // only what the store accepts. The sort is needed because directory iteration has no specified
    // order. A missing folder throws.
    std::vector<std::string> filesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PresetStoreTest, MissingOrUnlistableFolderListsNothing) {
    // Having no preset folder yet is an ordinary state, so the result is an empty list and not an
    // exception.
    EXPECT_THAT(LocalPresetStore::loadInstalled(temp / "nowhere"), ::testing::IsEmpty());
    fs::path file = sourceFile(soundPreset());
    EXPECT_THAT(LocalPresetStore::loadInstalled(file), ::testing::IsEmpty());  // a file, not a folder
}

TEST_F(PresetStoreTest, ExtensionIsComparedWithoutCaseAndCheckedFirst) {
    fs::path upper = sourceFile(soundPreset("com.example.upper", "Upper"), "upper.OVENQUILLPRESET");
    fs::path mixed = sourceFile(soundPreset("com.example.mixed", "Mixed"), "mixed.OvenQuillPreset");
    fs::path json = sourceFile(soundPreset("com.example.json", "Json"), "plain.json");
    // The file name has no dot, so it has no extension, although the whole name spells the right
    // word. It holds a sound preset, so the listing below can leave it out only because of its
    // name.
    sourceFile(soundPreset("com.example.none", "None"), "ovenquillpreset");
    EXPECT_EQ(LocalPresetStore::inspect(upper).name, Text("Upper"));
    EXPECT_EQ(LocalPresetStore::inspect(mixed).name, Text("Mixed"));
    std::string message;
    EXPECT_EQ(failureKind([&] { LocalPresetStore::inspect(json); }, &message), Kind::unsupportedFile);
    EXPECT_EQ(message, "Choose a .ovenquillpreset file.");
    // No file access happens before the extension check: a missing .json is
    // refused as unsupported, not as missing.
    EXPECT_EQ(failureKind([&] { LocalPresetStore::inspect(temp / "missing.json"); }), Kind::unsupportedFile);
    EXPECT_THAT(namesIn(temp / "downloads"), ::testing::ElementsAre("Mixed", "Upper"));
}

TEST_F(PresetStoreTest, OnlyRegularFilesAreRead) {
    fs::path real = sourceFile(soundPreset("com.example.real", "Real"), "real.ovenquillpreset");
    fs::path folder = temp / "downloads" / "folder.ovenquillpreset";
    // A folder may carry the preset extension too, so the extension alone does not show that there
    // is a file to read.
    fs::create_directories(folder);
    fs::path link = temp / "downloads" / "link.ovenquillpreset";
    fs::create_symlink(real, link);
    fs::path fifo = temp / "downloads" / "pipe.ovenquillpreset";
    // An ordinary open of a pipe for reading waits until someone opens it for writing. If the type
    // were not checked first, this test could hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // The link leads to a sound preset, so its refusal is about the link itself and not about the
    // content behind it.
    for (const fs::path& p : {folder, link, fifo}) {
        EXPECT_EQ(failureKind([&] { LocalPresetStore::inspect(p); }), Kind::unsupportedFile) << p;
    }
    EXPECT_THAT(namesIn(temp / "downloads"), ::testing::ElementsAre("Real"));
    // The extension is right here, so the check goes on to the file and the missing file surfaces
    // as a file system error, unlike the missing .json above.
    EXPECT_THROW(LocalPresetStore::inspect(temp / "gone.ovenquillpreset"), fs::filesystem_error);
}

TEST_F(PresetStoreTest, SizeLimitIsInclusive) {
    // A valid preset padded with white space to exactly the limit is read,
    // one byte more is refused (a small limit stands in for the real one).
    const std::uintmax_t limit = 64 * 1024;
    std::string text = json::encode(soundPreset("com.example.big", "Big"));
    // Trailing spaces keep the JSON valid. This relies on the encoded preset being shorter than 64
    // KiB; a longer one would be cut off and fail to decode.
    text.resize(limit, ' ');
    fs::path exact = temp / "exact.ovenquillpreset";
    writeFile(exact, text);
    EXPECT_EQ(LocalPresetStore::inspect(exact, limit).name, Text("Big"));
    // The same 65,536-byte file is measured against 65,535, so a single byte decides between
    // reading and refusing.
    EXPECT_EQ(failureKind([&] { LocalPresetStore::inspect(exact, limit - 1); }), Kind::fileTooLarge);
    // The listing at the end reads this same folder and expects nothing; this file would otherwise
    // appear there as "Big".
    fs::remove(exact);

    // The real limit: 96,000,000 bytes.
    static_assert(LocalPresetStore::maximumFileSize == 96'000'000);
    fs::path over = temp / "over.ovenquillpreset";
    writeFile(over, "{}");
    fs::resize_file(over, 96'000'001);  // sparse: refused before reading
    std::string message;
    EXPECT_EQ(failureKind([&] { LocalPresetStore::inspect(over); }, &message), Kind::fileTooLarge);
    EXPECT_EQ(message, "This preset is larger than the 96 MB limit for self-contained themes.");
    // The file that inspect refuses with an error is passed over by the listing without one.
    EXPECT_THAT(LocalPresetStore::loadInstalled(temp.path()), ::testing::IsEmpty());
}

TEST_F(PresetStoreTest, DamagedOrMisshapenFilesFailInspectAndAreSkippedByTheListing) {
    fs::path folder = temp / "mixed";
    writeFile(folder / "good.ovenquillpreset", json::encode(soundPreset("com.example.good", "Good")));
    writeFile(folder / "damaged.ovenquillpreset", "{\"formatVersion\": 1, \"id\": ");
    // Well-formed JSON, but the top level is an array where a preset needs an object.
    writeFile(folder / "array.ovenquillpreset", "[1, 2, 3]");
    writeFile(folder / "empty.ovenquillpreset", "");
    // Nests 100,000 arrays in one another. A parser that recurses without a depth limit could
    // exhaust the stack on this; the test expects an ordinary decoding error.
    writeFile(folder / "deep.ovenquillpreset", std::string(100000, '[') + std::string(100000, ']'));
    // The length must be given: built from the literal alone, the string would end at the first
    // zero byte and hold 8 bytes instead of 11.
    writeFile(folder / "binary.ovenquillpreset", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11));
    // Builds valid JSON that lacks one required key, so the failure comes from the preset's shape
    // and not from the syntax.
    json::Value noColors = json::write(soundPreset());
    noColors.erase("colors");
    writeFile(folder / "shape.ovenquillpreset", json::dump(noColors));
    // A sound preset whose name begins with a dot. It is kept out of the inspect loop below and
    // tests only that the listing passes over hidden files.
    writeFile(folder / ".hidden.ovenquillpreset", json::encode(soundPreset("com.example.hidden", "Hidden")));
    writeFile(folder / "notes.txt", "not a preset");

    // These files raise a decoding error, not a store error, so callers of inspect have to be
    // ready for both types.
    for (const char* name : {"damaged", "array", "empty", "deep", "binary", "shape"}) {
        EXPECT_THROW(LocalPresetStore::inspect(folder / (std::string(name) + ".ovenquillpreset")), json::DecodingError)
            << name;
    }
    EXPECT_THAT(namesIn(folder), ::testing::ElementsAre("Good"));
}

TEST_F(PresetStoreTest, InvalidPresetListsEveryErrorWithItsPath) {
    // The name is a single space, which decodes without trouble and is refused only by validation.
    // Together with the bad accent this gives two errors, in validation order.
    VisualPreset bad = soundPreset("com.example.bad", " ");
    bad.colors.accent = "orange";
    fs::path file = sourceFile(bad);
    std::string message;
    EXPECT_EQ(failureKind([&] { LocalPresetStore::inspect(file); }, &message), Kind::invalidPreset);
    EXPECT_EQ(
        message,
        "The preset is invalid: name: A display name is required.; colors.accent: Expected #RRGGBB or #RRGGBBAA.");
    // failureKind does not hand out the separate entries, so inspect runs once more. The check
    // above has already shown that it throws for this file.
    try {
        LocalPresetStore::inspect(file);
    } catch (const LocalPresetStoreError& e) {
        EXPECT_THAT(e.entries(), ::testing::ElementsAre("name: A display name is required.",
                                                        "colors.accent: Expected #RRGGBB or #RRGGBBAA."));
    }
    EXPECT_THAT(LocalPresetStore::loadInstalled(file.parent_path()), ::testing::IsEmpty());
    // Install applies the same validation, and does so before it makes the target folder.
    EXPECT_EQ(failureKind([&] { LocalPresetStore::install(file, installed); }), Kind::invalidPreset);
    EXPECT_FALSE(fs::exists(installed));
}

TEST_F(PresetStoreTest, ListingIsSortedLikeAFileManager) {
    fs::path folder = temp / "sorted";
    // The expected order ignores letter case, reads digits as numbers and puts the accented E with
    // the plain one. A plain byte comparison would place "Preset 10" before "Preset 2", and
    // "preset 2" and the accented name after "Zest".
    const char* names[] = {"Preset 10", "preset 2", "Alpha", "\u00C9clair", "Zest", "Preset 1"};
    int i = 0;
    for (const char* name : names) {
        // File names are numbered in array order, so p0 holds "Preset 10" and p2 holds "Alpha".
        // Sorting by file name would therefore not give the expected list.
        std::string id = "com.example.p" + std::to_string(i++);
        writeFile(folder / (id + ".ovenquillpreset"), json::encode(soundPreset(id, name)));
    }
    // The second literal is split because a hex escape takes in every hex digit that follows, and
    // the "c" of "clair" is one.
    EXPECT_THAT(namesIn(folder), ::testing::ElementsAre("Alpha",
                                                        "\xC3\x89"
                                                        "clair",
                                                        "Preset 1", "preset 2", "Preset 10", "Zest"));
}

TEST_F(PresetStoreTest, EqualNamesKeepTheirListingOrder) {
    fs::path folder = temp / "same";
    for (int i = 0; i < 5; ++i) {
        std::string id = "com.example.same" + std::to_string(i);
        // Even numbers give "Same" and odd ones "same". The two count as equal when case is
        // ignored, so sorting must leave these files in the order it found them.
        writeFile(folder / (id + ".ovenquillpreset"), json::encode(soundPreset(id, i % 2 ? "same" : "Same")));
    }
    std::vector<std::string> listed;
    // Takes the expected order from a walk of its own, as the system is free to choose it. This
    // relies on two walks over an unchanged folder giving the same order.
    for (const auto& entry : fs::directory_iterator(folder)) {
        listed.push_back(json::decode<VisualPreset>(readFile(entry.path())).id.str());
    }
    std::vector<std::string> ids;
    for (const auto& p : LocalPresetStore::loadInstalled(folder)) ids.push_back(p.id.str());
    EXPECT_EQ(ids, listed);
}

TEST_F(PresetStoreTest, InstallWritesTheReencodedPreset) {
    json::Value doc = json::write(soundPreset("com.example.sunday", "Sunday Roast"));
    doc["publisher"] = "someone";  // not part of the format: dropped
    // The odd letter case of the extension is accepted on the source, while the installed file
    // gets the lower-case form.
    fs::path source = temp / "downloads" / "Sunday.OvenquillPreset";
    writeFile(source, doc.dump());  // compact, unsorted layout

    VisualPreset installedPreset = LocalPresetStore::install(source, installed);
    EXPECT_EQ(installedPreset, soundPreset("com.example.sunday", "Sunday Roast"));
    fs::path file = installed / "com.example.sunday.ovenquillpreset";
    ASSERT_TRUE(fs::is_regular_file(file));
    // The installed bytes equal a fresh encoding of the returned preset, so the file is written
    // from the decoded value and is no copy of the source.
    EXPECT_EQ(readFile(file), json::encode(installedPreset));
    EXPECT_EQ(readFile(file).find("publisher"), std::string::npos);
    // An exact match on the folder's content also shows that no temporary or partial file is left
    // behind.
    EXPECT_THAT(filesIn(installed), ::testing::ElementsAre("com.example.sunday.ovenquillpreset"));
    EXPECT_THAT(namesIn(installed), ::testing::ElementsAre("Sunday Roast"));

    // Installing the same preset again replaces its file.
    VisualPreset newer = soundPreset("com.example.sunday", "Sunday Roast II");
    // The file name comes from the identifier, so a new display name with the same identifier
    // lands on the same file.
    LocalPresetStore::install(sourceFile(newer), installed);
    EXPECT_THAT(namesIn(installed), ::testing::ElementsAre("Sunday Roast II"));
    EXPECT_THAT(filesIn(installed), ::testing::ElementsAre("com.example.sunday.ovenquillpreset"));
}

TEST_F(PresetStoreTest, ReservedIdentifiersAreRefusedBeforeTheFolderIsMade) {
    fs::path file = sourceFile(soundPreset("com.ovenquill.included.editorial-light", "Impostor"));
    // Inspect accepts the reserved identifier; the refusal belongs to install alone.
    EXPECT_EQ(LocalPresetStore::inspect(file).name, Text("Impostor"));
    std::string message;
    EXPECT_EQ(failureKind([&] { LocalPresetStore::install(file, installed); }, &message), Kind::includedIdentifier);
    EXPECT_EQ(message, "A local preset cannot replace an included Brasswick preset.");
    EXPECT_FALSE(fs::exists(installed));

    // The prefix is compared with its letter case.
    fs::path other = sourceFile(soundPreset("com.Ovenquill.included.editorial-light", "Fine"));
    EXPECT_NO_THROW(LocalPresetStore::install(other, installed));
}

TEST_F(PresetStoreTest, FileNamesFromIdentifiers) {
    // Pairs of identifier and expected stem, without the extension. Letters, digits, combining
    // marks, dots and hyphens stay, and each other code point becomes one hyphen, so
    // "../../etc/passwd" gives "..-..-etc-passwd". Some literals are split so that a hex escape
    // does not swallow the letter after it, and the one with a zero byte needs its explicit
    // length.
    const std::pair<std::string, std::string> cases[] = {
        {"local.My Theme/2", "local.My-Theme-2"},
        {"com.example.sunday-roast", "com.example.sunday-roast"},
        {"a_b:c\\d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
        {"caf\xC3\xA9.\xE6\x97\xA5\xE6\x9C\xAC", "caf\xC3\xA9.\xE6\x97\xA5\xE6\x9C\xAC"},  // letters of any script
        {"cafe\xCC\x81", "cafe\xCC\x81"},                                                  // one character, kept whole
        {"\xD9\xA1\xD9\xA2.x", "\xD9\xA1\xD9\xA2.x"},                                      // Arabic-Indic digits
        {"../../etc/passwd", "..-..-etc-passwd"},
        {"a\xE2\x88\x95"
         "b\xEF\xBC\x8F"
         "c",
         "a-b-c"},  // division slash, full-width solidus
        {std::string("a\0b", 3), "a-b"},
        // A letter whose cluster swallows the next character never keeps a
        // separator: each code point is judged alone.
        {"\xE0\xB5\x8E/x", "\xE0\xB5\x8E-x"},
        {"\xE0\xB5\x8E\xE0\xB5\x8E/../x", "\xE0\xB5\x8E\xE0\xB5\x8E-..-x"},
        {"a\xCC\x81/\xCC\x81", "a\xCC\x81-\xCC\x81"},
        {"", ""},
    };
    for (const auto& [id, stem] : cases) EXPECT_EQ(LocalPresetStore::safeFilename(id), stem) << id;
}

TEST_F(PresetStoreTest, InstallUsesTheSafeFileName) {
    // The space and the slash both turn into hyphens, which is why the expected name has two of
    // them.
    LocalPresetStore::install(sourceFile(soundPreset("local.My Theme/2", "Mine")), installed);
    EXPECT_THAT(filesIn(installed), ::testing::ElementsAre("local.My-Theme-2.ovenquillpreset"));
    // The identifier stored in the existing file is the same, so replacing it is allowed even
    // though the file name differs from the identifier.
    LocalPresetStore::install(sourceFile(soundPreset("local.My Theme/2", "Mine again")), installed);
    EXPECT_THAT(filesIn(installed), ::testing::ElementsAre("local.My-Theme-2.ovenquillpreset"));
    EXPECT_THAT(namesIn(installed), ::testing::ElementsAre("Mine again"));
}

TEST_F(PresetStoreTest, CollidingFileNamesNeverReplaceAnotherPreset) {
    // "local.My Theme" and "local.My-Theme" are different identifiers that both give the stem
    // "local.My-Theme". Comparing file names is therefore not enough; the preset already in the
    // file has to be looked at.
    LocalPresetStore::install(sourceFile(soundPreset("local.My Theme", "First")), installed);
    std::string before = readFile(installed / "local.My-Theme.ovenquillpreset");
    std::string message;
    EXPECT_EQ(
        failureKind([&] { LocalPresetStore::install(sourceFile(soundPreset("local.My-Theme", "Second")), installed); },
                    &message),
        Kind::fileNameTaken);
    EXPECT_EQ(message,
              "Another installed preset already uses this preset's file name. Give the preset a different identifier.");
    EXPECT_EQ(readFile(installed / "local.My-Theme.ovenquillpreset"), before);
    EXPECT_THAT(namesIn(installed), ::testing::ElementsAre("First"));

    // A damaged file under that name is not a preset: it may be replaced.
    writeFile(installed / "local.Broken.ovenquillpreset", "{ damaged");
    EXPECT_NO_THROW(LocalPresetStore::install(sourceFile(soundPreset("local.Broken", "Mended")), installed));
    EXPECT_THAT(namesIn(installed), ::testing::ElementsAre("First", "Mended"));
}

TEST_F(PresetStoreTest, HostileIdentifiersWriteNothingOutsideTheFolder) {
    // Names that would be hidden (and never listed again) are refused.
    for (const std::string id : {".hidden.preset", "../../escape", "..", ".x"}) {
        // Dots survive the conversion, so "../../escape" becomes "..-..-escape": it can no longer
        // leave the folder but would still be a hidden file.
        std::string message;
        EXPECT_EQ(failureKind([&] { LocalPresetStore::install(sourceFile(soundPreset(id, "Hostile")), installed); },
                              &message),
                  Kind::unusableIdentifier)
            << id;
        EXPECT_EQ(message,
                  "This preset's identifier cannot be used as a file name. Use a reverse-DNS identifier that does not "
                  "begin with a dot.");
    }
    // Checked after four refusals in a row, so none of them created the folder.
    EXPECT_FALSE(fs::exists(installed));

    // A name too long for the file system is refused the same way.
    std::string longID = "com.example." + std::string(300, 'a');
    // The identifier is 312 bytes long even before the extension is added, while common file
    // systems stop at 255 bytes for a name.
    EXPECT_EQ(failureKind([&] { LocalPresetStore::install(sourceFile(soundPreset(longID, "Long")), installed); }),
              Kind::unusableIdentifier);

    // Path characters become hyphens: the file stays in the folder.
    LocalPresetStore::install(sourceFile(soundPreset("a/../../../../tmp/evil", "Evil")), installed);
    // Accepted because the stem begins with "a". Each slash became a hyphen, so the dots no longer
    // act as path steps.
    EXPECT_THAT(filesIn(installed), ::testing::ElementsAre("a-..-..-..-..-tmp-evil.ovenquillpreset"));
    EXPECT_THAT(filesIn(installed.parent_path()), ::testing::ElementsAre("Presets"));
    // Looks at the enclosing levels as well, where a file written through ".." steps would turn
    // up.
    EXPECT_THAT(filesIn(temp.path()), ::testing::ElementsAre("Brasswick Studio", "downloads"));
}

TEST_F(PresetStoreTest, InstallFromALinkIsRefused) {
    fs::path real = sourceFile(soundPreset());
    fs::path link = temp / "downloads" / "link.ovenquillpreset";
    fs::create_symlink(real, link);
    // The link's target is a sound preset, so install must refuse the link itself, as inspect
    // does.
    EXPECT_EQ(failureKind([&] { LocalPresetStore::install(link, installed); }), Kind::unsupportedFile);
    EXPECT_FALSE(fs::exists(installed));
}

TEST_F(PresetStoreTest, FolderThatCannotBeMadeIsReported) {
    fs::path blocker = temp / "blocker";
    writeFile(blocker, "a file where a folder should be");
    // A folder cannot be made below a regular file. The system's error comes through as it is and
    // is not turned into a store error.
    EXPECT_THROW(LocalPresetStore::install(sourceFile(soundPreset()), blocker / "Presets"), fs::filesystem_error);
}

TEST(PresetStoreFolder, DefaultFolderFollowsXdgDataHome) {
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied because changing the environment may invalidate the pointers from
    // getenv. After this the pointers serve only to tell whether a variable was set.
    std::string data = savedData ? savedData : "";
    std::string home = savedHome ? savedHome : "";

    ::setenv("XDG_DATA_HOME", "/data/alex", 1);
    EXPECT_EQ(LocalPresetStore::defaultFolder(), fs::path("/data/alex/Brasswick Studio/Presets"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/alex", 1);
    // A relative XDG_DATA_HOME is ignored, and the folder falls back to .local/share below HOME.
    EXPECT_EQ(LocalPresetStore::defaultFolder(), fs::path("/home/alex/.local/share/Brasswick Studio/Presets"));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // With both variables unset the base folder is not fixed by the test, so only the last path
    // part and its being absolute are checked.
    EXPECT_EQ(LocalPresetStore::defaultFolder().filename(), "Presets");
    EXPECT_TRUE(LocalPresetStore::defaultFolder().is_absolute());

    // A variable that was unset at the start stays unset, as both were just removed. The checks
    // above are all EXPECT, which carry on after a failure, so this restoring step is still
    // reached.
    if (savedData) ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    if (savedHome) ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace ovenquill
