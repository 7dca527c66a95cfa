/*
 * Checks whole-file reading and atomic replacement, the clean-up of abandoned temporary files, and
 * the limits applied to a project manifest before it is parsed. Most tests end by comparing a
 * folder's full listing with the expected names, so a stray temporary file fails them as surely as
 * wrong content does. Symbolic links are placed where a path could lead out of the folder, with a
 * second temporary folder as the place that must stay untouched. File ages are set by hand,
 * because clean-up tells a live writer's file from an abandoned one by its last write time.
 */
#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Project.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/StarterProject.h"

#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

// Sorted, because directory iteration has no fixed order. Hidden names are included, which is what
// makes leftover temporary files show up.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Writes a file and dates its last write `age` before `now`.
void writeAged(const fs::path& file, fs::file_time_type now, fs::file_time_type::duration age) {
    writeTestFile(file, "partial");
    // The date is set after the content, since writing would make the file new again.
    fs::last_write_time(file, now - age);
}

}  // namespace

TEST(AtomicFile, ReadingRefusesLargeFilesAndLinksWhenAsked) {
    TestFolder folder;
    fs::path file = folder.path() / "a.json";
    writeTestFile(file, "12345");
    // The cap is inclusive: five bytes pass with a cap of 5 and are refused with a cap of 4.
    EXPECT_EQ(readWholeFile(file, 5), "12345");
    try {
        readWholeFile(file, 4);
        ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& e) {
        // The error is caught by hand because its type is not enough: callers tell an oversized
        // file from other file errors through isFileTooLarge.
        EXPECT_TRUE(isFileTooLarge(e));
    }
    // A sparse file far above the cap is refused before anything is read.
    fs::path huge = folder.path() / "huge.json";
    writeTestFile(huge, "");
    // Grows the empty file to 1 TiB as a hole, so the test takes up almost no disk space. Reading
    // it before checking the size would exhaust memory.
    fs::resize_file(huge, std::uintmax_t{1} << 40);
    EXPECT_THROW(readWholeFile(huge, 1000), fs::filesystem_error);

    fs::create_symlink(file, folder.path() / "link.json");
    // Links are followed by default; only FollowLinks::no refuses them.
    EXPECT_EQ(readWholeFile(folder.path() / "link.json"), "12345");
    EXPECT_THROW(readWholeFile(folder.path() / "link.json", 100, FollowLinks::no), fs::filesystem_error);
}

