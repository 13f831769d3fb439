/*
 * Output files are collected as a list of entries, which publish() then carries out. stage(),
 * write(), remove() and withdraw() only prepare entries; an empty staged name marks a target to be
 * removed, not written. publish() writes the in-place targets, locks the folders, checks, and lets
 * swap_in() rename entry by entry. done_ counts the entries that swap_in() has finished, and
 * put_back() walks it down to undo them. A fixed table outside the class tells the signal handler
 * which work folders to remove.
 */
#include "support/publish_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/ending_signals.h"
#include "support/file_lock.h"
#include "support/flat_folder.h"

namespace {

// The work folders that a signal must remove: each its parent open and its
// name, in fixed memory, so that the handler only reads and makes calls.
struct cleanup_slot {
    std::atomic<bool> used{false};
    int parent = -1;
    char leaf[64] = {};
};
// One table for the whole process, shared by every publish_set in it, with room for 32 work
// folders at a time.
std::array<cleanup_slot, 32> cleanup;

void remove_work_folders()
{
    for (cleanup_slot& s : cleanup)
        if (s.used.load())
            remove_flat_folder_at(s.parent, s.leaf);
}

// Gives the slot's number, or -1 when the table is full, the parent does not open or the name does
// not fit. A leaf of 63 bytes still fits, as the 64th holds the closing zero.
int take_slot(const std::string& parent, const std::string& leaf)
{
    for (std::size_t i = 0; i < cleanup.size(); ++i) {
        cleanup_slot& s = cleanup[i];
        if (s.used.load() || leaf.size() >= sizeof s.leaf)
            continue;
        // The path may be relative, so the parent is held open: the slot still leads to the right
        // folder if the program changes its current one.
        s.parent = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (s.parent < 0)
            return -1;
        std::memcpy(s.leaf, leaf.c_str(), leaf.size() + 1);
        // Seen by the handler only once it is whole.
        s.used.store(true);
        return static_cast<int>(i);
    }
    return -1;
}

// Forgets the slot; the folder is removed by the caller, or kept.
void release_slot(int slot)
{
    if (slot < 0)
        return;
    cleanup_slot& s = cleanup[static_cast<std::size_t>(slot)];
    // Cleared before the close, so that the handler does not work through a descriptor number that
    // the system may already have given to another file.
    s.used.store(false);
    close(s.parent);
    s.parent = -1;
}

// Keeps the slash, so that directory and leaf joined give the path again: "out/a" splits into
// "out/" and "a", "/a" into "/" and "a", and a bare "a" has an empty directory.
std::string directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string leaf_of(const std::string& path)
{
    return path.substr(directory_of(path).size());
}

// System calls need a name for the current folder, which is an empty string elsewhere here. The
// result points into the argument, so it is good only while that string lives.
const char* shown(const std::string& directory)
{
    return directory.empty() ? "." : directory.c_str();
}

std::string strerror_text(int number)
{
    return std::strerror(number);
}

// N for /dev/fd/N, /proc/self/fd/N and the like naming one of our own
// descriptors; -1 otherwise.
int own_descriptor(const std::string& path)
{
    const std::string pid = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const std::string& prefix :
         {std::string("/dev/fd/"), std::string("/proc/self/fd/"), std::string("/proc/thread-self/fd/"), pid}) {
        if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size())
            continue;
        const std::string digits = path.substr(prefix.size());
        // Nine digits always fit an int, so atoi cannot overflow. "/dev/fd/3" gives 3, while
        // "/dev/fd/3x" is no descriptor.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            return -1;
        const int fd = std::atoi(digits.c_str());
        // A number that is not open gives -1, and the path is then handled like any other.
        return fcntl(fd, F_GETFD) >= 0 ? fd : -1;
    }
    return -1;
}

// Asks about the folder that the link stands in, because statfs on the link itself would follow it
// and report the file system of what it names.
bool on_procfs(const std::string& path)
{
    constexpr long proc_magic = 0x9fa0;
    struct statfs fs {};
    return statfs(shown(directory_of(path)), &fs) == 0 && fs.f_type == proc_magic;
}

// Two names are one file when all the fields agree. For a file that exists, device and inode are
// its own and leaf is empty; otherwise they are the folder's, and leaf tells new files in that
// folder apart.
struct identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string leaf; // for a file not there yet: its name in the folder
    bool known = false;
    bool operator==(const identity&) const = default;
};

