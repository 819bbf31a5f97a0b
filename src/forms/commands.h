#pragma once

#include <functional>
#include <span>

#include "forms/layout.h"

// How a window's controls reach its rules: each front end reports every event of every
// control as (control, event) to the presenter's OnCommand, and the presenter's command table
// says which of its methods answers. A new command is a row of that table and the method.
namespace quillpack::forms {

// What happened to a control, in the same words on every front end.
enum class Event {
    Click,   // a button pressed (also by Enter or Space), a menu entry or its key, a link followed
    Change,  // a drop-down's pick confirmed; an edit box's text changed by the user
};

// One row of a window's command table: the control, the event, and the presenter's method
// that answers it, named after the control (TntButton3Click). A method that serves several
// controls is told which one.
template <typename Presenter>
struct Command {
    constexpr Command(ControlId id, Event on, void (Presenter::*run)())
        : control(id), event(on), method(run) {}
    constexpr Command(ControlId id, Event on, void (Presenter::*run)(ControlId))
        : control(id), event(on), methodOf(run) {}

    ControlId control;
    Event event;
    void (Presenter::*method)() = nullptr;
    void (Presenter::*methodOf)(ControlId) = nullptr;
};

// Runs the row of `control` and `event`; false, and nothing done, where the table has none.
template <typename Presenter>
bool RunCommand(std::span<const Command<Presenter>> table, Presenter& presenter, ControlId control,
                Event event) {
    for (const Command<Presenter>& row : table) {
        if (row.control != control || row.event != event)
            continue;
        if (row.method != nullptr)
            (presenter.*row.method)();
        else
            (presenter.*row.methodOf)(control);
        return true;
    }
    return false;
}

// What a front end hands its controls' events to: the presenter's OnCommand.
template <typename Presenter>
std::function<void(ControlId, Event)> CommandsTo(Presenter& presenter) {
    return [&presenter](ControlId control, Event event) { presenter.OnCommand(control, event); };
}

}  // namespace quillpack::forms
