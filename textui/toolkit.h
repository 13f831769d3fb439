#pragma once
// The text-mode toolkit: makes the windows, editors and forms of one
// screen. An implementation drives a terminal or plays a script.

#include <memory>
#include <string_view>

#include "textui/form.h"
#include "textui/text_editor.h"
#include "textui/window.h"

class toolkit {
public:
    virtual ~toolkit() = default;
    virtual std::unique_ptr<text_window> open_window(const window_frame& frame, uint8_t colour,
                                                     std::string_view title) = 0;
    virtual std::unique_ptr<list_window> open_list_window(const window_frame& frame, uint8_t colour,
                                                          std::string_view title) = 0;
    // An editor in `frame`; `highlight` marks its cursor line.
    virtual std::unique_ptr<text_editor> open_editor(const window_frame& frame, uint8_t colour,
                                                     uint8_t highlight) = 0;
    virtual form_runner& forms() = 0;
    // The whole screen, for laying windows out.
    virtual window_frame screen() const = 0;
};
