/*
 * Checks a registry of archived project folders whose state is the public set archivedPaths. Paths
 * passed to the constructor, archive, restore and contains are matched in one normalised form, so
 * several spellings of a folder meet in one entry. Decoding from JSON is the exception: it keeps
 * the stored text as written.
 */
#include "OvenquillCore/ProjectArchiveRegistry.h"

#include <gtest/gtest.h>

using namespace ovenquill;

TEST(ProjectArchiveRegistry, WrittenFormsOfOneFolderAreOneEntry) {
    ProjectArchiveRegistry registry;
    registry.archive("/home/cook/Recipes/pie.ovenquill/");
    EXPECT_TRUE(registry.contains("/home/cook/Recipes/pie.ovenquill"));
    EXPECT_TRUE(registry.contains("/home/cook/Recipes/./pie.ovenquill"));
    EXPECT_TRUE(registry.contains("/home/cook/Other/../Recipes/pie.ovenquill//"));
    EXPECT_FALSE(registry.contains("/home/cook/Recipes/pie.ovenquill2"));
    EXPECT_EQ(registry.archivedPaths, (std::set<std::string>{"/home/cook/Recipes/pie.ovenquill"}));

    ProjectArchiveRegistry a({"/p/x.ovenquill/", "/p/./y.ovenquill"});
    ProjectArchiveRegistry b({"/p/x.ovenquill", "/p/q/../y.ovenquill/"});
    EXPECT_EQ(a, b);
}

TEST(ProjectArchiveRegistry, ArchiveRestoreAndPrune) {
    ProjectArchiveRegistry registry;
    registry.archive("/p/a.ovenquill");
    registry.archive("/p/a.ovenquill/");
    // One restore undoes both archive calls, because a set holds the path once and keeps no count.
    registry.restore("/p/a.ovenquill");
    EXPECT_FALSE(registry.contains("/p/a.ovenquill"));
    EXPECT_TRUE(registry.archivedPaths.empty());

    registry.archive("/p/a.ovenquill");
    ProjectArchiveRegistry before = registry;
    registry.restore("/p/never.ovenquill");
    EXPECT_EQ(registry, before);

    registry.archive("/p/b.ovenquill");
    ProjectArchiveRegistry kept = registry;
    // The callback answers whether a project still exists: true keeps the entry, false drops it.
    kept.removeMissingProjects([](const std::string&) { return true; });
    EXPECT_EQ(kept, registry);
    registry.removeMissingProjects([](const std::string& p) { return p == "/p/b.ovenquill"; });
    EXPECT_EQ(registry.archivedPaths, (std::set<std::string>{"/p/b.ovenquill"}));
    registry.removeMissingProjects([](const std::string&) { return false; });
    EXPECT_TRUE(registry.archivedPaths.empty());
}

TEST(ProjectArchiveRegistry, JsonFormKeepsStoredPathsAsTheyAre) {
    ProjectArchiveRegistry registry({"/p/a.ovenquill", "/p/b.ovenquill"});
    std::string text = json::encode(registry);
    EXPECT_EQ(json::decode<ProjectArchiveRegistry>(text), registry);

    // The two equal strings collapse in the set, but the trailing slash survives. Had decoding
    // normalised like the constructor, the entry would read "/p/c.ovenquill".
    auto decoded = json::decode<ProjectArchiveRegistry>(R"({"archivedPaths": ["/p/c.ovenquill/", "/p/c.ovenquill/"]})");
    EXPECT_EQ(decoded.archivedPaths, (std::set<std::string>{"/p/c.ovenquill/"}));
    EXPECT_THROW(json::decode<ProjectArchiveRegistry>("{}"), json::DecodingError);
    EXPECT_THROW(json::decode<ProjectArchiveRegistry>(R"({"archivedPaths": [1]})"), json::DecodingError);
}
