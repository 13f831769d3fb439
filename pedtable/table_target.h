#pragma once
// The table that a run fills. An existing table is opened and locked for
// the run, so that a second run on it refuses at once; a table that is not
// there yet is not made before it is complete. The new table is written
// into the work folder of a publish set beside the table and put in place
// by it once complete, with the old table's permission bits, behind a
// symbolic link. A created table is only put where no file has appeared
// meanwhile. A table that is no regular file (a device, a pipe, a link to
// one) is refused. When the folder takes no new file but an existing table
// can be written, the table is written in place instead.
//
// Kept apart from file_handle users: the system's <fcntl.h> declares a
// struct of that same name.

#include <cstdio>
#include <string>
#include <vector>

#include "support/publish_set.h"

class table_target {
public:
    enum class status { opened, cannot_open, locked, not_regular };

    table_target() = default;
    // Closes the table, which ends the lock; what was staged goes.
    ~table_target();
    table_target(const table_target&) = delete;
    table_target& operator=(const table_target&) = delete;

    // Opens `name` for reading and writing and takes an exclusive lock
    // without waiting for it; a name with no file behind it is noted as a
    // table to create.
    status open(const std::string& name);
    // A stream that reads the table as it stands (empty for one to create);
    // the caller closes it.
    std::FILE* read_stream() const;
    bool created() const { return created_; }

    // The stream that the new table is written to, positioned at 0: a
    // staged file, or the table itself when its folder cannot take one.
    // None on failure, with errno set.
    std::FILE* begin();
    bool in_place() const { return in_place_; }
    // Flushes the new table and puts it in place. The stream stays the
    // caller's to close. False on failure, with error_text() saying why.
    bool commit(std::FILE* stream);
    // A created table whose name another run filled meanwhile.
    bool forestalled() const { return forestalled_; }
    std::string error_text() const { return error_; }

    const std::string& name() const { return name_; }

private:
    publish_set set_{"pedtable"};
    std::string name_;
    int fd_ = -1;
    bool created_ = false;
    bool in_place_ = false;
    bool forestalled_ = false;
    std::string error_;
    std::vector<char> buffer_ = std::vector<char>(std::size_t{1} << 16);
};