TEST(AtomicFile, WritingThroughAFolderDescriptorFollowsNoLink) {
    TestFolder folder;
    TestFolder outside;
    fs::create_directories(folder.path() / "a" / "b");
    fs::create_directory_symlink(outside.path(), folder.path() / "a" / "escape");
    FileDescriptor root = openFolder(folder.path());

    // A "." component is accepted and changes nothing. The false means that missing folders are
    // not created.
    FileDescriptor b = openFolderBelow(root.get(), "a/./b", false, "a/b");
    writeFileAtomicallyAt(b.get(), "m.json", "{}", "a/b/m.json");
    EXPECT_EQ(readTestFile(folder.path() / "a" / "b" / "m.json"), "{}");
    EXPECT_EQ(readWholeFileAt(b.get(), "m.json", 10), "{}");

    // Allowing creation does not loosen the rules: a linked folder is refused, and so is "..",
    // even where the path would end up inside the root again.
    EXPECT_THROW(openFolderBelow(root.get(), "a/escape", true, "a/escape"), fs::filesystem_error);
    EXPECT_THROW(openFolderBelow(root.get(), "a/../a", true, "a/../a"), fs::filesystem_error);
    // Without creation a missing folder is an error and nothing appears on disk; with it, both
    // levels are made.
    EXPECT_THROW(openFolderBelow(root.get(), "x/y", false, "x/y"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(folder.path() / "x"));
    FileDescriptor made = openFolderBelow(root.get(), "x/y", true, "x/y");
    EXPECT_TRUE(fs::is_directory(folder.path() / "x" / "y"));

    // A link in the destination's place is replaced, never written through.
    fs::create_symlink(outside.path() / "target.json", folder.path() / "a" / "b" / "n.json");
    writeFileAtomicallyAt(b.get(), "n.json", "new", "a/b/n.json");
    EXPECT_FALSE(fs::is_symlink(folder.path() / "a" / "b" / "n.json"));
    EXPECT_FALSE(fs::exists(outside.path() / "target.json"));
    // A linked file is not read through the descriptor either.
    fs::create_symlink(folder.path() / "a" / "b" / "m.json", folder.path() / "a" / "b" / "l.json");
    EXPECT_THROW(readWholeFileAt(b.get(), "l.json", 10), fs::filesystem_error);
    // The name has to be a single plain component, because anything else could address the folder
    // itself, its parent or another folder.
    for (const char* bad : {"", ".", "..", "a/b"}) {
        EXPECT_THROW(writeFileAtomicallyAt(b.get(), bad, "x", bad), fs::filesystem_error) << bad;
    }
    // The exact listing also shows that the refused writes left no temporary file.
    EXPECT_EQ(namesIn(folder.path() / "a" / "b"), (std::vector<std::string>{"l.json", "m.json", "n.json"}));
}

TEST(AtomicFile, RemovesOnlyAbandonedTemporaryFiles) {
    TestFolder folder;
    const fs::path& f = folder.path();
    auto now = fs::file_time_type::clock::now();
    // One minute past the limit, so the result does not hang on the exact boundary.
    const auto old = staleTemporaryFileAge + std::chrono::minutes(1);
    // A removable name starts with a dot and ends in ".tmp-" plus six letters or digits. The
    // entries below each miss one condition, apart from the second, which is also abandoned.
    writeAged(f / ".project.json.tmp-Ab3dE9", now, old);  // abandoned
    writeAged(f / ".take.ovenquill-pending.json.tmp-zzzzzz", now, old);
    writeAged(f / ".project.json.tmp-Qw3rty", now, std::chrono::minutes(1));  // a live writer's
    writeAged(f / "project.json.tmp-Ab3dE9", now, old);                       // not hidden: not ours
    writeAged(f / ".project.json.tmp-Ab3dE", now, old);                       // five characters
    // Six characters, but the underscore is neither a letter nor a digit.
    writeAged(f / ".project.json.tmp-Ab3d_9", now, old);
    writeAged(f / "project.json", now, old);
    fs::create_directory(f / ".folder.tmp-ABCDEF");
    TestFolder outside;
    writeAged(outside.path() / "kept", now, old);
    // The target is old, so an age read through the link would look stale. Both the link and its
    // target must survive.
    fs::create_symlink(outside.path() / "kept", f / ".link.tmp-ABCDEF");

    EXPECT_EQ(removeStaleTemporaryFiles(f, now), 2u);
    EXPECT_EQ(namesIn(f), (std::vector<std::string>{".folder.tmp-ABCDEF", ".link.tmp-ABCDEF", ".project.json.tmp-Ab3dE",
                                                    ".project.json.tmp-Ab3d_9", ".project.json.tmp-Qw3rty",
                                                    "project.json", "project.json.tmp-Ab3dE9"}));
    EXPECT_TRUE(fs::exists(outside.path() / "kept"));
    // A folder that does not exist counts as nothing to remove, not as an error.
    EXPECT_EQ(removeStaleTemporaryFiles(f / "missing", now), 0u);
}

TEST(AtomicFile, OpeningAPackageRemovesWhatInterruptedWritesLeft) {
    TestFolder folder;
    fs::path package = folder.path() / "Soup.ovenquill";
    ProjectPackageStore::create(package, makeStarterProject());
    // Loading compares against the real clock, so the leftovers are dated relative to the present.
    auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const fs::path& leftover :
         {package / ".project.json.tmp-AAAAAA", package / "exports" / ".done.json.tmp-BBBBBB",
          package / "media" / "recipe-images" / ".hero.jpg.tmp-CCCCCC"}) {
        writeTestFile(leftover, "half");
        fs::last_write_time(leftover, longAgo);
    }
    // Only the side effect matters here: opening the package sweeps its top folder and the nested
    // ones that writers use.
    ProjectPackageStore::load(package);
    EXPECT_EQ(namesIn(package),
              (std::vector<std::string>{"cache", "exports", "imports", "media", "presets", "project.json"}));
    EXPECT_TRUE(fs::is_empty(package / "exports"));
    EXPECT_TRUE(fs::is_empty(package / "media" / "recipe-images"));
}

