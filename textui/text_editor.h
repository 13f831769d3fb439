#pragma once
// A scrolling full-window text editor. F10 ends the editing and keeps the
// text; cancelling (Escape) ends it and restores the text it started with.

#include <string>

enum class editor_ending { kept, cancelled };

class text_editor {
public:
    virtual ~text_editor() = default;
    // Lets the user edit `text` (lines joined by line feeds) in place.
    virtual editor_ending edit(std::string& text) = 0;
};
