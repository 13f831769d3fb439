#pragma once
// The outputs of one run are written into a fresh folder beside their final
// place and renamed into it only when everything has been written, so a run
// that fails leaves nothing that looks complete and older files untouched.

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

    // Makes the folder the working directory until leave(), for writers that
    // create files under fixed names in the working directory.
    bool enter();
    void leave();

    // Renames every staged file that exists into its final place; false
    // after a report ("Could not rename %s to %s: %s\n", code 2).
    bool publish(const std::vector<std::string>& leaves);

private:
    std::string directory_;
    std::string folder_;
    int saved_cwd_ = -1;
};
