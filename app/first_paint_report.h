// A measurement hook for start-up benchmarks: when KORVO_REPORT_FIRST_PAINT names a file, the
// main window's first paint writes the milliseconds since the process was started into it.
#pragma once

namespace korvo {

// Called at the start of every paint of the main window. Only the first call of the process
// looks at the environment; later calls test one flag.
void NoteWindowPainted();

// Milliseconds since this process was created (its fork, so loading and linking count), or a
// negative number when the system does not say. The kernel counts in clock ticks (10 ms).
double MillisecondsSinceProcessStart();

}  // namespace korvo
