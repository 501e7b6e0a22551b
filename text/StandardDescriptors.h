// The commands' first step: standard descriptors that are closed when a command starts are
// given /dev/null before anything else is opened, so that no file the command opens later (its
// input, a temporary copy) lands on 0, 1 or 2 and is taken for standard input, output or error.
#pragma once

// Which of the three were closed; each now holds /dev/null.
struct ClosedAtStart {
    bool in = false;
    bool out = false;
    bool err = false;
};

ClosedAtStart FillClosedDescriptors();
