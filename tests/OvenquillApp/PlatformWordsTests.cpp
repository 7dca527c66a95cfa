// The program speaks of the desktop it runs on: no text, identifier or log
// category of the program names the other desktop platform or its own
// facilities (its settings app, its file manager, its computers, its camera
// features).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The ranges are spelled out for ASCII, so the result does not depend on the locale. Bytes of a
// multi-byte UTF-8 character fall outside them and count as a word's edge.
bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where `word` stands in `line`; a whole word only when asked.
bool contains(const std::string& line, const std::string& word, bool wholeWord) {
    // The search resumes one character after a rejected match, so an early false match cannot hide
    // a later real one. In "Machine on a Mac" the match at 0 is refused because an "h" follows,
    // and the one at 13 is accepted.
    for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
        if (!wholeWord) return true;
        // The start and the end of the line count as edges, and testing the position first keeps
        // the index within the string.
        const bool before = at > 0 && isWordCharacter(line[at - 1]);
        const bool after = at + word.size() < line.size() && isWordCharacter(line[at + word.size()]);
        if (!before && !after) return true;
    }
    return false;
}

TEST(PlatformWords, TheProgramNamesNoOtherPlatformsFacilities) {
    struct Word {
        std::string text;
        bool wholeWord;
        // Used only in the failure message, to tell the writer which wording to choose.
        const char* instead;
    };
    // Short names that also occur inside ordinary identifiers are matched as whole words. Phrases
    // and the identifier prefix are matched anywhere, so longer identifiers built on them are
    // caught too.
    const std::vector<Word> words = {
        {"macOS", false, "\"the system\" or \"crash reports\""},
        {"Mac", true, "\"computer\""},
        {"System Settings", false, "what this desktop offers (device access, \"Settings\")"},
        {"Privacy & Security", false, "what this desktop offers"},
        {"Finder", true, "\"File Manager\""},
        {"Continuity Camera", false, "words for what this system does with its cameras"},
        {"brasswick.mac", false, "the identifier \"studio.brasswick.computer\""},
    };
    // The one place an old identifier must be named: the settings file the
    // program used under it, which the one-time migration reads.
    struct Allowed {
        // Compared with the path relative to the source folder, so moving the file means changing
        // this entry.
        std::string file;
        std::string text;
    };
    const std::vector<Allowed> allowed = {
        {"OvenquillApp/Model/StudioEnvironment.h", "legacyApplicationIdentifier = \"studio.brasswick.mac\";"},
    };
    // The build must define this macro as the path of the source tree.
    const fs::path source = OVENQUILL_SOURCE_DIR;
    // Extensions are compared exactly, including case. A file type missing here is not scanned.
    const std::set<std::string> textFiles = {".cpp", ".h",     ".md",  ".desktop", ".xml", ".ovenquillpreset",
                                             ".sh",  ".cmake", ".txt", ".json"};
    std::vector<fs::path> files = {source / "README.md", source / "CMakeLists.txt"};
    // The tests folder is not in the list, since this very file has to spell out the forbidden
    // words. A listed folder that does not exist makes the iterator throw, which fails the test.
    for (const char* folder : {"OvenquillApp", "OvenquillCore", "OvenquillExport", "OvenquillImport",
                               "OvenquillPresets", "resources", "scripts", "cmake"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source / folder))
            if (entry.is_regular_file() && textFiles.count(entry.path().extension().string())) files.push_back(entry);
    }
    // Without this a wrong source path could leave almost nothing to scan, and the test would pass
    // without having checked anything.
    ASSERT_GT(files.size(), 100u) << "the sources were not found under " << source;

    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        const std::string name = fs::relative(file, source).string();
        // Lines are read one at a time, so a phrase broken across two lines is not found.
        for (int number = 1; std::getline(in, line); ++number) {
            bool exempt = false;
            // An exemption needs both the file and the text to match, and it then covers the whole
            // line.
            for (const Allowed& a : allowed) exempt = exempt || (a.file == name && contains(line, a.text, false));
            if (exempt) continue;
            for (const Word& word : words) {
                // An expectation and not an assertion, so one run lists each offending line.
                EXPECT_FALSE(contains(line, word.text, word.wholeWord))
                    << fs::relative(file, source).string() << ":" << number << " says \"" << word.text << "\"; use "
                    << word.instead << " instead:\n"
                    << line;
            }
        }
    }
}

// An apostrophe ends a word, so "Mac's" counts. Matching is case-sensitive: the lone "finder" does
// not match, and "Finder" inside the longer name has a letter before it.
TEST(PlatformWords, WholeWordsAreTellApartFromLongerNames) {
    EXPECT_TRUE(contains("Import from this Mac", "Mac", true));
    EXPECT_TRUE(contains("the Mac's camera", "Mac", true));
    EXPECT_FALSE(contains("QTextBoundaryFinder finder", "Finder", true));
    EXPECT_FALSE(contains("Machine and MacroBlock", "Mac", true));
    EXPECT_TRUE(contains("studio.brasswick.mac.Capture", "brasswick.mac", false));
}

}  // namespace
