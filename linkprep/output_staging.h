#pragma once
// The outputs of one run are written into a fresh folder beside their final
// place and renamed into it only when everything has been written, so a run
// that fails leaves nothing that looks complete and older files untouched.
//
// The folder is named ".linkprep-unfinished-XXXXXX": one that outlives its
// run (after SIGKILL or a power cut) is a leftover and may be removed. An
// interrupt, a hangup or a termination signal removes it and ends the
// program with 128 plus the signal's number.

#include <functional>
#include <string>
#include <utility>
#include <vector>

class output_staging {
public:
    // Makes the folder in the directory of `base` (its last component cut).
    // Reports "Could not create a work folder in %s: %s\n" (code 2) and
    // stays unusable when it cannot.
    explicit output_staging(const std::string& base);
    // Removes the folder with whatever is still in it.
    ~output_staging();
    output_staging(const output_staging&) = delete;
    output_staging& operator=(const output_staging&) = delete;

    bool usable() const { return !folder_.empty(); }
    // The staged path of a file name (no directory).
    std::string staged(const std::string& leaf) const { return folder_ + "/" + leaf; }
    // The final path of a file name: in the directory of the base.
    std::string final_path(const std::string& leaf) const { return directory_ + leaf; }
    const std::string& directory() const { return directory_; }

    // Makes the folder the working directory until leave(), for writers that
    // create files under fixed names in the working directory.
    bool enter();
    void leave();

    // Renames every staged file that exists into its final place, holding
    // an exclusive lock on the directory of the outputs meanwhile (a second
    // run waits for it), with signals held off. `under_lock` runs first,
    // once the lock is held, to stage files made from those in place. Every
    // target is checked before the first rename; a rename that still fails
    // puts back what was replaced. `stale` are outputs of an earlier run
    // that this run does not write; they are removed with the same care.
    // False after a report (code 2).
    bool publish(const std::vector<std::string>& leaves, const std::vector<std::string>& stale = {},
                 const std::function<bool()>& under_lock = {});

private:
    bool check_targets(const std::vector<std::string>& leaves) const;

    std::string directory_;
    std::string parent_; // the folder the outputs and the work folder are in, for the system
    std::string folder_;
    int saved_cwd_ = -1;
    // This folder's place among those that a signal removes; -1 for none.
    int slot_ = -1;
};