TEST(DocumentLimits, RefusesHugeDocumentsBeforeParsing) {
    // Values are counted outside strings only.
    EXPECT_NO_THROW(limits::checkJsonValueCount(R"({"a":[1,2],"b":"[,,,{:"})", 6));
    // The limits fit a count of every opening bracket, comma and colon outside strings: { : [ , ,
    // : makes 6, so 6 passes and 5 does not.
    EXPECT_THROW(limits::checkJsonValueCount(R"({"a":[1,2],"b":"[,,,{:"})", 5), json::DecodingError);
    // The escaped quote must not end the string. If it did, the bracket, comma and brace after it
    // would be counted and exceed 1.
    EXPECT_NO_THROW(limits::checkJsonValueCount(R"(["\"[,{"])", 1));

    // A manifest over the size cap is refused unread; one of millions of
    // empty objects is refused before it is parsed.
    TestFolder folder;
    fs::path package = folder.path() / "Big.ovenquill";
    ProjectPackageStore::create(package, makeStarterProject());
    // Pads the manifest with zero bytes to one byte over the cap. Expecting a file error and not a
    // decoding error shows that the size is checked first.
    fs::resize_file(package / "project.json", ProjectPackageStore::maximumManifestBytes + 1);
    try {
        ProjectPackageStore::load(package);
        ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_TRUE(isFileTooLarge(e));
    }
    std::string objects = "[";
    // Each pass adds at least a brace and a comma. With a limit of 10 the loop runs 6 times, which
    // gives 12 before the outer bracket and last object are counted.
    for (std::size_t i = 0; i <= limits::documentValues / 2; ++i) objects += "{},";
    objects += "{}]";
    writeTestFile(package / "project.json", objects);
    EXPECT_THROW(ProjectPackageStore::load(package), json::DecodingError);
}

TEST(AtomicFile, StreamedContentThatFailsLeavesTheDestinationAndNoTemporary) {
    TestFolder folder;
    fs::path file = folder.path() / "take.mov";
    writeTestFile(file, "earlier");
    // The producer's own exception reaches the caller unchanged, after the half-written content
    // has been dropped.
    EXPECT_THROW(writeFileAtomically(file,
                                     [](const ByteSink& write) {
                                         write("half of it");
                                         throw std::runtime_error("the source could not be read");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(readTestFile(file), "earlier");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"take.mov"});

    // Several calls to the sink are joined in order into one file.
    writeFileAtomically(file, [](const ByteSink& write) {
        write("new ");
        write("take");
    });
    EXPECT_EQ(readTestFile(file), "new take");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"take.mov"});
}

TEST(AtomicFile, AFileBeingWrittenHasNoNameUntilItIsWhole) {
    TestFolder folder;
    {
        // O_TMPFILE depends on the file system, so it is tried first. The inner descriptor lives
        // until the end of the whole expression, long enough for openat to use the folder.
        FileDescriptor probe(::openat(FileDescriptor(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY)).get(), ".",
                                      O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644));
        if (!probe.valid()) GTEST_SKIP() << "the file system makes no unnamed files";
    }
    // A writer killed while it writes leaves nothing behind: while the bytes
    // go out, the folder holds only what was there.
    fs::path file = folder.path() / "project.json";
    writeTestFile(file, "earlier");
    std::vector<std::vector<std::string>> seen;
    writeFileAtomically(file, [&](const ByteSink& write) {
        write("new ");
        // The listing is taken from inside the producer, while the new content is still
        // incomplete.
        seen.push_back(namesIn(folder.path()));
        write("project");
        seen.push_back(namesIn(folder.path()));
    });
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>(2, std::vector<std::string>{"project.json"})));
    EXPECT_EQ(readTestFile(file), "new project");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"project.json"});
    // The finished file must have mode 0644, readable by others and not private as temporary files
    // often are.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}
