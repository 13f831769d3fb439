#pragma once
// A set of output files that takes its place whole or not at all.
//
// Each file of the set is written first into a work folder beside its
// target, ".PROGRAM-unfinished-XXXXXX" (one per folder of targets). When
// all are written, publish() takes an exclusive lock on every folder of
// targets (a second set publishing there waits), checks every target, and
// renames the new files over their targets and the files that the set no
// longer holds out of the way. A rename that fails puts back everything
// already done, so the files in place are the old set or the new set,
// never a mix and never nothing: an old file is first linked (or, where
// links are not had, moved) into the work folder, and only ever renamed
// back from there, never removed while it is the only copy.
//
// A target that is a symbolic link to a regular file is written behind the
// link: the link stays and the file it names is replaced, keeping that
// file's permission bits. A target that is no regular file (a device, a
// pipe, a link into /proc such as /dev/stdout) is never renamed over: its
// content is staged in the temporary directory and written into it just
// before the renames; a stream that fails to take it stops the publish
// with no file replaced.
//
// An interrupt, a hangup or a termination signal removes the work folders
// and ends the program with 128 plus the signal's number, leaving the old
// set. During the renames such a signal is noted instead: the renames are
// undone, and then the program ends so. Once every rename is done the set
// is published and the signal is let go, so that the exit status tells the
// truth about the files.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where a write to `path` lands.
struct publish_target {
    std::string path;      // as given
    std::string file;      // the file a rename replaces: `path` behind its links
    bool in_place = false; // no regular file: written into, never renamed over
    int descriptor = -1;   // for a link to one of this program's own descriptors
};
publish_target resolve_target(const std::string& path);

// True when two names reach one file: the same device and inode, or, for a
// file not there yet, the same folder and name (behind links, as above).
bool same_target(const std::string& a, const std::string& b);

// The files in `folder` (given with its last '/', or empty for the current
// one) named HEAD, a number, TAIL, such as an earlier set's numbered pages:
// for remove() when this set numbers fewer.
std::vector<std::string> numbered_files(const std::string& folder, const std::string& head,
                                        const std::string& tail);

class publish_set {
public:
    // `program` names the work folders.
    explicit publish_set(std::string program);
    // Removes the work folders with what they hold, unless one holds the only
    // copy of an old file after a failure that could not put it back.
    ~publish_set();
    publish_set(const publish_set&) = delete;
    publish_set& operator=(const publish_set&) = delete;

    // Adds `target` to the set and gives the file to write its content to.
    // With `if_absent` the target is only created: publish() fails with
    // EEXIST when a file of that name is there by then. Empty on failure,
    // with error() and error_number() set.
    std::string stage(const std::string& target, bool if_absent = false);
    // The file staged for `target`, or empty when the set does not hold it.
    std::string staged_file(const std::string& target) const;
    // Stages `target` with `text` as its content.
    bool write(const std::string& target, std::string_view text);
    // A file of an earlier set that this set does not hold: removed, when
    // it is there, in the same publish. A target of this set stays.
    void remove(const std::string& target);
    // Takes a staged target out of the set: its file in place is removed.
    void withdraw(const std::string& target);

    // Publishes the set, all or none: the streams first, then, once the
    // locks are held, `under_lock` (to stage files made from those in
    // place, or to remove() what only the folder's listing shows), the
    // checks and the renames. False with error() set when no file was
    // changed (or, said in error(), when an old file could not be put back
    // and is kept in its work folder); error() is empty when `under_lock`
    // failed.
    bool publish(const std::function<bool()>& under_lock = {});

    // The failure, as a message without the program's name or a line feed.
    const std::string& error() const { return error_; }
    int error_number() const { return errno_; }

private:
    // A work folder and the folder of targets it stands in.
    struct folder {
        std::string directory; // with its last '/', or empty for the current one
        std::string path;      // the work folder
        unsigned long device = 0, inode = 0;
        bool lock = true;  // a folder of targets; false for the staging of in-place targets
        int slot = -1;     // in the table that a signal empties
        bool keep = false; // it holds an old file that could not be put back
    };
    struct entry {
        publish_target target;
        std::string staged; // empty for a file to remove
        std::string backup; // where the old file waits in the work folder
        bool if_absent = false;
        bool had_old = false;
        bool moved = false; // the old file was moved, not linked, aside
    };

    folder* folder_of(const std::string& directory, bool lock);
    bool fail(int number, std::string message);
    bool take_locks(std::vector<int>& held);
    bool check_targets();
    bool swap_in();
    void put_back();
    void keep_backup(const entry& e);
    bool write_in_place();

    std::string program_;
    std::vector<std::unique_ptr<folder>> folders_;
    std::vector<entry> entries_;
    std::size_t done_ = 0;
    std::string error_;
    int errno_ = 0;
};
