#pragma once
// BASE.runs: the folder beside the outputs that holds the units of a --run,
// one folder each (units/0001, ...), and the key of the whole plan. It is
// kept until the whole run has succeeded, so that --resume finds what an
// interrupted run finished. A run holds it locked while it lasts; a second
// run of the same base waits for the first.

#include <string>
#include <utility>

class runs_store {
public:
    // Nothing is made until open().
    explicit runs_store(std::string folder) : folder_(std::move(folder)) {}
    ~runs_store();
    runs_store(const runs_store&) = delete;
    runs_store& operator=(const runs_store&) = delete;

    // Makes the folder when missing and locks it. False after a report,
    // also when the folder holds anything but units (code 1).
    bool open();
    bool is_open() const { return fd_ >= 0; }
    const std::string& folder() const { return folder_; }
    // The folder of unit `number` (from 1).
    std::string unit_folder(int number) const;

    // The key of the plan whose units the folder holds; empty for none.
    std::string plan_key() const;
    // Starts afresh: every unit and the plan key removed.
    bool clear();
    bool set_plan_key(const std::string& key);
    // Removes the folder with all in it, once the run has succeeded; a
    // folder never opened is left alone.
    void remove();

private:
    bool holds_only_units() const;
    bool close_with_report();

    std::string folder_;
    int fd_ = -1;
};