// Tries the descriptor, then the file, then the folder it would stand in; known stays false when
// none of them can be examined.
identity identity_of(const std::string& path)
{
    const publish_target t = resolve_target(path);
    struct stat st {};
    identity id;
    if ((t.descriptor >= 0 && fstat(t.descriptor, &st) == 0) || stat(t.file.c_str(), &st) == 0) {
        id = {st.st_dev, st.st_ino, {}, true};
    } else if (stat(shown(directory_of(t.file)), &st) == 0) {
        id = {st.st_dev, st.st_ino, leaf_of(t.file), true};
    }
    return id;
}

// A write may take only part of the data, as a pipe can, so the loop goes on from where it
// stopped: with 4 of 10 bytes taken, the next call offers 6.
bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool copy_into(const std::string& from, int to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    char block[1 << 16];
    ssize_t got;
    bool ok = true;
    while (ok && (got = ::read(in, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        ok = got > 0 && write_all(to, block, static_cast<std::size_t>(got));
    }
    // close may change errno, and the caller builds its message from the value that the copy left.
    const int error = errno;
    close(in);
    errno = error;
    return ok;
}

// Looks at the name itself without following a link, so a link that leads nowhere still counts as
// there.
bool exists(const std::string& path, struct stat& st)
{
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

// Follows links one at a time, with t.file holding the name reached so far. A name that does not
// exist ends the walk as an ordinary target, to be created; the limit of 40 hops ends a ring of
// links.
publish_target resolve_target(const std::string& path)
{
    publish_target t;
    t.path = path;
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        t.file = at;
        // Tested at each hop before lstat. On Linux /dev/stdout is a link to /proc/self/fd/1, so
        // the second hop stops here with descriptor 1 instead of going on to the file behind it.
        if ((t.descriptor = own_descriptor(at)) >= 0) {
            t.in_place = true;
            return t;
        }
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0)
            return t;
        if (!S_ISLNK(st.st_mode)) {
            // A folder stays a target, for the check that refuses it.
            t.in_place = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
            return t;
        }
        // A link in /proc names an open file, not a path to replace.
        if (on_procfs(at)) {
            t.in_place = true;
            return t;
        }
        // One byte more than the link's reported length: a result that fills the buffer may have
        // been cut, because the link changed meanwhile, and ends the walk. A reported size of 0
        // gets room for 4096 bytes.
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(at.c_str(), to.data(), to.size());
        if (length < 0 || static_cast<std::size_t>(length) >= to.size())
            return t;
        to.resize(static_cast<std::size_t>(length));
        // A relative link counts from the folder it stands in: "out/page" linked to "v2/page"
        // becomes "out/v2/page".
        at = to.front() == '/' ? to : directory_of(at) + to;
    }
    return t;
}

bool same_target(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    // Two names that cannot be examined are not taken for one file, although their empty
    // identities would compare equal.
    const identity first = identity_of(a);
    return first.known && first == identity_of(b);
}

std::vector<std::string> numbered_files(const std::string& folder, const std::string& head,
                                        const std::string& tail)
{
    // Filled in the order of the folder's listing, which is not sorted. A folder that cannot be
    // opened gives the same empty list as one without a match.
    std::vector<std::string> found;
    DIR* listing = opendir(shown(folder));
    if (listing == nullptr)
        return found;
    while (const dirent* e = readdir(listing)) {
        const std::string name = e->d_name;
        // The length is tested first, so head and tail cannot overlap and at least one character
        // is left for the number: "page" and ".html" accept "page12.html" but pass over
        // "page.html".
        if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
            name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const std::string number = name.substr(head.size(), name.size() - head.size() - tail.size());
        if (number.find_first_not_of("0123456789") == std::string::npos)
            found.push_back(folder + name);
    }
    closedir(listing);
    return found;
}

publish_set::publish_set(std::string program) : program_(std::move(program))
{
    remove_on_ending_signal(remove_work_folders);
}

publish_set::~publish_set()
{
    // Held so that the handler does not remove the same folders at the same time or use a slot
    // that is being released.
    signals_held held;
    for (const std::unique_ptr<folder>& f : folders_) {
        if (!f->keep)
            remove_flat_folder_at(AT_FDCWD, f->path.c_str());
        // A folder kept by keep_backup() has slot -1 by now, for which release_slot() does
        // nothing.
        release_slot(f->slot);
    }
}

// Returns false so that a failing step can record its error and return in one statement. Each call
// replaces the earlier message; keep_backup() adds to it.
bool publish_set::fail(int number, std::string message)
{
    errno_ = number;
    error_ = std::move(message);
    return false;
}

// Finds or makes the work folder for a directory. Comparing device and inode lets "out/" and
// "./out/" share one, and take_locks() relies on this to lock each folder once. The pointer stays
// good while folders_ grows, as each folder is allocated by itself.
publish_set::folder* publish_set::folder_of(const std::string& directory, bool lock)
{
    struct stat st {};
    if (stat(shown(directory), &st) != 0) {
        fail(errno,
             "Could not create a work folder in " + std::string(shown(directory)) + ": " + strerror_text(errno));
        return nullptr;
    }
    for (const std::unique_ptr<folder>& f : folders_)
        if (f->device == st.st_dev && f->inode == st.st_ino && f->lock == lock)
            return f.get();
    auto made = std::make_unique<folder>();
    made->directory = directory;
    made->device = st.st_dev;
    made->inode = st.st_ino;
    made->lock = lock;
    // The folder stands beside the targets because a rename cannot cross file systems. "out/" and
    // a program named "gen" give "out/.gen-unfinished-XXXXXX", whose last six characters mkdtemp
    // fills in.
    std::string pattern = directory + "." + program_ + "-unfinished-XXXXXX";
    // The slot is taken before the folder exists, so no signal can leave it.
    signals_held held;
    if (mkdtemp(pattern.data()) == nullptr) {
        fail(errno,
             "Could not create a work folder in " + std::string(shown(directory)) + ": " + strerror_text(errno));
        return nullptr;
    }
    made->path = pattern;
    // A slot of -1 is accepted: the folder is used all the same, and the destructor removes it.
    made->slot = take_slot(shown(directory), leaf_of(pattern));
    folders_.push_back(std::move(made));
    return folders_.back().get();
}

// Also empty for a target that was withdrawn or marked for removal, since such an entry has no
// staged file.
std::string publish_set::staged_file(const std::string& target) const
{
    const std::string file = resolve_target(target).file;
    for (const entry& e : entries_)
        if (e.target.file == file)
            return e.staged;
    return {};
}

std::string publish_set::stage(const std::string& target, bool if_absent)
{
    entry e;
    e.target = resolve_target(target);
    e.if_absent = if_absent;
    // A file withdrawn or marked for removal may be staged again.
    std::erase_if(entries_,
                  [&](const entry& other) { return other.target.file == e.target.file && other.staged.empty(); });
    for (const entry& other : entries_)
        if (other.target.file == e.target.file) {
            fail(EINVAL, target + " is named twice among the outputs");
            return {};
        }
    std::error_code no_temp;
    std::string temp;
    if (e.target.in_place) {
        // A TMPDIR that is no folder must not put the staging at the root.
        temp = std::filesystem::temp_directory_path(no_temp).string();
        temp = (no_temp || temp.empty() ? std::string("/tmp") : temp) + "/";
    }
    // In-place targets are staged in the temporary directory without a lock, since swap_in()
    // renames nothing for them. The others get a folder beside the file that the links lead to.
    const folder* f = folder_of(e.target.in_place ? temp : directory_of(e.target.file), !e.target.in_place);
    if (f == nullptr)
        return {};
    const std::string leaf = leaf_of(e.target.file);
    // In-place targets from different folders may share a leaf in the one staging folder, so the
    // number of entries goes in front: "a/pipe", added when two entries exist, becomes
    // "new-2-pipe".
    e.staged = f->path + "/new-" + (e.target.in_place ? std::to_string(entries_.size()) + "-" : "") + leaf;
    e.backup = f->path + "/old-" + leaf;
    // A new file gets the permission bits of the file it replaces.
    struct stat old {};
    const bool keep_mode = !e.target.in_place && stat(e.target.file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // O_EXCL refuses a staged name that exists already instead of writing over it. The umask cuts
    // the mode given here, which is why the old file's bits are set by fchmod afterwards.
    const int fd = open(e.staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || (keep_mode && fchmod(fd, old.st_mode & 07777) != 0)) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        fail(error, "Could not write " + target + ": " + strerror_text(error));
        return {};
    }
    close(fd);
    entries_.push_back(std::move(e));
    return entries_.back().staged;
}

bool publish_set::write(const std::string& target, std::string_view text)
{
    const std::string staged = stage(target);
    if (staged.empty())
        return false;
    std::FILE* out = std::fopen(staged.c_str(), "wb");
    bool ok = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose writes out what is still buffered and can fail, so its result counts too. It stands
    // before ok in the test so that the stream is also closed after a short write.
    ok = out != nullptr && std::fclose(out) == 0 && ok;
    if (!ok)
        return fail(errno, "Could not write " + target + ": " + strerror_text(errno));
    return true;
}

void publish_set::remove(const std::string& target)
{
    publish_target t = resolve_target(target);
    // One that is no regular file is not ours to remove, and one that the
    // set writes (under this name or another, as where letter case is not
    // told apart) stays.
    if (t.in_place)
        return;
    for (const entry& e : entries_)
        if (e.target.file == t.file || (!e.staged.empty() && same_target(e.target.file, t.file)))
            return;
    // The old file will be moved into this folder, not deleted, so that put_back() can return it.
    // A failure here shows only in error().
    const folder* f = folder_of(directory_of(t.file), true);
    if (f == nullptr)
        return;
    // staged is left empty, which makes this entry a removal. The target need not exist: swap_in()
    // passes over a missing one.
    entry e;
    e.backup = f->path + "/old-" + leaf_of(t.file);
    e.target = std::move(t);
    entries_.push_back(std::move(e));
}

void publish_set::withdraw(const std::string& target)
{
    const publish_target t = resolve_target(target);
    for (entry& e : entries_)
        if (e.target.file == t.file && !e.staged.empty()) {
            // The entry itself stays and now acts as a removal. The staged file goes at once, so
            // that a later stage() can create the same name again.
            unlink(e.staged.c_str());
            e.staged.clear();
        }
}

// Every folder of targets, in the order of device and inode, so that two
// sets that share folders cannot wait for each other.
bool publish_set::take_locks(std::vector<int>& held)
{
    std::vector<const folder*> order;
    for (const std::unique_ptr<folder>& f : folders_)
        if (f->lock)
            order.push_back(f.get());
    std::sort(order.begin(), order.end(), [](const folder* a, const folder* b) {
        return a->device != b->device ? a->device < b->device : a->inode < b->inode;
    });
    for (const folder* f : order) {
        const int fd = open(shown(f->directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = fd < 0 ? errno : lock_exclusively(fd, lock_wait::wait);
        if (error != 0) {
            if (fd >= 0)
                close(fd);
            return fail(error, "Could not lock " + std::string(shown(f->directory)) + ": " + strerror_text(error));
        }
        // Handed over one by one, so that publish() closes the locks already taken when a later
        // folder fails.
        held.push_back(fd);
    }
    return true;
}

// A rename onto a folder, or of a file not written, would fail half way.
bool publish_set::check_targets()
{
    // Only looks, before anything is renamed, so a failure here needs no undoing. Removals are
    // passed over, as swap_in() copes with a missing file or a folder in their place.
    for (const entry& e : entries_) {
        struct stat st {};
        if (e.staged.empty() || e.target.in_place)
            continue;
        if (!exists(e.staged, st))
            return fail(ENOENT,
                        "Could not rename " + e.staged + " to " + e.target.file + ": " + strerror_text(ENOENT));
        if (!exists(e.target.file, st))
            continue;
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR,
                        "Could not rename " + e.staged + " to " + e.target.file + ": " + strerror_text(EISDIR));
        if (e.if_absent)
            return fail(EEXIST, e.target.file + " exists already");
    }
    return true;
}

bool publish_set::swap_in()
{
    // After a failure done_ stays at the failing entry: if the third of five fails, done_ is 2,
    // and put_back() undoes entries 1 and 0.
    for (done_ = 0; done_ < entries_.size(); ++done_) {
        entry& e = entries_[done_];
        if (e.target.in_place)
            continue;
        struct stat st {};
        e.had_old = exists(e.target.file, st);
        // Nothing to remove, or a folder under that name, which is left alone. With had_old false,
        // put_back() does not look for a backup.
        if (e.staged.empty() && (!e.had_old || S_ISDIR(st.st_mode))) {
            e.had_old = false;
            continue;
        }
        const char* to = e.target.file.c_str();
        // A hard link keeps the old file in place; where there are none, it
        // is moved aside for the moment of the rename.
        e.moved = false;
        // No link is tried for a removal, because the name has to go: the rename takes it away and
        // makes the backup in one step.
        if (e.had_old && (e.staged.empty() || link(to, e.backup.c_str()) != 0)) {
            if (std::rename(to, e.backup.c_str()) != 0)
                return fail(errno, (e.staged.empty() ? "Could not remove " + e.target.file
                                                     : "Could not keep " + e.target.file + " while replacing it") +
                                       ": " + strerror_text(errno));
            e.moved = true;
        }
        if (e.staged.empty())
            continue;
        // The rename replaces the target in one step, so with a linked backup the name leads to
        // the old file or the new one at every moment.
        if (std::rename(e.staged.c_str(), to) != 0) {
            fail(errno, "Could not rename " + e.staged + " to " + e.target.file + ": " + strerror_text(errno));
            // This one is undone here: the old file goes back to its name.
            if (e.moved && std::rename(e.backup.c_str(), to) != 0)
                keep_backup(e);
            return false;
        }
    }
    return true;
}

// Called when an old file could not go back to its name. Its work folder is marked so that the
// destructor leaves it, and its slot is given up so that a signal does too. Setting slot to -1
// stops the destructor from releasing a slot that another folder may have taken since.
void publish_set::keep_backup(const entry& e)
{
    error_ += "; the earlier " + e.target.file + " is kept as " + e.backup;
    for (const std::unique_ptr<folder>& f : folders_)
        if (e.backup.compare(0, f->path.size() + 1, f->path + "/") == 0) {
            f->keep = true;
            release_slot(f->slot);
            f->slot = -1;
        }
}

void publish_set::put_back()
{
    while (done_ > 0) {
        // Goes back from the last finished entry. Renaming the backup over the target drops the
        // new file and restores the old one; where there was no old file, the new one is deleted.
        // A rename that fails is noted, and the rest are still undone.
        const entry& e = entries_[--done_];
        if (e.target.in_place)
            continue;
        const char* to = e.target.file.c_str();
        if (e.had_old) {
            if (std::rename(e.backup.c_str(), to) != 0)
                keep_backup(e);
        } else if (!e.staged.empty()) {
            unlink(to);
        }
    }
}

bool publish_set::write_in_place()
{
    for (const entry& e : entries_) {
        if (!e.target.in_place || e.staged.empty())
            continue;
        // One of the program's own descriptors is used as it stands and left open. Other targets
        // are opened without being created or emptied, and O_NOCTTY keeps a terminal from becoming
        // the controlling one.
        int fd = e.target.descriptor;
        if (fd < 0)
            fd = open(e.target.file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        const bool ok = fd >= 0 && copy_into(e.staged, fd);
        const int error = errno;
        if (fd >= 0 && fd != e.target.descriptor)
            close(fd);
        if (!ok)
            return fail(error, "Could not write " + e.target.path + ": " + strerror_text(error));
    }
    return true;
}

bool publish_set::publish(const std::function<bool()>& under_lock)
{
    // Streams first, while a signal may still end the run: a write to a
    // pipe that nobody reads must stay interruptible, and what a stream
    // took cannot be taken back by the renames' undoing anyway.
    if (!write_in_place())
        return false;
    ending_deferred deferred;
    std::vector<int> locks;
    // Closes the lock descriptors on every way out, also when only some folders could be locked or
    // under_lock throws.
    struct closer {
        std::vector<int>& fds;
        ~closer()
        {
            for (int fd : fds)
                close(fd);
        }
    } unlock{locks};
    // The order matters: under_lock may add entries, so the targets are checked after it. A signal
    // noted by now stops the publish before the first rename, with nothing to put back.
    if (!take_locks(locks) || (under_lock && !under_lock()) || !check_targets() || deferred.noted() != 0)
        return false;
    if (!swap_in()) {
        put_back();
        return false;
    }
    // A signal meanwhile: the old set goes back, then the program ends.
    if (deferred.noted() != 0) {
        // swap_in() has gone through, so done_ equals the number of entries and put_back() undoes
        // every rename.
        put_back();
        return fail(EINTR, "interrupted");
    }
    deferred.let_go();
    return true;
}
