/*
 * Stages new texts for files in a scratch folder, publishes them as one set and compares the
 * folder before and after. The fixture makes the folder tree for each test and removes it
 * afterwards. A set must leave its targets alone until publish(), so the tests read them between
 * staging and publishing, after a success and after a refusal. Two more tests check which file a
 * path leads to and when two paths are one target.
 */
#include "support/publish_set.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class PublishSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        root_ = fs::temp_directory_path() / ("publish-set-" + std::to_string(getpid()));
        fs::create_directories(root_ / "data");
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string at(const std::string& leaf) const { return (root_ / leaf).string(); }
    void write(const std::string& leaf, const std::string& text) const { std::ofstream(at(leaf)) << text; }
    // A missing file reads as an empty text, so absence has to be checked with fs::exists().
    std::string read(const std::string& leaf) const
    {
        std::ifstream in(at(leaf));
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    fs::path root_;
};

// Where a write lands, for each kind of target.
TEST_F(PublishSet, ResolvesEachKindOfTarget)
{
    write("data/real.txt", "x");
    fs::create_symlink("data/real.txt", at("link.txt"));
    fs::create_symlink("data/none.txt", at("dangling.txt"));
    fs::create_symlink("/proc/self/fd/1", at("out"));
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
    // Regular files, missing files and links to either are not written in place, and a link gives
    // the file it points to, even a missing one. Pipes, devices and descriptor paths are written
    // in place. The descriptor is the number in such a path, as 2 in /dev/fd/2, and -1 for the
    // rest.
    struct {
        std::string path;
        std::string file;
        bool in_place;
        int descriptor;
    } cases[] = {
        {at("new.txt"), at("new.txt"), false, -1},
        {at("link.txt"), at("data/real.txt"), false, -1},
        {at("dangling.txt"), at("data/none.txt"), false, -1},
        {at("out"), "/proc/self/fd/1", true, 1},
        {"/dev/stdout", "/proc/self/fd/1", true, 1},
        {"/dev/fd/2", "/dev/fd/2", true, 2},
        {at("pipe"), at("pipe"), true, -1},
        {"/dev/null", "/dev/null", true, -1},
        // A folder stays a target, for the check that refuses it.
        {at("data"), at("data"), false, -1},
    };
    for (const auto& c : cases) {
        const publish_target t = resolve_target(c.path);
        EXPECT_EQ(t.file, c.file) << c.path;
        EXPECT_EQ(t.in_place, c.in_place) << c.path;
        EXPECT_EQ(t.descriptor, c.descriptor) << c.path;
    }
}

TEST_F(PublishSet, SameTargetByAnyNameOrLink)
{
    write("a.txt", "a");
    write("b.txt", "b");
    fs::create_symlink("a.txt", at("to-a"));
    fs::create_hard_link(at("a.txt"), at("hard-a"));
    EXPECT_TRUE(same_target(at("a.txt"), at("to-a")));
    EXPECT_TRUE(same_target(at("a.txt"), at("hard-a")));
    EXPECT_TRUE(same_target(at("a.txt"), root_.string() + "/data/../a.txt"));
    // Neither path exists, so there is no inode to compare and the names themselves must be
    // matched.
    EXPECT_TRUE(same_target(at("new.txt"), root_.string() + "/./new.txt"));
    EXPECT_FALSE(same_target(at("a.txt"), at("b.txt")));
    EXPECT_FALSE(same_target(at("new.txt"), at("other.txt")));
}

TEST_F(PublishSet, PublishesAllAndRemovesWhatTheSetNoLongerHolds)
{
    write("old.txt", "old");
    write("stale.txt", "stale");
    // A mode narrower than new files usually get shows below that the replaced file's permissions
    // are kept.
    ASSERT_EQ(chmod(at("old.txt").c_str(), 0600), 0);
    {
        publish_set set("publish-test");
        ASSERT_TRUE(set.write(at("old.txt"), "new"));
        ASSERT_TRUE(set.write(at("data/made.txt"), "made"));
        set.remove(at("stale.txt"));
        set.remove(at("old.txt")); // a target of the set stays
        EXPECT_EQ(read("old.txt"), "old");
        ASSERT_TRUE(set.publish()) << set.error();
    }
    EXPECT_EQ(read("old.txt"), "new");
    EXPECT_EQ(fs::status(at("old.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read("data/made.txt"), "made");
    EXPECT_FALSE(fs::exists(at("stale.txt")));
    for (const auto& e : fs::recursive_directory_iterator(root_))
        EXPECT_EQ(e.path().filename().string().find(".publish-test-unfinished-"), std::string::npos) << e.path();
}

TEST_F(PublishSet, RefusesAFolderAndAFileThatAppearedBeforeAnyRename)
{
    write("a.txt", "old");
    fs::create_directory(root_ / "folder");
    {
        publish_set set("publish-test");
        ASSERT_TRUE(set.write(at("a.txt"), "new"));
        // Staging for a folder succeeds, and the refusal comes from publish(). As a.txt was staged
        // first and still reads "old", no target was replaced before the check.
        ASSERT_TRUE(set.write(at("folder"), "new"));
        EXPECT_FALSE(set.publish());
        EXPECT_EQ(set.error_number(), EISDIR);
    }
    EXPECT_EQ(read("a.txt"), "old");
    {
        publish_set set("publish-test");
        // With true the file may only be created, so one that appears after staging must make
        // publish() fail and keep its text.
        const std::string staged = set.stage(at("created.txt"), true);
        ASSERT_FALSE(staged.empty());
        write("created.txt", "another run's");
        EXPECT_FALSE(set.publish());
        EXPECT_EQ(set.error_number(), EEXIST);
    }
    EXPECT_EQ(read("created.txt"), "another run's");
}

} // namespace
