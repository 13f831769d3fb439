#pragma once
// Replacing a table file whole or not at all. The table is opened and
// locked for the run; the new table is written into a temporary file
// beside it, ".NAME.pedtable-XXXXXX", which is renamed over the table with
// its permission bits once it is complete. A run that fails, or ends on
// SIGINT, SIGTERM or SIGHUP, removes its temporary file and a table file
// that it created itself, so the table stays as it was. When the folder
// takes no new file but the table can be written, the table is written in
// place instead.
//
// Kept apart from file_handle users: the system's <fcntl.h> declares a
// struct of that same name.

#include <cstdio>
#include <string>

class table_replacement {
public:
    enum class status { opened, cannot_open, locked };

    table_replacement() = default;
    // Removes what an unfinished run made; closes the table, which ends the lock.
    ~table_replacement();
    table_replacement(const table_replacement&) = delete;
    table_replacement& operator=(const table_replacement&) = delete;

    // Opens `name` for reading and writing, creating it empty when it does
    // not exist, and takes an exclusive lock without waiting for it.
    status open(const std::string& name);
    // A stream that reads the table as it stands; the caller closes it.
    std::FILE* read_stream() const;
    bool created() const { return created_; }

    // The stream that the new table is written to, positioned at 0: a new
    // temporary file, or the table itself when its folder cannot take one.
    // None on failure, with errno set.
    std::FILE* begin();
    bool in_place() const { return in_place_; }
    // Flushes the new table and puts it in place. The stream
    // stays the caller's to close. False with errno set on failure.
    bool commit(std::FILE* stream);

    const std::string& name() const { return name_; }

private:
    void discard();

    std::string name_;
    std::string temporary_;
    int fd_ = -1;
    bool created_ = false;
    bool in_place_ = false;
    bool committed_ = false;
};
